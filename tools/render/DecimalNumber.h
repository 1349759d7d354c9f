#pragma once

#include <cstddef>
#include <string_view>

namespace trv::render {

// The length of the decimal number `text` starts with: digits with an optional sign, point and
// exponent ("0.5", "-5", ".5", "1e-3"); 0 when it starts with none. Hexadecimal numbers, inf and
// nan are no decimal numbers.
std::size_t decimalPrefix(std::string_view text);

} // namespace trv::render
