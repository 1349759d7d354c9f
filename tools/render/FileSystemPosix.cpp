#include "FileSystem.h"

#include <unistd.h>

namespace trv::render {

std::FILE* openStream(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

SNDFILE* openSoundFile(const std::string& path, int mode, SF_INFO* info) {
    return sf_open(path.c_str(), mode, info);
}

bool standardErrorIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

} // namespace trv::render
