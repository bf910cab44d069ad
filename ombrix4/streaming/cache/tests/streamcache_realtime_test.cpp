// What the audio threads do with pages — reading ready pages, moving holds, storing deadlines and
// priorities, reading the streaming clock and writing buffered trace lines with page descriptions — must
// not allocate, free or lock. This test unit installs the counting hooks for the whole test program.
#include "base/os/counting/tests/countinghooks.h"

#include "ombrix4/engine/trace/tracelog.h"
#include "ombrix4/streaming/cache/streamcache.h"
#include "ombrix4/streaming/cache/streamclock.h"
#include "ombrix4/streaming/cache/tests/teststreampages.h"

#include <gtest/gtest.h>

namespace Ombrix {
namespace {

using Korvane::Counting::Counts;

float readPage(const StreamPageDescriptor& d) {
    if (!d.isReady()) return 0;
    return static_cast<const float*>(d.getBuffer())[7];
}

TEST(StreamCacheRealtime, AudioThreadPageAccessAllocatesAndLocksNothing) {
    TestSupport::TestPageStream stream(4 * 16384, 16384);
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(stream.page(i).allocatePreloadBuffer(), nullptr);
        stream.page(i).setState(kPageReady);
    }
    setTraceMask(0x10001); // streaming lines buffered
    float sum = 0;
    {
        Korvane::Counting::Scope counting;
        for (int round = 0; round < 100; ++round) {
            for (int i = 0; i < 4; ++i) {
                StreamPageDescriptor& d = stream.page(i);
                sum += readPage(d);
                Korvane::atomicFetchIncrement(d.voiceHolds);
                d.needed.store(secondsNow() + 0.5, std::memory_order_relaxed);
                d.vp.store(0.5f, std::memory_order_relaxed);
                Korvane::atomicFetchDecrement(d.voiceHolds);
            }
            traceLog(0x10001, "SampleStream(%p)::underflow: desc %s", static_cast<void*>(&stream),
                     stream.page(round % 4).describe(3));
            sum += static_cast<float>(combinePageStates(1, stream.page(0).getState()));
        }
        EXPECT_EQ(counting.stop(), Counts{});
    }
    setTraceMask(0);
    EXPECT_GT(sum, 0);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(stream.page(i).voiceHolds.load(), 0);
}

} // namespace
} // namespace Ombrix
