#include "SystemMemory.h"

#include <malloc.h>
#include <windows.h>

namespace zel::platform {

void* mapPages(std::size_t bytes) {
    return VirtualAlloc(nullptr, bytes, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
}

void unmapPages(void* pages, std::size_t) {
    VirtualFree(pages, 0, MEM_RELEASE);
}

// The C runtime has no aligned_alloc: its aligned blocks have their own free.
void* allocateAligned(std::size_t alignment, std::size_t bytes) {
    return _aligned_malloc(bytes, alignment);
}

void freeAligned(void* block) {
    _aligned_free(block);
}

void trimHeap() {
    _heapmin();
}

} // namespace zel::platform
