// The nesting of a bundle's entry and exit calls, shared by the Linux and the Windows entry: a
// host may enter a module more than once, and only the first entry and the last exit reach the
// plug-in's InitModule and DeinitModule.
#pragma once

#include <atomic>

namespace moduleentry {

inline std::atomic<int> count{0};

// Runs `init` on the first entry and returns its result; true for a nested entry.
template <typename Init> bool enter(Init init) {
    return ++count == 1 ? init() : true;
}

// Runs `deinit` on the last exit and returns its result; true for a nested exit, false for an
// exit without an entry, which leaves the plug-in alone and keeps the count balanced.
template <typename Deinit> bool leave(Deinit deinit) {
    const int remaining = --count;
    if (remaining > 0)
        return true;
    if (remaining < 0) {
        count = 0;
        return false;
    }
    return deinit();
}

} // namespace moduleentry
