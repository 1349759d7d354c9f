#include "FileSystem.h"

#include <sys/stat.h>
#include <unistd.h>

namespace trv::render {

std::FILE* openStream(const std::string& path, const char* mode) {
    return std::fopen(path.c_str(), mode);
}

SNDFILE* openSoundFile(const std::string& path, int mode, SF_INFO* info) {
    return sf_open(path.c_str(), mode, info);
}

StandardInput standardInput() {
    // A pipe is not opened again: with no writer left that would wait.
    struct stat status {};
    const bool regular = fstat(STDIN_FILENO, &status) == 0 && S_ISREG(status.st_mode);
    return {regular ? "/dev/stdin" : "", "/dev/stdin", false};
}

bool standardErrorIsTerminal() {
    return isatty(STDERR_FILENO) == 1;
}

} // namespace trv::render
