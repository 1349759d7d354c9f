// What PendingFile does the same on every platform; the calls that differ are in
// FileReplacementPosix.cpp and FileReplacementWindows.cpp.
#include "FileReplacement.h"

namespace trv::render {

PendingFile::~PendingFile() {
    if (fd >= 0)
        closeDescriptor();
    if (!committed && mode != Mode::direct)
        removeTemporary();
    releaseSlot();
}

bool PendingFile::sameTarget(const PendingFile& other) const {
    return mode != Mode::direct && other.mode != Mode::direct && identity == other.identity;
}

bool PendingFile::commit(std::string& error) {
    if (fd >= 0 && mode != Mode::direct)
        closeDescriptor();
    bool done = true;
    if (mode == Mode::replace)
        done = moveIntoPlace(error);
    if (mode == Mode::copy)
        done = copyIntoTarget(error);
    if (!done || mode == Mode::copy)
        removeTemporary();
    if (!done)
        return false;
    committed = true;
    releaseSlot();
    return true;
}

} // namespace trv::render
