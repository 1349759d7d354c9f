#pragma once

#include <atomic>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <string>

namespace trv::render {

// The temporary files a signal handler (POSIX) or a console control handler (Windows, on a thread
// of its own) removes, without allocating or locking. A path is written before its slot is marked
// used, and a slot is cleared only after its file was renamed or removed, so the handler never
// reads a half-written path and never misses a file that still exists.
template <typename Char, std::size_t MaxPath> class TemporaryFileSlots {
public:
    // The slot now holding `path`; -1 when it is too long or every slot is taken.
    int claim(const std::basic_string<Char>& path) {
        if (path.size() >= MaxPath)
            return -1;
        for (int i = 0; i < kSlots; ++i) {
            if (slots[i].used)
                continue;
            std::memcpy(slots[i].path, path.c_str(), (path.size() + 1) * sizeof(Char));
            std::atomic_thread_fence(std::memory_order_seq_cst);
            slots[i].used = 1;
            return i;
        }
        return -1;
    }
    void release(int slot) {
        if (slot < 0)
            return;
        std::atomic_thread_fence(std::memory_order_seq_cst);
        slots[slot].used = 0;
    }
    // Calls `remove` with every path held; for the handler.
    template <typename Remove> void removeAll(Remove remove) const {
        for (const Slot& slot : slots) {
            if (slot.used)
                remove(slot.path);
        }
    }

private:
    static constexpr int kSlots = 8;
    struct Slot {
        Char path[MaxPath];
        volatile std::sig_atomic_t used;
    };
    Slot slots[kSlots] = {};
};

} // namespace trv::render
