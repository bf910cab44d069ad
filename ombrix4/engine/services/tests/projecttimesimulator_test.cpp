#include "ombrix4/engine/services/projecttimesimulator.h"

#include <gtest/gtest.h>

using namespace Ombrix;
using Korvane::Qev::ProcessContext;
using Korvane::Qev::ProcessData;

namespace {

ProcessData blockOf(int32 samples, ProcessContext* host = nullptr) {
    ProcessData data{};
    data.numSamples = samples;
    data.processContext = host;
    return data;
}

ProcessContext hostContext(bool playing) {
    ProcessContext c{};
    c.state = (playing ? ProjectTimeSimulator::kPlaying : 0u) | 0x100 | 0x200 | 0x400 | 0x2000 | 0x1 | 0x40000;
    c.sampleRate = 48000.0;
    c.projectTimeSamples = 96000;
    c.systemTime = 777;
    c.continuousTimeSamples = 123456;
    c.projectTimeMusic = 4.0;
    c.tempo = 90.0;
    c.timeSigNumerator = 3;
    c.timeSigDenominator = 8;
    c.reserved = 5;
    c.smpteOffsetSubframes = 11;
    c.frameRate.framesPerSecond = 25;
    c.frameRate.flags = 1;
    c.samplesToNextClock = 17;
    return c;
}

} // namespace

TEST(ProjectTimeSimulator, WithoutHostOrRequestTheContextIsTheDefaultTransport) {
    setProcessSampleRate(44100.0);
    ProjectTimeSimulator simulator;
    for (int block = 1; block <= 3; ++block) {
        ProcessData data = blockOf(256);
        simulator.update(data);
        ProcessContext* c = simulator.getContext(false);
        EXPECT_EQ(c, simulator.getContext(true));
        EXPECT_EQ(c->state, 0xA00u);
        EXPECT_EQ(c->tempo, 120.0);
        EXPECT_EQ(c->timeSigNumerator, 4);
        EXPECT_EQ(c->timeSigDenominator, 4);
        EXPECT_EQ(c->frameRate.framesPerSecond, 30u);
        EXPECT_EQ(c->sampleRate, 44100.0);
        EXPECT_EQ(c->continuousTimeSamples, 256 * block);
        simulator.advance(data);
        EXPECT_FALSE(simulator.isRunning());
    }
}

TEST(ProjectTimeSimulator, ARequestStartsTheTransportAtItsOffset) {
    setProcessSampleRate(44100.0);
    ProjectTimeSimulator simulator;
    ProcessData data = blockOf(512);
    simulator.update(data);
    EXPECT_TRUE(simulator.requestStart(100));
    ProcessContext* c = simulator.getContext(true);
    EXPECT_EQ(c->projectTimeSamples, -100);
    EXPECT_NEAR(c->projectTimeMusic, -0.004535, 1e-6);
    EXPECT_EQ(c->barPositionMusic, c->projectTimeMusic);
    EXPECT_TRUE(c->state & ProjectTimeSimulator::kPlaying);
    // A second request in the block: the same offset is the start, another one is not.
    EXPECT_FALSE(simulator.requestStart(200));
    EXPECT_TRUE(simulator.requestStart(100));
    simulator.advance(data);
    EXPECT_EQ(c->projectTimeSamples, 412);
    EXPECT_NEAR(c->projectTimeMusic, 0.018685, 1e-6);
    EXPECT_TRUE(simulator.isRunning());

    // The next block keeps running while asked; the request no longer counts as a start.
    simulator.update(data);
    EXPECT_EQ(c->state, 0xA02u);
    EXPECT_FALSE(simulator.requestStart(0));
    simulator.advance(data);
    EXPECT_EQ(c->projectTimeSamples, 924);

    // A block without a request stops it where it stands; the next start sets the new offset.
    simulator.update(data);
    simulator.advance(data);
    EXPECT_FALSE(simulator.isRunning());
    EXPECT_EQ(c->projectTimeSamples, 924);
    simulator.update(data);
    EXPECT_EQ(c->state, 0xA00u);
    EXPECT_TRUE(simulator.requestStart(8));
    EXPECT_EQ(c->projectTimeSamples, -8);
}

