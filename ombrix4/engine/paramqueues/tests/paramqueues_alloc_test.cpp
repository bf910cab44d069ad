// Filling and clearing change lists on the audio path must not touch the heap or lock. This test unit
// installs the counting hooks for the whole test program.
#include "base/os/counting/tests/countinghooks.h"

#include "ombrix4/engine/parameters/shared/sharedparametertypes.h"
#include "ombrix4/engine/paramqueues/parameterchanges.h"

#include <gtest/gtest.h>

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
    Korvane::Counting::Scope counting;
    fillAndClear(changes, 50);
    const Korvane::Counting::Counts filled = counting.counts();
    EXPECT_EQ(filled, Korvane::Counting::Counts{}); // no allocation, release or lock
    // The counter does count: a plain heap allocation moves it (the result is kept, so that the
    // allocation cannot be left out).
    auto* probe = new int(3);
    Korvane::Counting::keep(probe);
    delete probe;
    const Korvane::Counting::Counts counted = counting.stop();
    EXPECT_EQ(counted.allocations, filled.allocations + 1);
    EXPECT_EQ(counted.releases, filled.releases + 1);
}

// The audio threads convert through the shared types.
TEST(ParamCtrlShared, ConversionsAllocateNothingFromTheHeap) {
    const ParameterType* types[] = {&kParamPercent0To100, &kParamExpLevelDb, &kParamGainDb12, &kParamPanLeftRight,
                                    &kParamCents,         &kParamMidiNote,   &kParamOffOn,    &kParamMidiController,
                                    &kParamBytes,         &kParamPercentHold};
    Korvane::Counting::Scope counting;
    double sum = 0;
    for (const ParameterType* t : types)
        for (double n = 0; n <= 1.0; n += 0.125)
            sum += t->toNormalized(t->toPlain(n));
    EXPECT_EQ(counting.stop(), Korvane::Counting::Counts{});
    EXPECT_GT(sum, 0);
}

} // namespace
} // namespace Ombrix
