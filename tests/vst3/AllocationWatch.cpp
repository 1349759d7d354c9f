#include "AllocationWatch.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> armed{false};
std::atomic<long> allocations{0};

void countIfArmed() {
    if (armed.load(std::memory_order_relaxed))
        allocations.fetch_add(1, std::memory_order_relaxed);
}

// Out of line, so that the compiler does not pair an inlined operator new with this free.
__attribute__((noinline)) void releaseBlock(void* p) {
    std::free(p);
}

} // namespace

namespace trv::test {

AllocationWatch::AllocationWatch() {
    allocations = 0;
    armed = true;
}
AllocationWatch::~AllocationWatch() {
    armed = false;
}
long AllocationWatch::count() const {
    return allocations.load();
}

} // namespace trv::test

void* operator new(std::size_t size) {
    countIfArmed();
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    countIfArmed();
    return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept {
    countIfArmed();
    releaseBlock(p);
}
void operator delete[](void* p) noexcept {
    operator delete(p);
}
void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    operator delete(p);
}

#if !defined(__SANITIZE_ADDRESS__)
extern "C" {
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);

void* malloc(std::size_t size) {
    countIfArmed();
    return __libc_malloc(size);
}
void* calloc(std::size_t count, std::size_t size) {
    countIfArmed();
    return __libc_calloc(count, size);
}
void* realloc(void* p, std::size_t size) {
    countIfArmed();
    return __libc_realloc(p, size);
}
void free(void* p) {
    if (p)
        countIfArmed();
    __libc_free(p);
}
}
#endif
