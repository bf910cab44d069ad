// The kernels run on audio threads: no call of any family, ladder length or channel count touches the heap or
// a lock. This test unit installs the counting hooks for the whole test program.
#include "base/os/counting/tests/countinghooks.h"

#include "base/dsp/filterkernels/filterkerneltable.h"
#include "base/dsp/filterkernels/tests/kerneltestsupport.h"

#include <gtest/gtest.h>

#include <random>

namespace DSP {
namespace {

namespace Counting = Korvane::Counting;

TEST(FilterKernelRealTime, NoCallAllocatesOrLocks) {
    std::mt19937 random(12);
    std::vector<FilterKernelState> states;
    for (int32_t i = 0; i < 20; ++i)
        states.push_back(KernelTest::randomRecord(random));
    std::vector<float> samples(8 * 256, 0.25f);
    Counting::Scope counting;
    for (int32_t place = 0; place < 20; ++place)
        for (int32_t channels = 0; channels <= 9; ++channels)
            FilterKernelTable[place](states[place], samples.data(), 256, channels);
    EXPECT_EQ(counting.stop(), Counting::Counts{});
}

} // namespace
} // namespace DSP
