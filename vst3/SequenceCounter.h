#pragma once

#include <atomic>
#include <cstdint>

namespace trv::vst3 {

// A single-writer sequence counter around a small payload of relaxed atomic fields: odd while a
// write is in progress. Neither side locks or waits; a reader that overlaps a write notices and
// discards its copy.
//
// Both increments are sequentially consistent read-modify-writes, so no payload store can move
// out of the odd window. The reader's second read is a read-modify-write too (adding 0): ordered
// after its payload loads, it either precedes the writer's next increment in the counter's
// order, so that none of that write's stores can have been seen, or it sees the counter moved.
// This needs no fence, which ThreadSanitizer could not follow.
namespace sequence {

inline void beginWrite(std::atomic<std::uint64_t>& counter) {
    counter.fetch_add(1, std::memory_order_seq_cst);
}

inline void endWrite(std::atomic<std::uint64_t>& counter) {
    counter.fetch_add(1, std::memory_order_seq_cst);
}

// One read attempt: true when `copy` ran entirely between two writes. `version` receives the
// counter value the copy belongs to (even, advancing by 2 per write).
template <typename Copy>
bool tryRead(std::atomic<std::uint64_t>& counter, Copy&& copy, std::uint64_t& version) {
    const std::uint64_t before = counter.load(std::memory_order_seq_cst);
    if (before & 1u)
        return false;
    copy();
    const std::uint64_t after = counter.fetch_add(0, std::memory_order_seq_cst);
    version = before;
    return before == after;
}

} // namespace sequence
} // namespace trv::vst3
