// Filling and clearing change lists on the audio path must not touch the heap. This test unit replaces
// the global allocation functions with counting ones (for the whole test program; they forward to
// malloc and free).
#include "ombrix4/engine/parameters/shared/sharedparametertypes.h"
#include "ombrix4/engine/paramqueues/parameterchanges.h"
#include "ombrix4/engine/tests/countingallocation.h"

#include <gtest/gtest.h>

// Every allocation of the program counts.
bool CountingAllocation::counts() noexcept {
    return true;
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
    const long before = CountingAllocation::allocations.load();
    fillAndClear(changes, 50);
    EXPECT_EQ(CountingAllocation::allocations.load(), before);
    // The counter does count: a plain heap allocation moves it.
    int* volatile probe = new int(3);
    delete probe;
    EXPECT_EQ(CountingAllocation::allocations.load(), before + 1);
}

// The audio threads convert through the shared types.
TEST(ParamCtrlShared, ConversionsAllocateNothingFromTheHeap) {
    const ParameterType* types[] = {&kParamPercent0To100, &kParamExpLevelDb, &kParamGainDb12, &kParamPanLeftRight,
                                    &kParamCents,         &kParamMidiNote,   &kParamOffOn,    &kParamMidiController,
                                    &kParamBytes,         &kParamPercentHold};
    const long before = CountingAllocation::allocations.load();
    double sum = 0;
    for (const ParameterType* t : types)
        for (double n = 0; n <= 1.0; n += 0.125)
            sum += t->toNormalized(t->toPlain(n));
    EXPECT_EQ(CountingAllocation::allocations.load(), before);
    EXPECT_GT(sum, 0);
}

} // namespace
} // namespace Ombrix
