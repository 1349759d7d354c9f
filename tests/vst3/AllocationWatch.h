#pragma once

// Counts the program's allocations while a watch is alive. The program that links
// AllocationWatch.cpp replaces the global allocation functions with counting ones, and exports
// them (ENABLE_EXPORTS) so that a plug-in binary loaded into it calls them too. Without sanitizers
// malloc and friends are counted as well.
namespace trv::test {

class AllocationWatch {
public:
    AllocationWatch();
    ~AllocationWatch();
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;
    long count() const;
};

} // namespace trv::test
