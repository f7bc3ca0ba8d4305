#pragma once

#include <atomic>
#include <cstddef>

// Counts every global operator new of the test program, so tests can show
// that the functions the audio thread calls allocate nothing.
extern std::atomic<std::size_t> allocationCount;

struct AllocationScope
{
    std::size_t start = allocationCount.load();
    std::size_t allocations() const { return allocationCount.load() - start; }
};
