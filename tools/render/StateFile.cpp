#include "StateFile.h"

#include "FileReplacement.h"

#include <fstream>
#include <iterator>

namespace trv::render {

bool readStateFile(const std::string& path, std::vector<char>& bytes, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    if (file.bad()) {
        error = "cannot read " + path;
        return false;
    }
    return true;
}

bool writeStateFile(const std::string& path, const std::vector<char>& bytes, std::string& error) {
    PendingFile pending(path);
    std::ofstream file(pending.temporaryPath(), std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    if (!file) {
        error = "cannot write " + path;
        return false;
    }
    return pending.commit(error);
}

} // namespace trv::render
