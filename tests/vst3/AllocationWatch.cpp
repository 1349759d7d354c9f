/*
 * Replaces the global allocation operators and, on glibc without AddressSanitizer, malloc and its
 * relatives, with versions that bump a shared counter if a shared flag is set and then pass the
 * call on. Freeing a block raises the counter just as allocating one does. Constructing a watch
 * zeroes the counter and sets the flag; destroying it clears the flag. Both are process-wide, so
 * every thread is counted and two watches must not overlap: the second would reset the first one's
 * count, and whichever died first would stop both.
 */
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
    // Zeroed before arming: the other way round, a call from another thread could be counted and
    // then wiped out.
    allocations = 0;
    armed = true;
}
AllocationWatch::~AllocationWatch() {
    armed = false;
}
long AllocationWatch::count() const {
    return allocations.load();
}

#if !defined(_WIN32)
bool AllocationWatch::watchLibrary(const char* /*fileName*/) {
    return true;
}
#endif

} // namespace trv::test

void* operator new(std::size_t size) {
    countIfArmed();
    // malloc(0) may return null, which would be taken for a failure here, so an empty request asks
    // for one byte.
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
    // Runs before any null check, so deleting a null pointer still adds one.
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

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
extern "C" {
// glibc's own entry points. The replacements below forward to these because calling malloc by name
// would lead straight back into them.
void* __libc_malloc(std::size_t);
void* __libc_calloc(std::size_t, std::size_t);
void* __libc_realloc(void*, std::size_t);
void __libc_free(void*);

// The operators above reach this through std::malloc, so here one new adds two to the count: once
// in operator new, once in this function.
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

#if defined(_WIN32)
// A DLL carries its own C++ runtime and calls the C runtime's allocation functions through its
// import table, never the program's: the table's entries for them are pointed at counting ones.
#include <windows.h>

#include <cstring>

namespace {

// The genuine msvcrt.dll functions that the counted ones forward to. All are null until
// watchLibrary fills them, so no import may be redirected earlier.
struct CrtAllocation {
    decltype(&std::malloc) malloc = nullptr;
    decltype(&std::calloc) calloc = nullptr;
    decltype(&std::realloc) realloc = nullptr;
    decltype(&std::free) free = nullptr;
    char* (*strdup)(const char*) = nullptr;
} crt;

void* countedMalloc(std::size_t size) {
    countIfArmed();
    return crt.malloc(size);
}
void* countedCalloc(std::size_t count, std::size_t size) {
    countIfArmed();
    return crt.calloc(count, size);
}
void* countedRealloc(void* p, std::size_t size) {
    countIfArmed();
    return crt.realloc(p, size);
}
void countedFree(void* p) {
    if (p)
        countIfArmed();
    crt.free(p);
}
// The runtime's own _strdup allocates inside the runtime, not through the library's import table,
// so without this entry its block would go uncounted.
char* countedStrdup(const char* text) {
    countIfArmed();
    return crt.strdup(text);
}

// The counting replacement of an imported C runtime function; null for any other.
void* replacementOf(const char* name) {
    struct Entry {
        const char* name;
        void* replacement;
    };
    static const Entry entries[] = {{"malloc", reinterpret_cast<void*>(&countedMalloc)},
                                    {"calloc", reinterpret_cast<void*>(&countedCalloc)},
                                    {"realloc", reinterpret_cast<void*>(&countedRealloc)},
                                    {"free", reinterpret_cast<void*>(&countedFree)},
                                    {"_strdup", reinterpret_cast<void*>(&countedStrdup)}};
    for (const Entry& entry : entries) {
        if (std::strcmp(entry.name, name) == 0)
            return entry.replacement;
    }
    return nullptr;
}

// Compares without regard to case. 15 is the length of the prefix, so
// api-ms-win-crt-heap-l1-1-0.dll matches whatever follows it.
bool isCrt(const char* dllName) {
    return _stricmp(dllName, "msvcrt.dll") == 0 || _strnicmp(dllName, "api-ms-win-crt-", 15) == 0;
}

// Points every import of `module` that replacementOf knows at its replacement; the number of
// entries redirected.
int redirectImports(HMODULE module) {
    auto* base = reinterpret_cast<unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& directory =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (directory.VirtualAddress == 0)
        return 0;
    int redirected = 0;
    for (auto* import =
             reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
         import->Name != 0; ++import) {
        // Once a module is loaded, FirstThunk holds addresses instead of names. Only
        // OriginalFirstThunk still tells which function a slot belongs to, so a descriptor without
        // it is skipped.
        if (!isCrt(reinterpret_cast<const char*>(base + import->Name)) ||
            import->OriginalFirstThunk == 0)
            continue;
        auto* names = reinterpret_cast<const IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
        // The two arrays run in parallel: entry i of names identifies the function whose address
        // sits in slot i.
        for (; names->u1.AddressOfData != 0; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto* byName =
                reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            void* replacement = replacementOf(reinterpret_cast<const char*>(byName->Name));
            if (!replacement)
                continue;
            DWORD protection = 0;
            // The slot's page may be read-only after loading. On failure, slots already redirected
            // stay so, and the -1 falls below the minimum watchLibrary asks for.
            if (!VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE,
                                &protection))
                return -1;
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            // Puts the old protection back. The call needs somewhere to write the protection it
            // replaces, so the same variable is reused.
            VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, protection, &protection);
            ++redirected;
        }
    }
    return redirected;
}

template <typename Function> Function crtFunction(HMODULE crtModule, const char* name) {
    // Through the generic function type, which any function pointer converts from and to.
    return reinterpret_cast<Function>(
        reinterpret_cast<void (*)()>(GetProcAddress(crtModule, name)));
}

} // namespace

bool trv::test::AllocationWatch::watchLibrary(const char* fileName) {
    HMODULE msvcrt = GetModuleHandleA("msvcrt.dll");
    HMODULE library = GetModuleHandleA(fileName);
    if (!msvcrt || !library)
        return false;
    // Looked up by export, not through a patched table, so a repeated call finds the genuine
    // functions again. This has to precede the redirection, after which the library may call the
    // counted versions at once.
    crt.malloc = crtFunction<decltype(crt.malloc)>(msvcrt, "malloc");
    crt.calloc = crtFunction<decltype(crt.calloc)>(msvcrt, "calloc");
    crt.realloc = crtFunction<decltype(crt.realloc)>(msvcrt, "realloc");
    crt.free = crtFunction<decltype(crt.free)>(msvcrt, "free");
    crt.strdup = crtFunction<decltype(crt.strdup)>(msvcrt, "_strdup");
    if (!crt.malloc || !crt.calloc || !crt.realloc || !crt.free || !crt.strdup)
        return false;
    // malloc and free at least: a library that allocates at all imports both.
    return redirectImports(library) >= 2;
}
#endif
