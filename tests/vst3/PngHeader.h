#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <utility>

namespace trv::test {

// Width and height from a PNG file's header chunk; zeros for anything that is no PNG.
inline std::pair<std::uint32_t, std::uint32_t> pngSize(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char head[24] = {};
    in.read(reinterpret_cast<char*>(head), sizeof head);
    if (!in || std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) != 0)
        return {0, 0};
    const auto word = [&](int at) {
        return std::uint32_t(head[at]) << 24 | head[at + 1] << 16 | head[at + 2] << 8 |
               head[at + 3];
    };
    return {word(16), word(20)};
}

} // namespace trv::test
