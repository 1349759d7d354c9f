#include "FileReplacement.h"

#include <cstdio>

#include <unistd.h>

namespace trv::render {

std::string temporaryPathFor(const std::string& path) {
    return path + ".partial-" + std::to_string(getpid());
}

bool moveIntoPlace(const std::string& temporary, const std::string& path, std::string& error) {
    if (std::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    error = "cannot replace " + path;
    std::remove(temporary.c_str());
    return false;
}

} // namespace trv::render
