#pragma once

#include <string>

namespace ZelText {

// Wide text to UTF-16 unit by unit: values up to 0xFFFF as they are (lone surrogates included),
// larger ones (UTF-32 wide characters; Windows' are UTF-16 already) as a surrogate pair by the
// plain formula, nothing validated. Null gives "".
std::u16string utf16(const wchar_t* text);

} // namespace ZelText
