#include "FileReplacement.h"

#include <atomic>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <unistd.h>

namespace trv::render {

namespace {

// The temporary files a signal handler removes. A path is written before its slot is marked
// used, and a slot is cleared only after its file was renamed or removed, so the handler never
// reads a half-written path and never misses a file that still exists.
struct Slot {
    char path[PATH_MAX];
    volatile std::sig_atomic_t used;
};
constexpr int kSlots = 8;
Slot slots[kSlots];
const char* signalMessage = nullptr;

void removeAndResignal(int signal) {
    for (Slot& slot : slots) {
        if (slot.used)
            unlink(slot.path);
    }
    if (signalMessage && write(STDERR_FILENO, signalMessage, std::strlen(signalMessage)) < 0) {
        // Nothing more can be done about a lost message.
    }
    // Blocked until this handler returns, then ends the process with the signal's own status.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

int claimSlot(const std::string& path) {
    if (path.size() >= PATH_MAX)
        return -1;
    for (int i = 0; i < kSlots; ++i) {
        if (slots[i].used)
            continue;
        std::memcpy(slots[i].path, path.c_str(), path.size() + 1);
        std::atomic_signal_fence(std::memory_order_seq_cst);
        slots[i].used = 1;
        return i;
    }
    return -1;
}

void releaseSlot(int slot) {
    if (slot < 0)
        return;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slots[slot].used = 0;
}

} // namespace

PendingFile::PendingFile(std::string path)
    : target(std::move(path)), temporary(target + ".partial-" + std::to_string(getpid())),
      slot(claimSlot(temporary)) {}

PendingFile::~PendingFile() {
    if (!committed)
        std::remove(temporary.c_str());
    releaseSlot(slot);
}

bool PendingFile::commit(std::string& error) {
    if (std::rename(temporary.c_str(), target.c_str()) != 0) {
        error = "cannot replace " + target;
        std::remove(temporary.c_str());
        return false;
    }
    committed = true;
    releaseSlot(slot);
    slot = -1;
    return true;
}

void removePendingFilesOnSignals(const char* message) {
    signalMessage = message;
    struct sigaction action {};
    action.sa_handler = removeAndResignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&action.sa_mask, signal);
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaction(signal, &action, nullptr);
}

} // namespace trv::render
