#pragma once

#include "RuntimeValues.h"
#include "SequenceCounter.h"

#include <atomic>
#include <cstdint>

namespace trv::vst3 {

// Carries a restored state from the main thread to whoever runs the processor next, without a
// lock: the main thread posts whole records, the taker gets the newest complete one once. A
// record still being posted is left for the next take, which is never later than the first
// block that starts after the post returned.
class StateMailbox {
public:
    // Main thread only.
    void post(const RuntimeValues& values) {
        sequence::beginWrite(counter);
        staged.assign(values);
        sequence::endWrite(counter);
    }

    // The processor's thread only (the audio thread, or the main thread while processing is
    // off). True, with `values` filled, when a record was posted since the last take.
    bool take(RuntimeValues& values) {
        if (counter.load(std::memory_order_relaxed) == taken)
            return false;
        std::uint64_t version = 0;
        if (!sequence::tryRead(
                counter, [&] { values.assign(staged); }, version) ||
            version == taken)
            return false;
        taken = version;
        return true;
    }

    // Forgets a posted record that was not taken.
    void discard() {
        RuntimeValues ignored{};
        take(ignored);
    }

private:
    std::atomic<std::uint64_t> counter{0};
    RuntimeValues staged = kRuntimeDefaults;
    std::uint64_t taken = 0; // counter value of the last record taken
};

} // namespace trv::vst3
