/*
 * Gets and gives back memory through mmap, the C allocator and glibc's malloc_trim.
 */
#include "SystemMemory.h"

#include <cstdlib>
#include <malloc.h>
#include <sys/mman.h>

namespace zel::platform {

void* mapPages(std::size_t bytes) {
    void* pages = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return pages == MAP_FAILED ? nullptr : pages;
}

void unmapPages(void* pages, std::size_t bytes) {
    munmap(pages, bytes);
}

void* allocateAligned(std::size_t alignment, std::size_t bytes) {
    // Rounds the size up to whole alignments, the form aligned_alloc is specified for: 100 bytes
    // at 64 become 128.
    return std::aligned_alloc(alignment, (bytes + alignment - 1) / alignment * alignment);
}

void freeAligned(void* block) {
    std::free(block);
}

void trimHeap() {
    malloc_trim(0);
}

} // namespace zel::platform
