// Filling and clearing change lists on the audio path must not touch the heap. This test unit replaces
// the global allocation functions with counting ones (for the whole test program; they forward to
// malloc and free).
#include "ombrix4/engine/parameters/shared/sharedparametertypes.h"
#include "ombrix4/engine/paramqueues/parameterchanges.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> heapAllocations{0};
} // namespace

// Every plain form is replaced, so allocation and release always pair (malloc and free); the
// over-aligned forms stay the library's, with their own matching releases.
namespace {
void* countedAllocate(std::size_t size) noexcept {
    heapAllocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(size ? size : 1);
}
} // namespace

void* operator new(std::size_t size) {
    if (void* p = countedAllocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = countedAllocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return countedAllocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return countedAllocate(size);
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

namespace Ombrix {
namespace {

void fillAndClear(ParameterChanges& changes, int rounds) {
    for (int r = 0; r < rounds; ++r) {
        for (uint32 id = 0; id < 64; ++id) {
            int32 index = 0;
            auto* q = changes.addParameterData(id, index);
            ASSERT_NE(q, nullptr);
            for (int32 p = 0; p < 16; ++p)
                q->addPoint(p * 8, p / 16.0, index);
            q->addPoint(8, 0.5, index); // replaces a point
            int32 offset = 0;
            double value = 0;
            q->getPoint(q->getPointCount() - 1, offset, value);
        }
        changes.getParameterData(63);
        changes.clearQueues();
    }
}

TEST(ParamQueue, FillingAndClearingAllocateNothingFromTheHeap) {
    ParameterChanges changes;
    fillAndClear(changes, 1); // the pools exist since start-up; this only proves the path works
    const long before = heapAllocations.load();
    fillAndClear(changes, 50);
    EXPECT_EQ(heapAllocations.load(), before);
    // The counter does count: a plain heap allocation moves it.
    int* volatile probe = new int(3);
    delete probe;
    EXPECT_EQ(heapAllocations.load(), before + 1);
}

// The audio threads convert through the shared types.
TEST(ParamCtrlShared, ConversionsAllocateNothingFromTheHeap) {
    const ParameterType* types[] = {&kParamPercent0To100, &kParamExpLevelDb, &kParamGainDb12, &kParamPanLeftRight,
                                    &kParamCents,         &kParamMidiNote,   &kParamOffOn,    &kParamMidiController,
                                    &kParamBytes,         &kParamPercentHold};
    const long before = heapAllocations.load();
    double sum = 0;
    for (const ParameterType* t : types)
        for (double n = 0; n <= 1.0; n += 0.125)
            sum += t->toNormalized(t->toPlain(n));
    EXPECT_EQ(heapAllocations.load(), before);
    EXPECT_GT(sum, 0);
}

} // namespace
} // namespace Ombrix
