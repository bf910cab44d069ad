// The simulator runs on the audio thread around every block: no allocation and no lock. This test unit
// installs the counting hooks for the whole test program.
#include "base/os/counting/tests/countinghooks.h"

#include "ombrix4/engine/services/projecttimesimulator.h"

#include <gtest/gtest.h>

namespace Ombrix {
namespace {

TEST(ProjectTimeSimulatorAlloc, BlocksAllocateAndLockNothing) {
    ProjectTimeSimulator simulator;
    Korvane::Qev::ProcessContext host{};
    host.state = ProjectTimeSimulator::kPlaying;
    host.sampleRate = 48000.0;
    host.tempo = 100.0;
    Korvane::Qev::ProcessData withHost{};
    withHost.numSamples = 256;
    withHost.processContext = &host;
    Korvane::Qev::ProcessData withoutHost{};
    withoutHost.numSamples = 256;
    SwingTiming swing{1.0f, 100.0f, 1000.0f, 4, 4};
    Korvane::int32 sum = 0;

    Korvane::Counting::Scope counting;
    for (int block = 0; block < 100; ++block) {
        Korvane::Qev::ProcessData& data = block % 3 == 0 ? withHost : withoutHost;
        simulator.update(data);
        simulator.requestStart(block % 7);
        sum += static_cast<Korvane::int32>(simulator.getContext(true)->projectTimeSamples);
        sum += swing.swing(block * 10);
        simulator.advance(data);
    }
    EXPECT_EQ(counting.counts(), Korvane::Counting::Counts{});
    EXPECT_NE(sum, 0);
}

} // namespace
} // namespace Ombrix