TEST(ProjectTimeSimulator, WhileTheHostPlaysItsContextIsHandedOut) {
    ProjectTimeSimulator simulator;
    ProcessContext host = hostContext(true);
    ProcessData data = blockOf(128, &host);
    simulator.update(data);
    EXPECT_FALSE(simulator.requestStart(0));
    ProcessContext* c = simulator.getContext(true);
    EXPECT_NE(c, &host);
    EXPECT_EQ(c->projectTimeSamples, 96000);
    EXPECT_EQ(c->tempo, 90.0);
    simulator.advance(data);
    EXPECT_TRUE(simulator.isHostPlaying());
    EXPECT_FALSE(simulator.isRunning());
}

TEST(ProjectTimeSimulator, AStoppedHostLendsItsTempoAndClockButNotItsPosition) {
    ProjectTimeSimulator simulator;
    ProcessContext host = hostContext(false);
    ProcessData data = blockOf(480, &host);
    simulator.update(data);
    ProcessContext* c = simulator.getContext(true);
    EXPECT_EQ(c, simulator.getContext(false));
    // Project time and bar position valid, plus the host's system time, tempo, signature and chord bits.
    EXPECT_EQ(c->state, 0xA00u | 0x100 | 0x400 | 0x2000 | 0x40000);
    EXPECT_EQ(c->sampleRate, 48000.0);
    EXPECT_EQ(c->systemTime, 777);
    EXPECT_EQ(c->continuousTimeSamples, 123456);
    EXPECT_EQ(c->tempo, 90.0);
    EXPECT_EQ(c->timeSigNumerator, 3);
    EXPECT_EQ(c->timeSigDenominator, 8);
    EXPECT_EQ(c->reserved, 5);
    EXPECT_EQ(c->smpteOffsetSubframes, 11);
    EXPECT_EQ(c->frameRate.framesPerSecond, 25u);
    EXPECT_EQ(c->samplesToNextClock, 17);
    EXPECT_EQ(c->projectTimeSamples, 0);
    EXPECT_TRUE(simulator.requestStart(0));
    simulator.advance(data);
    EXPECT_EQ(c->projectTimeSamples, 480);
    EXPECT_NEAR(c->projectTimeMusic, 480.0 / 48000.0 * 1.5, 1e-12);
}

TEST(SwingTiming, MovesPositionsNearTheWindowMiddles) {
    SwingTiming swing;
    swing.amount = 1.0f;
    swing.width = 100.0f;
    swing.length = 1000.0f;
    struct Case {
        int32 position, swung;
    } cases[] = {{250, 350},   {300, 350}, {200, 250}, {100, 100}, {149, 149},  {750, 850},
                 {1250, 1350}, {0, 0},     {500, 500}, {351, 351}, {-250, -250}};
    for (const Case& c : cases)
        EXPECT_EQ(swing.swing(c.position), c.swung) << c.position;
    swing.amount = 0.5f;
    EXPECT_EQ(swing.swing(250), 300);
}

TEST(SwingTiming, AmountZeroOrNoWindowLeavesPositionsUnchanged) {
    SwingTiming settings[] = {{0.0f, 100.0f, 1000.0f, 4, 4}, {1.0f, 0.0f, 1000.0f, 4, 4},   {1.0f, 100.0f, 1.0f, 4, 4},
                              {1.0f, 100.0f, 1000.0f, 4, 0}, {1.0f, 100.0f, 1000.0f, 0, 4}, {1.0f, 100.0f, 0.0f, 4, 4}};
    for (const SwingTiming& s : settings)
        for (int32 position : {0, 250, 300, 777, 12345})
            EXPECT_EQ(s.swing(position), position);
}
