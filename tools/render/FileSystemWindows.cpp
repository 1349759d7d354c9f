// First: libsndfile declares its wide-character open only after windows.h, when asked to.
#include <windows.h>
#define ENABLE_SNDFILE_WINDOWS_PROTOTYPES 1
#include <sndfile.h>

#include "FileSystem.h"
#include "FinalPath.h"
#include "WideText.h"

namespace trv::render {

std::FILE* openStream(const std::string& path, const char* mode) {
    const std::wstring name = wideText(path);
    return name.empty() ? nullptr : _wfopen(name.c_str(), wideText(mode).c_str());
}

SNDFILE* openSoundFile(const std::string& path, int mode, SF_INFO* info) {
    // "-" is standard input or output, which only the narrow call knows.
    if (path == "-")
        return sf_open("-", mode, info);
    const std::wstring name = wideText(path);
    return name.empty() ? nullptr : sf_wchar_open(name.c_str(), mode, info);
}

std::wstring finalPathOf(HANDLE handle) {
    std::wstring path(MAX_PATH, L'\0');
    DWORD length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                             FILE_NAME_NORMALIZED);
    if (length >= path.size()) {
        path.resize(length + 1);
        length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()),
                                           FILE_NAME_NORMALIZED);
    }
    if (length == 0 || length >= path.size())
        return {};
    path.resize(length);
    if (path.rfind(L"\\\\?\\", 0) == 0 && path.size() > 6 && path[5] == L':')
        path.erase(0, 4);
    return path;
}

StandardInput standardInput() {
    // A file redirected in is a disk file with a path; pipes, consoles and NUL are not. A disk
    // file whose path the system does not give (Wine's inherited handles) cannot be checked.
    const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
    if (input == INVALID_HANDLE_VALUE || input == nullptr || GetFileType(input) != FILE_TYPE_DISK)
        return {{}, "standard input", false};
    const std::string name = utf8Text(finalPathOf(input));
    return {name, "standard input", name.empty()};
}

bool standardErrorIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

} // namespace trv::render
