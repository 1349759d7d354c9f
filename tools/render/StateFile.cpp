/*
 * Reads a small state file whole into memory, and writes one through a PendingFile that replaces
 * the target at its final commit. Failures come back as one-line messages that name the path.
 */
#include "StateFile.h"

#include "FileReplacement.h"
#include "FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include <unistd.h>

namespace trv::render {

bool readStateFile(const std::string& path, std::vector<char>& bytes, std::string& error) {
    std::error_code ignored;
    // Opening a folder for reading can succeed on POSIX and fail only at the first read, so it is
    // caught first. If this query itself fails, the open below reports the reason.
    if (std::filesystem::is_directory(std::filesystem::u8path(path), ignored)) {
        error = "cannot read " + path + ": it is a folder";
        return false;
    }
    std::FILE* stream = openStream(path, "rb");
    if (!stream) {
        error = "cannot read " + path + ": " + std::strerror(errno);
        return false;
    }
    // One byte more than allowed tells a file at the limit from a larger one.
    bytes.assign(kMaxStateFileBytes + 1, 0);
    const std::size_t size = std::fread(bytes.data(), 1, bytes.size(), stream);
    const bool failed = std::ferror(stream) != 0;
    // Saved before fclose, which may change errno.
    const int readError = errno;
    std::fclose(stream);
    if (failed) {
        error = "cannot read " + path + ": " + std::strerror(readError);
        return false;
    }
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
        // A write of zero bytes sets no errno and would repeat forever, so it counts as an I/O
        // error. A short write just continues with the rest.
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
    // The order matters: the commit is reached only after all bytes are written and synced.
    return file && writeStateFile(*file, bytes, error) && file->commit(error);
}

} // namespace trv::render
