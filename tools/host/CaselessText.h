#pragma once

#include <cctype>
#include <cstddef>
#include <string_view>

namespace trv::host {

// ASCII texts that differ at most in case: titles, units and words typed on a command line.
inline bool equalIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

} // namespace trv::host
