#pragma once

// Counts the program's allocations while a watch is alive. The program that links
// AllocationWatch.cpp replaces the global allocation functions with counting ones, and exports
// them (ENABLE_EXPORTS) so that a plug-in binary loaded into it calls them too (on Windows, see
// watchLibrary). Without sanitizers malloc and friends are counted as well.
namespace trv::test {

class AllocationWatch {
public:
    AllocationWatch();
    ~AllocationWatch();
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;
    long count() const;

    // Counts the allocations of a library the program has loaded (a plug-in binary) as well. On
    // Linux its calls reach the program's exported functions by themselves; on Windows the
    // library's imports of the C runtime's allocation functions are redirected to counting ones.
    // False when the library is not loaded or its imports cannot be redirected.
    static bool watchLibrary(const char* fileName);
};

} // namespace trv::test
