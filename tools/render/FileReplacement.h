#pragma once

#include <memory>
#include <string>

namespace trv::render {

// An output file that is put in place only when complete, so that a failed or stopped write never
// leaves a half-written file where an old one was.
//
// A regular or new target is written beside it under a short hidden temporary name (one that does
// not grow with the target's, so any name that fits the folder fits) and renamed over it on
// commit(). A symlink's target is what gets written, never the link. An existing target that is no
// regular file cannot be replaced: a seekable one (a device such as /dev/null) is written directly;
// another (a FIFO, a pipe, a terminal) gets an anonymous temporary file in TMPDIR that is copied
// into it on commit(), so that its reader sees a whole file or nothing. Windows does the same
// with its own calls (FileReplacementWindows.cpp): the descriptor is a C runtime one.
class PendingFile {
public:
    // Null with a one-line `error` when the target is a folder, its folder is missing, or the
    // temporary file cannot be made: all before anything is written.
    static std::unique_ptr<PendingFile> create(const std::string& path, std::string& error);
    // Removes the temporary file unless it was committed.
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // As given on the command line.
    const std::string& path() const { return given; }
    // Where to write until commit(); open for writing as descriptor(), empty.
    const std::string& writePath() const { return writing; }
    int descriptor() const { return fd; }
    // False for a device written directly: there is nothing to check or to put in place.
    bool isStaged() const { return mode != Mode::direct; }
    // Whether this and `other` end up in the same file (through links too). Devices written
    // directly never clash.
    bool sameTarget(const PendingFile& other) const;
    // Whether the target is the file or pipe the standard output goes to.
    bool isStandardOutput() const;

    // Flushes the written file to the disk; false with a one-line `error` when it cannot be.
    bool sync(std::string& error) const;
    // Moves the complete temporary file into place (after sync()); on failure removes it and sets
    // a one-line `error`.
    bool commit(std::string& error);

private:
    enum class Mode { replace, direct, copy };
    PendingFile() = default;

    // The platform's part (FileReplacementPosix.cpp, FileReplacementWindows.cpp); the rest is
    // shared (FileReplacement.cpp).
    void closeDescriptor();
    // The temporary file moved over the target; false with a one-line `error`.
    bool moveIntoPlace(std::string& error) const;
    // The temporary file's content written into a target that is no regular file.
    bool copyIntoTarget(std::string& error) const;
    void removeTemporary() const;
    // No longer the signal handler's to remove.
    void releaseSlot();

    std::string given;
    std::string target;   // with symlinks resolved
    std::string writing;  // the temporary file, or the target for a device written directly
    std::string identity; // device and inode of an existing target, else its absolute path
    Mode mode = Mode::replace;
    int fd = -1;
    int slot = -1; // in the list the signal handler removes; -1: not listed
    bool committed = false;
};

// From now on SIGINT, SIGTERM and SIGHUP remove the temporary file of every uncommitted
// PendingFile, write `message` (static text) to stderr and then end the process as they would
// have. The handler does the removal itself because a blocked read (a pipe, a slow disk) may never
// return to code that checks a flag.
void removePendingFilesOnSignals(const char* message);

} // namespace trv::render
