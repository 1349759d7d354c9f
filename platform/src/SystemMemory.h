#pragma once

#include <cstddef>

namespace zel::platform {

// The few memory calls that differ between the systems.

// Zeroed pages of the system's own, outside the C allocator's heaps: once unmapped they are the
// system's again at once. Null when they cannot be had.
void* mapPages(std::size_t bytes);
// `bytes` is what mapPages was given.
void unmapPages(void* pages, std::size_t bytes);

// `bytes` from the C allocator at a multiple of `alignment` (a power of two), freed with
// freeAligned. Null when they cannot be had.
void* allocateAligned(std::size_t alignment, std::size_t bytes);
void freeAligned(void* block);

// Hands what the C allocator's heaps hold free back to the system, where it can.
void trimHeap();

} // namespace zel::platform
