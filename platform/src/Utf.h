#pragma once

#include <cstddef>
#include <string>

namespace zel::platform {

// Lone surrogates become U+FFFD.
std::string utf8FromUtf16(const char16_t* text, std::size_t length);
std::u16string utf16FromUtf8(const char* text);

} // namespace zel::platform
