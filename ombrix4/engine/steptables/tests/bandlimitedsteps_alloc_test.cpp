// A set-up with the parameters of the last build returns before any work: no allocation and no lock.
// This test unit installs the counting hooks for the whole test program.
#include "base/os/counting/tests/countinghooks.h"

#include "ombrix4/engine/steptables/bandlimitedsteps.h"

#include <gtest/gtest.h>

namespace Ombrix {
namespace {

TEST(BandLimitedStepsAlloc, SameParametersAllocateNothing) {
    updateBandLimitedTables(44100.0f, 17640.0f, 9.0f);
    {
        Korvane::Counting::Scope counting;
        updateBandLimitedTables(44100.0f, 17640.0f, 9.0f);
        updateBandLimitedTables(44100.0f, 17640.0f, 9.0f);
        EXPECT_EQ(counting.counts(), Korvane::Counting::Counts{});
    }
    // A rebuild does allocate its scratch buffer: the counter sees it.
    Korvane::Counting::Scope counting;
    updateBandLimitedTables(48000.0f, 19200.0f, 9.0f);
    EXPECT_NE(counting.counts(), Korvane::Counting::Counts{});
}

} // namespace
} // namespace Ombrix
