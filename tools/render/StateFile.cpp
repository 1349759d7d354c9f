#include "StateFile.h"

#include "FileReplacement.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trv::render {

bool readStateFile(const std::string& path, std::vector<char>& bytes, std::string& error) {
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    struct stat status {};
    if (fstat(fd, &status) == 0 && S_ISDIR(status.st_mode)) {
        close(fd);
        error = "cannot read " + path + ": it is a folder";
        return false;
    }
    // One byte more than allowed tells a file at the limit from a larger one.
    bytes.assign(kMaxStateFileBytes + 1, 0);
    std::size_t size = 0;
    while (size < bytes.size()) {
        const ssize_t got = read(fd, bytes.data() + size, bytes.size() - size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            error = "cannot read " + path + ": " + std::strerror(errno);
            close(fd);
            return false;
        }
        if (got == 0)
            break;
        size += static_cast<std::size_t>(got);
    }
    close(fd);
    if (size > kMaxStateFileBytes) {
        error = path + " is larger than " + std::to_string(kMaxStateFileBytes >> 20) +
                " MB: no state or preset file";
        return false;
    }
    bytes.resize(size);
    return true;
}

bool writeStateFile(PendingFile& file, const std::vector<char>& bytes, std::string& error) {
    const char* data = bytes.data();
    for (std::size_t left = bytes.size(); left > 0;) {
        const ssize_t wrote = write(file.descriptor(), data, left);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            error = "cannot write " + file.path() + ": " + std::strerror(wrote < 0 ? errno : EIO);
            return false;
        }
        data += wrote;
        left -= static_cast<std::size_t>(wrote);
    }
    return file.sync(error);
}

bool writeStateFile(const std::string& path, const std::vector<char>& bytes, std::string& error) {
    const std::unique_ptr<PendingFile> file = PendingFile::create(path, error);
    return file && writeStateFile(*file, bytes, error) && file->commit(error);
}

} // namespace trv::render
