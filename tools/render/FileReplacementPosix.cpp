// PendingFile on POSIX systems (FileReplacement.h).
#include "FileReplacement.h"
#include "TemporaryFileSlots.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace trv::render {

namespace {

// At file scope because a signal handler gets only the signal's number: create() claims entries,
// releaseSlot() gives them back and the handler walks them.
TemporaryFileSlots<char, PATH_MAX> slots;
const char* signalMessage = nullptr;

// Runs at any point of the program, so it keeps to calls allowed in a signal handler, such as
// unlink() and write(), and builds no strings.
void removeAndResignal(int signal) {
    slots.removeAll([](const char* path) { unlink(path); });
    if (signalMessage && write(STDERR_FILENO, signalMessage, std::strlen(signalMessage)) < 0) {
        // Nothing more can be done about a lost message.
    }
    // Blocked until this handler returns, then ends the process with the signal's own status.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

std::string failure(const std::string& path, int error) {
    return "cannot write " + path + ": " + std::strerror(error);
}

// Follows a chain of symlinks to the path it ends at, which need not exist yet; false with errno
// set when it cannot.
bool followLinks(std::string& path) {
    // The limit ends a cycle of links, which would otherwise loop forever. A path that lstat()
    // cannot find also ends the chain, as a file yet to be created.
    for (int hops = 0; hops < 40; ++hops) {
        struct stat status {};
        if (lstat(path.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
            return true;
        std::vector<char> link(PATH_MAX + 1);
        const ssize_t length = readlink(path.c_str(), link.data(), PATH_MAX);
        if (length < 0)
            return false;
        // readlink() adds no terminating zero, so the length it returns bounds the name.
        std::string next(link.data(), static_cast<std::size_t>(length));
        const auto slash = path.rfind('/');
        // A relative link counts from the folder the link is in: "/a/b" pointing to "c" leads to
        // "/a/c".
        if (next[0] != '/' && slash != std::string::npos)
            next = path.substr(0, slash + 1) + next;
        path = next;
    }
    errno = ELOOP;
    return false;
}

// Device and inode together name one file, whichever path or link led to it.
std::string identityOf(const struct stat& status) {
    return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}

// "out.wav" gives ".", "/out.wav" gives "/" and "/a/out.wav" gives "/a".
std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A hidden name in `folder` that no other file has, created empty for writing.
int createBeside(const std::string& folder, std::string& name) {
    static unsigned counter = 0;
    for (;;) {
        name =
            folder + "/.ztv_render-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
        // O_EXCL refuses a name already taken, even by a link, and the loop then tries the next
        // counter. Any other error goes back as -1 with errno set.
        const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
}

int createInTemporaryFolder(std::string& name) {
    const char* folder = std::getenv("TMPDIR");
    name = std::string(folder && *folder ? folder : "/tmp") + "/ztv_render-XXXXXX";
    // Replaces the X's in place, so `name` holds the real path afterwards.
    return mkostemp(name.data(), O_CLOEXEC);
}

// write() may take only a part: if 4096 of 65536 bytes went out, the next round offers the
// remaining 61440.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t wrote = write(fd, data, size);
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0)
            return false;
        data += wrote;
        size -= static_cast<std::size_t>(wrote);
    }
    return true;
}

} // namespace

std::unique_ptr<PendingFile> PendingFile::create(const std::string& path, std::string& error) {
    std::unique_ptr<PendingFile> file(new PendingFile());
    file->given = path;
    file->target = path;
    struct stat status {};
    // stat() follows links, so a link is judged by what it points to. A dangling one gives ENOENT
    // and continues below like a new file.
    if (stat(path.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            error = "cannot write " + path + ": it is a folder";
            return nullptr;
        }
        file->identity = identityOf(status);
        if (!S_ISREG(status.st_mode)) {
            // A device, FIFO or terminal: reached through the name given (/dev/stdout is a link
            // the kernel resolves to whatever the standard output is).
            const bool maySeek = S_ISCHR(status.st_mode) || S_ISBLK(status.st_mode);
            // A FIFO is not opened here, since that would block until a reader comes;
            // copyIntoTarget() does it once the content is complete.
            const int fd = maySeek ? open(path.c_str(), O_WRONLY | O_CLOEXEC) : -1;
            if (maySeek && fd < 0) {
                error = failure(path, errno);
                return nullptr;
            }
            // A character device that cannot seek, such as a terminal, falls through to copy mode.
            if (fd >= 0 && lseek(fd, 0, SEEK_CUR) >= 0) {
                file->mode = Mode::direct;
                file->fd = fd;
                file->writing = path;
                return file;
            }
            if (fd >= 0)
                close(fd);
            file->mode = Mode::copy;
            file->fd = createInTemporaryFolder(file->writing);
            if (file->fd < 0) {
                error = failure(path, errno) + " (no temporary file)";
                return nullptr;
            }
            file->slot = slots.claim(file->writing);
            return file;
        }
    } else if (errno != ENOENT) {
        error = failure(path, errno);
        return nullptr;
    }
    if (!followLinks(file->target)) {
        error = failure(path, errno);
        return nullptr;
    }
    // A file that does not exist yet has no inode; its normalized path lets two spellings of one
    // new target still compare equal.
    if (file->identity.empty()) {
        std::error_code ignored;
        file->identity = std::filesystem::weakly_canonical(file->target, ignored).string();
    }
    // In the target's own folder, as rename() cannot move a file across file systems.
    file->fd = createBeside(folderOf(file->target), file->writing);
    if (file->fd < 0) {
        error = failure(path, errno);
        return nullptr;
    }
    file->slot = slots.claim(file->writing);
    return file;
}

bool PendingFile::isStandardOutput() const {
    struct stat status {};
    return fstat(STDOUT_FILENO, &status) == 0 && identity == identityOf(status);
}

// Needs the descriptor still open, so it has to come before commit(), which closes it.
bool PendingFile::sync(std::string& error) const {
    if (mode == Mode::direct || fsync(fd) == 0)
        return true;
    error = failure(given, errno);
    return false;
}

bool PendingFile::copyIntoTarget(std::string& error) const {
    // Opened anew by name because the descriptor from create() is for writing only.
    const int from = open(writing.c_str(), O_RDONLY | O_CLOEXEC);
    // Waits for a reader, as writing to a FIFO does.
    const int to = from < 0 ? -1 : open(given.c_str(), O_WRONLY | O_CLOEXEC);
    bool copied = from >= 0 && to >= 0;
    std::vector<char> buffer(1 << 16);
    while (copied) {
        const ssize_t got = read(from, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        // Zero is the end of the file and the only way out of the loop with success.
        if (got <= 0) {
            copied = got == 0;
            break;
        }
        copied = writeAll(to, buffer.data(), static_cast<std::size_t>(got));
    }
    // The message is made before the closes below, which could change errno.
    if (!copied)
        error = failure(given, errno);
    // close() can report a write error that came late; it counts only if no earlier one was
    // reported.
    if (to >= 0 && close(to) != 0 && copied) {
        error = failure(given, errno);
        copied = false;
    }
    if (from >= 0)
        close(from);
    return copied;
}

void PendingFile::closeDescriptor() {
    close(fd);
    // Marks it closed, so that the destructor does not close a number that may since belong to
    // another file.
    fd = -1;
}

bool PendingFile::moveIntoPlace(std::string& error) const {
    // Replaces an existing target in one step: others see the old file or the whole new one.
    if (std::rename(writing.c_str(), target.c_str()) == 0)
        return true;
    error = "cannot replace " + given + ": " + std::strerror(errno);
    return false;
}

void PendingFile::removeTemporary() const {
    unlink(writing.c_str());
}

void PendingFile::releaseSlot() {
    slots.release(slot);
    // commit() and the destructor both get here; forgetting the slot keeps the second call from
    // giving up one that another file has claimed since.
    slot = -1;
}

void removePendingFilesOnSignals(const char* message) {
    // Set before the handlers are installed, so that a signal arriving at once finds its message.
    signalMessage = message;
    struct sigaction action {};
    action.sa_handler = removeAndResignal;
    sigemptyset(&action.sa_mask);
    // Each of the three blocks the others while the handler runs, so a second signal cannot
    // interrupt the removal.
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&action.sa_mask, signal);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

} // namespace trv::render
