#pragma once

#include <string>

namespace trv::render {

// Files are written beside their target under a temporary name and moved into place only when
// complete, so that a failed or stopped write never leaves a half-written file where an old one
// was.
class PendingFile {
public:
    explicit PendingFile(std::string path);
    // Removes the temporary file unless it was committed.
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    const std::string& path() const { return target; }
    // Where to write until commit().
    const std::string& temporaryPath() const { return temporary; }

    // Renames the complete temporary file over the target; on failure removes it and sets a
    // one-line `error`.
    bool commit(std::string& error);

private:
    std::string target;
    std::string temporary;
    int slot = -1; // in the list the signal handler removes; -1: not listed
    bool committed = false;
};

// From now on SIGINT, SIGTERM and SIGHUP remove the temporary file of every uncommitted
// PendingFile, write `message` (static text) to stderr and then end the process as they would
// have. The handler does the removal itself because a blocked read (a pipe, a slow disk) may never
// return to code that checks a flag.
void removePendingFilesOnSignals(const char* message);

} // namespace trv::render
