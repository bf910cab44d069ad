#include "ombrix4/engine/components/midimonitor.h"
#include "ombrix4/engine/core/tests/enginetestsupport.h"
#include "ombrix4/engine/processors/instanceprocessor.h"
#include "ombrix4/engine/processors/slotprocessor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Ombrix::EngineTest {
namespace {

void setPlain(SlotProcessor& slot, uint32 id, double plain) {
    slot.setParameter(id, SlotProcessor::getSlotParameterType(id)->toNormalized(plain));
}

Event noteOn(int16_t channel, int16_t key, float velocity, int32 bus = 0) {
    Event e;
    std::memset(&e, 0, sizeof e);
    e.busIndex = bus;
    e.type = kEventNoteOn;
    e.noteOn.channel = channel;
    e.noteOn.pitch = key;
    e.noteOn.velocity = velocity;
    e.noteOn.noteId = 7;
    return e;
}
Event noteOff(int16_t channel, int16_t key, int32 bus = 0) {
    Event e = noteOn(channel, key, 0.0f, bus);
    e.type = kEventNoteOff;
    std::memset(&e.noteOff, 0, sizeof e.noteOff);
    e.noteOff.channel = channel;
    e.noteOff.pitch = key;
    e.noteOff.noteId = 7;
    return e;
}

// Runs one block of events through the slot; answers what its program received.
struct SlotRig {
    SlotRig() {
        slot->setProgram(program);
        slot->takePosted();
    }
    ~SlotRig() {
        slot->release();
        program->release();
    }
    std::vector<SeenEvent> run(std::initializer_list<Event> list) {
        EventList input;
        for (Event e : list)
            input.addEvent(e);
        EngineProcessData data;
        data.numSamples = 64;
        data.samplePosition = position;
        position += 64;
        data.inputEvents = &input;
        program->events.clear();
        slot->process(data);
        slot->postProcess(data);
        return program->events;
    }
    SlotProcessor* slot = new SlotProcessor;
    RecordingProcessor* program = new RecordingProcessor;
    int64 position = 0;
};

TEST(SlotProcessor, MidiFilterCases) {
    struct Case {
        const char* what;
        bool filterByChannel;
        int32 slotChannel, slotPort, lowKey, highKey, lowVel, highVel;
        Event event;
        bool passes;
    };
    const Case cases[] = {
        {"channel 5 on a channel-3 slot", true, 3, 0, 0, 127, 0, 127, noteOn(5, 60, 0.5f), false},
        {"channel 3 on a channel-3 slot", true, 3, 0, 0, 127, 0, 127, noteOn(3, 60, 0.5f), true},
        {"channel -1 reaches every channel", true, 3, 0, 0, 127, 0, 127, noteOn(-1, 60, 0.5f), true},
        {"filtering off: channel 5 passes", false, 3, 0, 0, 127, 0, 127, noteOn(5, 60, 0.5f), true},
        {"unknown type passes whatever its channel", true, 3, 0, 0, 127, 0, 127,
         [] {
             Event e = noteOn(9, 60, 0.5f);
             e.type = 3; // poly pressure
             return e;
         }(),
         true},
        {"bus -1 reaches every port", true, 0, 2, 0, 127, 0, 127, noteOn(0, 60, 0.5f, -1), true},
        {"bus 1 on a port-2 slot", true, 0, 2, 0, 127, 0, 127, noteOn(0, 60, 0.5f, 1), false},
        {"bus 1 on a port-1 slot", true, 0, 1, 0, 127, 0, 127, noteOn(0, 60, 0.5f, 1), true},
        {"key 61 above 36..60", true, 0, 0, 36, 60, 0, 127, noteOn(0, 61, 0.5f), false},
        {"key 60 inside 36..60", true, 0, 0, 36, 60, 0, 127, noteOn(0, 60, 0.5f), true},
        {"key 35 below 36..60", true, 0, 0, 36, 60, 0, 127, noteOn(0, 35, 0.5f), false},
        {"note-off outside the range, key not held", true, 0, 0, 36, 60, 0, 127, noteOff(0, 61), false},
        {"velocity 100/127 under high velocity 100", true, 0, 0, 0, 127, 0, 100, noteOn(0, 60, 100 / 127.0f), true},
        {"velocity 101/127 over high velocity 100", true, 0, 0, 0, 127, 0, 100, noteOn(0, 60, 101 / 127.0f), false},
        {"velocity 20/127 under low velocity 30", true, 0, 0, 0, 127, 30, 127, noteOn(0, 60, 20 / 127.0f), false},
    };
    for (const Case& c : cases) {
        SlotProcessor::setFilterByChannel(c.filterByChannel);
        SlotRig rig;
        setPlain(*rig.slot, SlotProcessor::kMidiChannel, c.slotPort * 16 + c.slotChannel);
        setPlain(*rig.slot, SlotProcessor::kLowKey, c.lowKey);
        setPlain(*rig.slot, SlotProcessor::kHighKey, c.highKey);
        setPlain(*rig.slot, SlotProcessor::kLowVelocity, c.lowVel);
        setPlain(*rig.slot, SlotProcessor::kHighVelocity, c.highVel);
        const auto seen = rig.run({c.event});
        EXPECT_EQ(seen.size(), c.passes ? 1u : 0u) << c.what;
    }
    SlotProcessor::setFilterByChannel(true);
}

TEST(SlotProcessor, HeldKeyLetsItsNoteOffThroughAfterTheRangeNarrowed) {
    SlotRig rig;
    setPlain(*rig.slot, SlotProcessor::kLowKey, 36);
    setPlain(*rig.slot, SlotProcessor::kHighKey, 72);
    EXPECT_EQ(rig.run({noteOn(0, 61, 0.5f)}).size(), 1u);
    setPlain(*rig.slot, SlotProcessor::kHighKey, 60);
    EXPECT_EQ(rig.run({noteOff(0, 61)}).size(), 1u);
    EXPECT_EQ(rig.run({noteOff(0, 61)}).size(), 0u); // no longer held
}

TEST(SlotProcessor, NotesGetTheSlotsOwnIdentifiers) {
    SlotRig rig;
    const auto seen = rig.run({noteOn(0, 60, 0.5f)});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].noteId & 0x40000000, 0x40000000); // an exclusive tracker's identifier
    EXPECT_EQ(rig.slot->noteTracker().findSourceId(seen[0].noteId), 7);
}

