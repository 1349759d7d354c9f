/*
 * Converts strings between UTF-8 and UTF-16 with two Windows calls each way: the first measures,
 * the second fills a string of that length.
 */
#include "WideText.h"

#include <windows.h>

namespace trv::render {

std::wstring wideText(const std::string& utf8) {
    // The Windows call treats a length of zero as an error, so empty text returns early.
    if (utf8.empty())
        return {};
    const int size = static_cast<int>(utf8.size());
    // The strict flag makes invalid input return 0, which yields an empty string.
    const int length =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    if (length > 0)
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), length);
    return wide;
}

std::string utf8Text(const std::wstring& wide) {
    if (wide.empty())
        return {};
    const int size = static_cast<int>(wide.size());
    // Here the strict flag rejects unpaired surrogates.
    const int length = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), size,
                                           nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    if (length > 0)
        WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, wide.data(), size, utf8.data(), length,
                            nullptr, nullptr);
    return utf8;
}

} // namespace trv::render
