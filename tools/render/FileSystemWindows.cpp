// First: libsndfile declares its wide-character open only after windows.h, when asked to.
#include <windows.h>
#define ENABLE_SNDFILE_WINDOWS_PROTOTYPES 1
#include <sndfile.h>

#include "FileSystem.h"
#include "WideText.h"

namespace trv::render {

std::FILE* openStream(const std::string& path, const char* mode) {
    const std::wstring name = wideText(path);
    return name.empty() ? nullptr : _wfopen(name.c_str(), wideText(mode).c_str());
}

SNDFILE* openSoundFile(const std::string& path, int mode, SF_INFO* info) {
    const std::wstring name = wideText(path);
    return name.empty() ? nullptr : sf_wchar_open(name.c_str(), mode, info);
}

bool standardErrorIsTerminal() {
    DWORD mode = 0;
    return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

} // namespace trv::render