TEST(SlotProcessor, VelocityCurves) {
    struct Case {
        int32 curve;
        float in, out;
    };
    const Case cases[] = {{0, 64 / 127.0f, 64 / 127.0f}, {1, 64 / 127.0f, 32.5f / 127.0f}, {1, 0.0f, 0.0f},
                          {1, 0.005f, 0.005f},           {9, 10 / 127.0f, 1.0f},           {8, 1.0f, 1.0f},
                          {2, 1 / 127.0f, 1 / 127.0f},   {42, 64 / 127.0f, 64 / 127.0f}};
    for (const Case& c : cases)
        EXPECT_NEAR(SlotProcessor::applyVelocityCurve(c.curve, c.in), c.out, 1e-6) << c.curve << " " << c.in;
}

TEST(SlotProcessor, ConstantCurveMakesEveryNoteOnFull) {
    SlotRig rig;
    setPlain(*rig.slot, SlotProcessor::kVelocityCurve, 9);
    const auto seen = rig.run({noteOn(0, 60, 0.2f)});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FLOAT_EQ(seen[0].velocity, 1.0f);
}

TEST(SlotProcessor, MidiChannelValueSplitsIntoPortAndChannel) {
    int32 port = 0, channel = 0;
    SlotProcessor::splitMidiChannel(35, port, channel);
    EXPECT_EQ(port, 2);
    EXPECT_EQ(channel, 3);
    SlotRig rig;
    setPlain(*rig.slot, SlotProcessor::kMidiChannel, 35);
    EXPECT_EQ(rig.slot->getMidiPort(), 2);
    EXPECT_EQ(rig.slot->getMidiChannel(), 3);
}

TEST(SlotProcessor, VolumeMuteAndSolo) {
    SlotRig rig;
    rig.slot->setParameter(SlotProcessor::kVolume, 0.5);
    EXPECT_FLOAT_EQ(rig.slot->getGain(), 0.25f);
    EXPECT_NEAR(SlotProcessor::getSlotParameterType(SlotProcessor::kVolume)->toPlain(0.5), -12.04, 0.01);
    EngineProcessData data;
    EXPECT_FLOAT_EQ(rig.slot->getEffectiveGain(data), 0.25f);
    data.slotSoloActive = 1;
    EXPECT_EQ(rig.slot->getEffectiveGain(data), 0.0f);
    rig.slot->setParameter(SlotProcessor::kSolo, 1.0);
    EXPECT_FLOAT_EQ(rig.slot->getEffectiveGain(data), 0.25f);
    rig.slot->setParameter(SlotProcessor::kMute, 1.0);
    EXPECT_EQ(rig.slot->getEffectiveGain(data), 0.0f);
    EXPECT_EQ(SlotProcessor::volumeGain(0.0f, 1.0f), 0.0f);
}

TEST(SlotProcessor, LatchControllerRaisesHoldResetOnRisingEdges) {
    auto* instance = new RecordingProcessor; // stands in for the program, sees the hold-reset byte
    struct HoldWatcher : RecordingProcessor {
        int32 process(EngineProcessData& data) override {
            holds.push_back(data.holdReset);
            return 0;
        }
        std::vector<int> holds;
    };
    auto* watcher = new HoldWatcher;
    auto* slot = new SlotProcessor;
    {
        EngineHolder engine;
        slot->setProgram(watcher);
        slot->takePosted();
        MIDIMonitor* monitor = engine->getMidiMonitor(0);
        for (float v : {0.2f, 0.7f, 0.9f, 0.3f, 0.6f}) {
            monitor->setControllerValue(0, 64, v, 0);
            EngineProcessData data;
            data.numSamples = 32;
            data.engine = engine.engine;
            data.latchResetController = 64;
            slot->process(data);
            EXPECT_EQ(data.holdReset, 0); // restored after the slot's pass
        }
    }
    EXPECT_EQ(watcher->holds, (std::vector<int>{0, 1, 0, 0, 1}));
    slot->release();
    watcher->release();
    instance->release();
}

TEST(SlotProcessor, ReplacingTheProgramTwiceWithTheSameOneChangesNothing) {
    SlotRig rig;
    auto* other = new RecordingProcessor;
    EXPECT_TRUE(rig.slot->setProgram(other));
    EXPECT_TRUE(rig.slot->setProgram(other));
    EXPECT_EQ(rig.slot->getProgram(), other);
    EXPECT_EQ(rig.slot->getProcessingProgram(), rig.program);
    rig.slot->takePosted();
    EXPECT_EQ(rig.slot->getProcessingProgram(), other);
    other->release();
    rig.slot->disposeRetired();
}

} // namespace
} // namespace Ombrix::EngineTest
