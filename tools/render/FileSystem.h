#pragma once

#include <sndfile.h>

#include <cstdio>
#include <string>

namespace trv::render {

// The tool's file calls whose form differs between POSIX and Windows (FileSystemPosix.cpp,
// FileSystemWindows.cpp). Paths are UTF-8 on both; on Windows they go through the system's
// wide-character calls, so names in any script work. std::filesystem paths are made with
// std::filesystem::u8path and read back with u8string() for the same reason.

// std::fopen.
std::FILE* openStream(const std::string& path, const char* mode);
// libsndfile's sf_open.
SNDFILE* openSoundFile(const std::string& path, int mode, SF_INFO* info);
// Standard input ("-"): `openName` opens it again by name when it is a regular file (a file
// redirected in), so that it is checked as that file by name is; empty for a pipe, a terminal or a
// device, which are read once. `shownName` names it in messages.
struct StandardInput {
    std::string openName;
    std::string shownName;
    // A regular file that cannot be opened again, so its length cannot be checked: refused.
    bool unchecked = false;
};
StandardInput standardInput();
// Whether the standard error goes to a terminal (Windows: a console).
bool standardErrorIsTerminal();

} // namespace trv::render
