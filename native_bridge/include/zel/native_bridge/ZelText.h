#pragma once

#include <string>

namespace ZelText {

// UTF-32 to UTF-16 unit by unit: values up to 0xFFFF as they are (lone surrogates included),
// larger ones as a surrogate pair by the plain formula, nothing validated. Null gives "".
std::u16string utf16(const wchar_t* text);

} // namespace ZelText
