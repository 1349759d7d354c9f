/*
 * Turns wide text into UTF-16 whether wchar_t holds 16 or 32 bits; null gives an empty string.
 */
#include "zel/native_bridge/ZelText.h"

#include <cstdint>

namespace ZelText {

std::u16string utf16(const wchar_t* text) {
    std::u16string out;
    if (!text)
        return out;
    for (; *text; ++text) {
        const auto c = static_cast<std::uint32_t>(*text);
        if (c <= 0xFFFF) {
            out += static_cast<char16_t>(c);
        } else {
            // 0x1F600 becomes the pair 0xD83D, 0xDE00.
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        }
    }
    return out;
}

} // namespace ZelText
