#include "ombrix4/engine/core/tests/enginetestsupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Ombrix::EngineTest {
namespace {

// What a processor saw of its block's process context.
struct SeenContext {
    const Korvane::Qev::ProcessContext* context;
    Korvane::uint32 state;
    double tempo;
    double sampleRate;
    Korvane::int64 continuousTime;
    Korvane::int64 projectTime;
    double projectTimeMusic;
    bool started;
};

// A player: optionally asks the simulated transport to run from an offset, and records the context it got.
class ContextProcessor : public RecordingProcessor {
public:
    explicit ContextProcessor(int32 requestOffset = -1) : RecordingProcessor(16), requestOffset(requestOffset) {
        seen.reserve(64);
    }
    int32 process(EngineProcessData& data) override {
        bool started = false;
        if (requestOffset >= 0 && data.engine)
            started = data.engine->projectTimeSimulator().requestStart(requestOffset);
        const Korvane::Qev::ProcessContext* c = data.processContext;
        if (seen.size() < seen.capacity())
            seen.push_back(c ? SeenContext{c, c->state, c->tempo, c->sampleRate, c->continuousTimeSamples,
                                           c->projectTimeSamples, c->projectTimeMusic, started}
                             : SeenContext{nullptr, 0, 0, 0, 0, 0, 0, started});
        return RecordingProcessor::process(data);
    }
    int32 requestOffset;
    std::vector<SeenContext> seen;
};

// Gives back the test's own reference after the engine has gone.
struct Player {
    explicit Player(int32 requestOffset = -1) : p(new ContextProcessor(requestOffset)) {}
    ~Player() { p->release(); }
    ContextProcessor* operator->() const { return p; }
    ContextProcessor* p;
};

TEST(EngineProjectTime, BlocksWithoutAHostContextGetTheSimulatedOne) {
    Player player;
    EngineHolder engine;
    Korvane::Qev::ProcessSetup setup{0, Korvane::Qev::kSample32, 1024, 0, 48000.0};
    engine->setupProcessing(setup, false);
    engine->postInstanceProcessor(player.p);
    HostBlock block(256);
    engine->process(block.data);
    engine->process(block.data);
    ASSERT_EQ(player->seen.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const SeenContext& s = player->seen[i];
        ASSERT_NE(s.context, nullptr);
        EXPECT_EQ(s.state, 0xA00u);
        EXPECT_EQ(s.tempo, 120.0);
        EXPECT_EQ(s.sampleRate, 48000.0);
        EXPECT_EQ(s.continuousTime, 256 * static_cast<Korvane::int64>(i + 1));
    }
    // The host's block data is left as it came.
    EXPECT_EQ(block.data.processContext, nullptr);
    setup.rate = 44100.0;
    engine->setupProcessing(setup, false);
}

TEST(EngineProjectTime, ChunksOfALongBlockEachUpdateTheSimulatedTime) {
    Player player;
    EngineHolder engine;
    engine->postInstanceProcessor(player.p);
    HostBlock block(1500);
    engine->process(block.data);
    ASSERT_EQ(player->seen.size(), 2u);
    EXPECT_EQ(player->seen[0].continuousTime, 1024);
    EXPECT_EQ(player->seen[1].continuousTime, 1500);
}

TEST(EngineProjectTime, APlayersRequestRunsTheTransportAndTheEngineAdvancesIt) {
    Player player(100);
    EngineHolder engine;
    engine->setupProcessing(Korvane::Qev::ProcessSetup{0, Korvane::Qev::kSample32, 1024, 0, 44100.0}, false);
    engine->postInstanceProcessor(player.p);
    HostBlock block(512);
    engine->process(block.data);
    engine->process(block.data);
    ASSERT_EQ(player->seen.size(), 2u);
    EXPECT_TRUE(player->seen[0].started);
    EXPECT_EQ(player->seen[0].projectTime, -100);
    EXPECT_NEAR(player->seen[0].projectTimeMusic, -0.004535, 1e-6);
    // Advanced after the first block; running (playing bit) in the second.
    EXPECT_FALSE(player->seen[1].started);
    EXPECT_EQ(player->seen[1].projectTime, 412);
    EXPECT_NEAR(player->seen[1].projectTimeMusic, 0.018685, 1e-6);
    EXPECT_EQ(player->seen[1].state & 0x2u, 0x2u);
}

TEST(EngineProjectTime, TheHostsContextIsPassedAsItIsAndKeepsTheSimulatorFromStarting) {
    Player player(0);
    EngineHolder engine;
    engine->postInstanceProcessor(player.p);
    HostBlock block(128);
    Korvane::Qev::ProcessContext host{};
    host.state = 0x2 | 0x400;
    host.tempo = 90.0;
    host.sampleRate = 44100.0;
    block.data.processContext = &host;
    engine->process(block.data);
    ASSERT_EQ(player->seen.size(), 1u);
    EXPECT_EQ(player->seen[0].context, &host);
    EXPECT_EQ(player->seen[0].tempo, 90.0);
    EXPECT_FALSE(player->seen[0].started);
    EXPECT_FALSE(engine->projectTimeSimulator().isRunning());
}

} // namespace
} // namespace Ombrix::EngineTest
