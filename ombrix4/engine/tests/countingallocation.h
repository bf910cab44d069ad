// Replaces the global allocation functions of a test program with counting ones that forward to malloc
// and free. Include it in exactly one translation unit of the program; that unit defines
// CountingAllocation::counts(), which says whether the allocation being made now is counted.
//
// Every plain form is replaced, so allocation and release always pair (malloc and free); the
// over-aligned forms stay the library's, with their own matching releases.
#pragma once

#include <atomic>
#include <cstdlib>
#include <new>

namespace CountingAllocation {

// Defined by the including test program.
bool counts() noexcept;

// The allocations counted so far.
inline std::atomic<long> allocations{0};

inline void* allocate(std::size_t size) noexcept {
    if (counts()) allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}

} // namespace CountingAllocation

void* operator new(std::size_t size) {
    if (void* p = CountingAllocation::allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = CountingAllocation::allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return CountingAllocation::allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return CountingAllocation::allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
