#pragma once

#include <string>

namespace trv::render {

// UTF-8 and the UTF-16 of Windows' wide-character calls, converted both ways. A byte sequence
// that is not UTF-8 gives an empty result.
std::wstring wideText(const std::string& utf8);
std::string utf8Text(const std::wstring& wide);

} // namespace trv::render
