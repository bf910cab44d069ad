#include "ombrix4/engine/components/midimonitor.h"
#include "ombrix4/engine/core/tests/enginetestsupport.h"

#include <gtest/gtest.h>

namespace Ombrix::EngineTest {
namespace {

struct Processors {
    RecordingProcessor* instance = new RecordingProcessor;
    ~Processors() { instance->release(); }
};

// Every event and every parameter change reaches the chunk that holds its offset, at its own offset inside
// that chunk, for blocks below, at and above the chunk size.
TEST(EngineBlock, EventsAndChangesReachTheirChunkAtTheirOffset) {
    struct Case {
        int32 blockSize;
        int32 offset;
        int32 chunkStart; // offset of the chunk inside the block
    };
    const Case cases[] = {{32, 0, 0},         {32, 31, 0},        {100, 0, 0},        {100, 99, 0},
                          {1024, 0, 0},       {1024, 1023, 0},    {4096, 0, 0},       {4096, 1023, 0},
                          {4096, 1024, 1024}, {4096, 2047, 1024}, {4096, 2048, 2048}, {4096, 3071, 2048},
                          {4096, 3072, 3072}, {4096, 4095, 3072}};
    for (const Case& c : cases) {
        Processors p;
        EngineHolder engine;
        engine->postHostRoutes(makeHostRoutes({{5, p.instance}}));
        engine->postInstanceProcessor(p.instance);
        HostBlock warmUp(64);
        engine->process(warmUp.data); // a first block at position 0 takes over what was posted
        const int64 blockStart = engine->getSamplesProcessed();

        HostBlock block(c.blockSize);
        block.addNoteOn(c.offset, 60, 0.5f, 11);
        block.addNoteOn(c.blockSize, 61, 0.5f, 12); // past the block: never taken
        block.addChange(5, c.offset, 0.25);
        EXPECT_EQ(engine->process(block.data), 0);

        int32 notes = 0;
        for (const SeenEvent& e : p.instance->events) {
            if (e.type != 0) continue;
            ++notes;
            EXPECT_EQ(e.tag, 11);
            EXPECT_EQ(e.chunkPosition, blockStart + c.chunkStart) << c.blockSize << "/" << c.offset;
            EXPECT_EQ(e.offset, c.offset - c.chunkStart) << c.blockSize << "/" << c.offset;
        }
        EXPECT_EQ(notes, 1) << c.blockSize << "/" << c.offset;
        ASSERT_EQ(p.instance->positions.size(), 1u);
        EXPECT_EQ(p.instance->positions[0], blockStart + c.offset);
        ASSERT_EQ(p.instance->parameters.size(), 1u);
        EXPECT_EQ(p.instance->parameters[0].chunkPosition, blockStart + c.chunkStart);
        EXPECT_EQ(p.instance->parameters[0].value, 0.25);
        EXPECT_EQ(engine->getSamplesProcessed(), blockStart + c.blockSize);
    }
}

TEST(EngineBlock, LongBlocksRunAsChunksOfAtMost1024) {
    struct Case {
        int32 blockSize;
        int64 chunks;
    };
    for (const Case c : {Case{1024, 1}, Case{1025, 2}, Case{4096, 4}, Case{4097, 5}, Case{100, 1}}) {
        Processors p;
        EngineHolder engine;
        engine->postInstanceProcessor(p.instance);
        HostBlock block(c.blockSize);
        engine->process(block.data);
        EXPECT_EQ(p.instance->blocks, c.chunks) << c.blockSize;
        EXPECT_EQ(p.instance->samples, c.blockSize);
    }
}

TEST(EngineBlock, OutputsAreClearedAndSilenceIsTheAndOfTheChunks) {
    Processors p;
    EngineHolder engine;
    engine->postInstanceProcessor(p.instance);
    HostBlock block(4096);
    engine->process(block.data);
    for (const auto& channel : block.buffers)
        for (float s : channel)
            ASSERT_EQ(s, 0.0f);
    EXPECT_EQ(block.buses[0].silenceFlags, ~uint64{0});
    p.instance->writeSignal = true; // the first chunk writes channel 0
    HostBlock loud(4096);
    engine->process(loud.data);
    EXPECT_EQ(loud.buses[0].silenceFlags, ~uint64{1});
    EXPECT_EQ(loud.buffers[0][0], 0.5f);
    EXPECT_EQ(loud.buffers[0][1024], 0.5f); // each chunk's first sample
}

TEST(EngineBlock, SuspendedEngineReturnsSilence) {
    Processors p;
    EngineHolder engine;
    engine->postInstanceProcessor(p.instance);
    engine->setSuspended(true);
    HostBlock block(256);
    block.addNoteOn(3, 60, 1.0f, 1);
    EXPECT_EQ(engine->process(block.data), 0);
    EXPECT_TRUE(engine->wasSuspensionSeen());
    EXPECT_EQ(p.instance->blocks, 0);
    EXPECT_EQ(block.buses[0].silenceFlags, ~uint64{0});
    EXPECT_EQ(block.buffers[1][255], 0.0f);
}

TEST(EngineBlock, ZeroVelocityNoteOnBecomesANoteOffWithAnInternalOffCopy) {
    for (Korvane::uint16 type : {Korvane::uint16{0}, Korvane::uint16{kEventEngineNoteOn}}) {
        Processors p;
        EngineHolder engine;
        engine->postInstanceProcessor(p.instance);
        HostBlock block(64);
        Korvane::Qev::Event e;
        std::memset(&e, 0, sizeof e);
        e.type = type;
        e.sampleOffset = 4;
        e.noteOn.pitch = 60;
        e.noteOn.velocity = 0.0f;
        block.events.addEvent(e);
        engine->process(block.data);
        std::vector<Korvane::uint16> types;
        for (const SeenEvent& s : p.instance->events)
            types.push_back(s.type);
        EXPECT_EQ(types, (std::vector<Korvane::uint16>{kEventNoteOff, kEventInternalNoteOff}));
        EXPECT_EQ(p.instance->events[0].velocity, 0.0f);
    }
}

TEST(EngineBlock, NotesGetFreshIdsAndCopies) {
    Processors p;
    EngineHolder engine;
    engine->postInstanceProcessor(p.instance);
    HostBlock block(64);
    block.addNoteOn(0, 60, 0.8f, 1, 500);
    block.addNoteOff(10, 60, 2);
    engine->process(block.data);
    ASSERT_EQ(p.instance->events.size(), 4u);
    EXPECT_EQ(p.instance->events[0].type, 0);
    EXPECT_EQ(p.instance->events[1].type, kEventInternalNoteOn);
    EXPECT_EQ(p.instance->events[2].type, 1);
    EXPECT_EQ(p.instance->events[3].type, kEventInternalNoteOff);
    const int32 freshOn = p.instance->events[0].noteId;
    EXPECT_NE(freshOn, 500);
    EXPECT_EQ(engine->noteIdTracker().findSourceId(freshOn), 500);
    // the copy's id maps back to the source note's id (chains collapse)
    EXPECT_EQ(engine->noteIdTracker().findSourceId(p.instance->events[1].noteId), 500);
    EXPECT_EQ(engine->lastNoteOnVelocity(60), 0.8f);
}

TEST(EngineBlock, NoteOffVelocityOptionTakesTheNoteOnVelocity) {
    struct Case {
        int16_t pitch;
        float expected;
    };
    for (const Case c : {Case{60, 0.8f}, Case{61, 0.0f}}) {
        Processors p;
        EngineHolder engine;
        engine->postInstanceProcessor(p.instance);
        engine->setNoteOffVelocityOption(true);
        HostBlock block(64);
        block.addNoteOn(0, 60, 0.8f, 1);
        block.addNoteOff(5, c.pitch, 2);
        engine->process(block.data);
        for (const SeenEvent& s : p.instance->events)
            if (s.type == 1) {
                EXPECT_EQ(s.velocity, c.expected);
            }
    }
}

TEST(EngineBlock, SustainChangeComesAtOffsetZeroAndEveryEventIsReadOnce) {
    Processors p;
    EngineHolder engine;
    engine->postInstanceProcessor(p.instance);
    HostBlock block(64);
    block.addNoteOn(2, 60, 0.5f, 0);
    block.addController(20, 64, 127, 3);
    block.addNoteOn(30, 62, 0.5f, 0);
    engine->process(block.data);
    std::vector<std::pair<Korvane::uint16, int32>> seen;
    for (const SeenEvent& s : p.instance->events)
        seen.push_back({s.type, s.offset});
    const std::vector<std::pair<Korvane::uint16, int32>> expected = {
        {kEventSustainDown, 0}, {0, 2},  {kEventInternalNoteOn, 2},
        {kEventController, 20}, {0, 30}, {kEventInternalNoteOn, 30}};
    EXPECT_EQ(seen, expected);
}

TEST(EngineBlock, ControllerResetRestoresTheChannelsValues) {
    Processors p;
    EngineHolder engine;
    engine->postInstanceProcessor(p.instance);
    MIDIMonitor* monitor = engine->getMidiMonitor(0);
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(engine->getMidiMonitor(-1), nullptr);
    EXPECT_EQ(engine->getMidiMonitor(1), nullptr);
    HostBlock block(64);
    block.addController(0, 1, 100, 3); // modulation
    block.addController(1, 11, 10, 3); // expression
    block.addController(5, 121, 0, 3); // reset all controllers
    engine->process(block.data);
    EXPECT_EQ(monitor->controllerValue(3, 1), 0.0f);
    EXPECT_EQ(monitor->controllerValue(3, 11), 1.0f);
    EXPECT_EQ(monitor->controllerValue(3, 129), 0.0f); // bend centre, bipolar form
}

TEST(EngineBlock, HeldEventsComeBackAtOffsetZeroOneBlockAfterTheLoad) {
    Processors p;
    EngineHolder engine;
    engine->postInstanceProcessor(p.instance);
    engine->setLoadState(9);
    HostBlock held(64);
    held.addNoteOn(17, 60, 0.5f, 3);
    engine->process(held.data);
    EXPECT_TRUE(p.instance->events.empty());
    engine->setLoadState(2);
    HostBlock empty(64);
    engine->process(empty.data);
    EXPECT_TRUE(p.instance->events.empty()); // the first block after the load releases nothing
    engine->process(empty.data);
    ASSERT_FALSE(p.instance->events.empty());
    EXPECT_EQ(p.instance->events[0].tag, 3);
    EXPECT_EQ(p.instance->events[0].offset, 0);
}

TEST(EngineBlock, ChunkResultEndsTheCut) {
    Processors p;
    EngineHolder engine;
    engine->postInstanceProcessor(p.instance);
    p.instance->result = 7;
    HostBlock block(4096);
    EXPECT_EQ(engine->process(block.data), 7);
    EXPECT_EQ(p.instance->blocks, 1);
}

} // namespace
} // namespace Ombrix::EngineTest
