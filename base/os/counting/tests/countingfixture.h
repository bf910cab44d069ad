// Counts what a piece of code does on the calling thread that a real-time thread must never do: heap
// allocations, heap releases, and lock acquisitions and waits. Tests of real-time code count around the
// code under test and expect nothing counted.
//
//     Counting::Scope counting;
//     render(block);
//     EXPECT_EQ(counting.stop(), Counting::Counts{});
//
// What is counted, on the counting thread only (threads it starts are not counted):
// - allocations and releases: every form of operator new and delete (plain, array, nothrow, sized,
//   aligned) and the C heap functions (malloc, calloc, realloc, reallocarray, posix_memalign,
//   aligned_alloc, memalign, valloc, pvalloc, strdup, strndup), also when the C or C++ runtime calls
//   them for the code; resizing a block counts as an allocation and a release; releasing a null
//   pointer is not counted;
// - lock waits: every acquisition of, or wait on, a pthread mutex (also a try or a timed one), condition
//   variable, reader/writer lock, spin lock, barrier or semaphore, and joining a thread. That covers
//   std::mutex, std::condition_variable, std::shared_mutex, and the system's and the core's locks,
//   events and semaphores, which are all built on them. A wait with a zero time-out counts too.
// Not counted: locks taken inside the C library itself (stdio, the heap's own locks) and raw futex or
// std::atomic waits.
//
// The counting hooks are installed by including "base/os/counting/tests/countinghooks.h" in exactly
// one source file of the test program; other files of the program include only this header. A program
// without the hooks fails to link. The hooks replace the program's allocation functions; under
// AddressSanitizer the heap is still the sanitizer's, but its new/delete mismatch check no longer
// applies, since every allocation reaches it as malloc.
#pragma once

#include <ostream>

namespace Korvane::Counting {

// What the calling thread did while it counted.
struct Counts {
    long allocations = 0;
    long releases = 0;
    long lockWaits = 0;

    friend bool operator==(const Counts&, const Counts&) = default;
    friend std::ostream& operator<<(std::ostream& out, const Counts& counts) {
        return out << "{allocations " << counts.allocations << ", releases " << counts.releases << ", lock waits "
                   << counts.lockWaits << "}";
    }
};

// Starts counting on the calling thread, from zero (also when it counts already).
void begin() noexcept;
// Stops counting on the calling thread and answers what was counted since begin().
Counts end() noexcept;
// What was counted since begin(), without stopping.
Counts current() noexcept;
// True while the calling thread counts.
bool active() noexcept;

// Makes the compiler treat the pointer as used, so that an allocation whose result the code does not
// otherwise use is still made (a new-expression's allocation may otherwise be left out).
inline void keep(const void* pointer) noexcept {
    asm volatile("" : : "r"(pointer) : "memory");
}

// Counts on the calling thread for the scope's lifetime, or until stop().
class Scope {
public:
    Scope() noexcept { begin(); }
    ~Scope() {
        if (counting) end();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    // What was counted so far; counting goes on.
    Counts counts() const noexcept { return counting ? current() : result; }
    // Stops counting and answers what was counted (the same on later calls).
    Counts stop() noexcept {
        if (counting) {
            result = end();
            counting = false;
        }
        return result;
    }

private:
    bool counting = true;
    Counts result;
};

} // namespace Korvane::Counting
