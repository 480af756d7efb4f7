// Replaces the program's global operator new and delete with ones that count
// every allocation, so a test can show that a piece of code allocates nothing.
// Include it in exactly one source file of a test program. Every form of new
// is replaced, the nothrow ones included: a module the program loads binds to
// these too, and a form left out would pair the library's new with our delete.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace qebtest {

inline std::atomic<long> gAllocationCount {0};

inline long AllocationCount()
{
    return gAllocationCount.load(std::memory_order_relaxed);
}

inline void* CountedAllocationOrNull(std::size_t size) noexcept
{
    gAllocationCount.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}

inline void* CountedAllocation(std::size_t size)
{
    if (void* memory = CountedAllocationOrNull(size))
        return memory;
    throw std::bad_alloc();
}

} // namespace qebtest

void* operator new(std::size_t size) { return qebtest::CountedAllocation(size); }
void* operator new[](std::size_t size) { return qebtest::CountedAllocation(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return qebtest::CountedAllocationOrNull(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return qebtest::CountedAllocationOrNull(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
