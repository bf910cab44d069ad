#include "ombrix4/engine/components/midimonitor.h"
#include "ombrix4/engine/core/tests/enginetestsupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace Ombrix::EngineTest {
namespace {

// A processor whose destruction the test can see.
class Watched : public RecordingProcessor {
public:
    explicit Watched(int* alive) : RecordingProcessor(16), alive(alive) { ++*alive; }
    ~Watched() override { --*alive; }
    int* alive;
};

TEST(EngineIntake, APostedInstanceIsSwappedInAtBlockStartAndTheOldOneReleasedOffTheAudioThread) {
    int alive = 0;
    EngineHolder engine;
    auto* first = new Watched(&alive);
    auto* second = new Watched(&alive);
    engine->postInstanceProcessor(first);
    engine->postInstanceProcessor(second); // replaces the first before any block took it
    first->release();
    EXPECT_EQ(alive, 1);
    HostBlock block(64);
    engine->process(block.data);
    EXPECT_EQ(engine->currentInstance(), second);
    EXPECT_EQ(second->blocks, 1);

    auto* third = new Watched(&alive);
    engine->postInstanceProcessor(third);
    EXPECT_EQ(engine->currentInstance(), second); // not before the next block
    engine->process(block.data);
    EXPECT_EQ(engine->currentInstance(), third);
    second->release();
    EXPECT_EQ(alive, 2); // the audio thread retired the second one but did not free it
    engine->idle();
    EXPECT_EQ(alive, 1);
    third->release();
    EXPECT_EQ(engine->latestInstance(), third);
}

TEST(EngineIntake, PostingNullEmptiesThePreviewAtTheNextBlock) {
    int alive = 0;
    EngineHolder engine;
    auto* preview = new Watched(&alive);
    engine->postPreviewProcessor(preview);
    preview->release();
    HostBlock block(64);
    engine->process(block.data);
    EXPECT_EQ(preview->blocks, 1);
    engine->postPreviewProcessor(nullptr);
    engine->process(block.data);
    EXPECT_EQ(preview->blocks, 1);
    EXPECT_EQ(alive, 1);
    engine->idle();
    EXPECT_EQ(alive, 0);
}

TEST(EngineIntake, ParameterIdsRouteToHostTargetsOrMidiControllers) {
    struct Case {
        uint32 id;
        bool controller; // else a host parameter
        int32 bus, channel, number;
    };
    const Case cases[] = {
        {0x1000000, true, 0, 0, 0},
        {0x1000407, true, 0, 4, 7},
        {0x1001F40, true, 1, 15, 64},
        {0x1000381, true, 0, 3, 129},
        {0x10FF0FF, true, 255, 0, 255},
        {0x10FFFFF, true, 255, 15, 255},
        {0x0FFFFFF, false, 0, 0, 0},
        {0x1100000, false, 0, 0, 0},
        {5, false, 0, 0, 0},
        {Engine::midiControllerParamId(256, 0, 1), false, 0, 0, 0}, // a bus of 256 falls above the range
    };
    for (const Case& c : cases) {
        auto* host = new RecordingProcessor(16);
        auto* midi = new RecordingProcessor(16);
        {
            EngineHolder engine(256);
            engine->postHostRoutes(makeHostRoutes({{c.id, host}}, 11));
            engine->postControllerRoutes(makeHostRoutes({{c.id, midi}}, 22));
            HostBlock block(32);
            block.addChange(c.id, 0, 1.0);
            engine->process(block.data);
            EXPECT_EQ(midi->positions.size(), c.controller ? 1u : 0u) << std::hex << c.id;
            EXPECT_EQ(host->positions.size(), c.controller ? 0u : 1u) << std::hex << c.id;
            if (c.controller) {
                MIDIMonitor* monitor = engine->getMidiMonitor(c.bus);
                ASSERT_NE(monitor, nullptr);
                if (c.number < MIDIMonitor::kControllers) {
                    EXPECT_NE(monitor->controllerValue(c.channel, c.number), 0.0f) << std::hex << c.id;
                }
            }
            engine->process(block.data); // applies the queued changes
        }
        host->release();
        midi->release();
    }
}

TEST(EngineIntake, ControllerValuesThroughParameters) {
    struct Case {
        int32 controller;
        double x;
        double routed;   // what the controller route delivers
        float monitored; // what the monitor keeps
    };
    const Case cases[] = {{7, 1.0 / 127, 0.0, 0.0f}, {7, 0.0, 0.0, 0.0f},    {7, 1.0, 1.0, 1.0f},
                          {129, 0.5, 0.5, 0.0f},     {129, 0.0, 0.0, -1.0f}, {6, 0.3, 0.3, 0.3f}};
    for (const Case& c : cases) {
        auto* target = new RecordingProcessor(16);
        {
            EngineHolder engine;
            const uint32 id = Engine::midiControllerParamId(0, 2, c.controller);
            engine->postControllerRoutes(makeHostRoutes({{id, target}}, 3));
            engine->postInstanceProcessor(target);
            HostBlock block(32);
            block.addChange(id, 0, c.x);
            engine->process(block.data);
            engine->process(block.data);
            ASSERT_FALSE(target->parameters.empty()) << c.controller << " " << c.x;
            EXPECT_NEAR(target->parameters.front().value, c.routed, 1e-9) << c.controller << " " << c.x;
            EXPECT_NEAR(engine->getMidiMonitor(0)->controllerValue(2, c.controller), c.monitored, 1e-6);
        }
        target->release();
    }
}

TEST(EngineIntake, AllControllersOffParameterAddsAControllerEventAtOffsetZero) {
    auto* instance = new RecordingProcessor;
    {
        EngineHolder engine;
        engine->postInstanceProcessor(instance);
        HostBlock block(64);
        block.addChange(Engine::midiControllerParamId(0, 4, 121), 30, 1.0);
        engine->process(block.data);
        ASSERT_FALSE(instance->events.empty());
        EXPECT_EQ(instance->events[0].type, kEventController);
        EXPECT_EQ(instance->events[0].offset, 0);
        EXPECT_EQ(engine->getMidiMonitor(0)->controllerValue(4, 11), 1.0f); // the reset ran
    }
    instance->release();
}

TEST(EngineIntake, PostedEventRingRefusesThe1025th) {
    EngineHolder engine;
    Korvane::Qev::Event e;
    std::memset(&e, 0, sizeof e);
    e.type = kEventController;
    for (int32 i = 0; i < PostedEventRing::kCapacity; ++i)
        ASSERT_TRUE(engine->postEvent(e));
    EXPECT_FALSE(engine->postEvent(e));
    EXPECT_EQ(engine->getDroppedPostedEvents(), 1);
    HostBlock block(64);
    engine->process(block.data);
    EXPECT_TRUE(engine->postEvent(e));
}

TEST(EngineIntake, PostedEventsReachTheBlockInsideIt) {
    auto* instance = new RecordingProcessor;
    {
        EngineHolder engine;
        engine->postInstanceProcessor(instance);
        Korvane::Qev::Event e;
        std::memset(&e, 0, sizeof e);
        e.type = 0;
        e.sampleOffset = 5000; // beyond the block: played at its last sample rather than lost
        e.noteOn.pitch = 64;
        e.noteOn.velocity = 0.7f;
        e.busIndex = 9;
        engine->postEvent(e);
        HostBlock block(64);
        engine->process(block.data);
        ASSERT_FALSE(instance->events.empty());
        EXPECT_EQ(instance->events[0].tag, 9);
        EXPECT_EQ(instance->events[0].offset, 63);
    }
    instance->release();
}

TEST(EngineIntake, DocumentChangesReachTheModuleAndTheInputRingGrowsWithoutLosingAny) {
    auto* module = new RecordingProcessor(8192);
    {
        EngineHolder engine;
        engine->postInstanceProcessor(module);
        HostBlock block(64);
        engine->process(block.data);
        for (int32 i = 0; i < 3000; ++i) // beyond the first ring's 1024 records
            EXPECT_EQ(engine->setProcessorParameter(module, static_cast<uint32>(i), i / 3000.0), 1);
        engine->process(block.data);
        engine->process(block.data);
        std::map<uint32, double> last;
        for (const SeenParameter& p : module->parameters)
            last[p.id] = p.value;
        EXPECT_EQ(last.size(), 3000u);
        EXPECT_EQ(last[2999], 2999 / 3000.0);
    }
    module->release();
}

// The user interface follows the changes modules report; a change it makes in answer is not echoed back.
struct Reports {
    Engine* engine = nullptr;
    int32 count = 0;
    int32 echoAnswer = -1;
    static void report(void* context, ModuleProcessor* processor, uint32 id, double value) {
        auto* self = static_cast<Reports*>(context);
        ++self->count;
        self->echoAnswer = self->engine->setProcessorParameter(processor, id, value);
    }
};

TEST(EngineIntake, RecordedChangesAreReportedAndTheEchoIsSuppressed) {
    auto* module = new RecordingProcessor(16);
    {
        EngineHolder engine;
        Reports reports;
        reports.engine = engine.engine;
        engine->setParameterReport(&Reports::report, &reports);
        HostBlock block(64);
        engine->process(block.data); // takes the output ring
        EXPECT_TRUE(engine->recordParameterChange(module, 3, 0.5));
        engine->idle();
        EXPECT_EQ(reports.count, 1);
        EXPECT_EQ(reports.echoAnswer, 0);
    }
    module->release();
}

TEST(EngineIntake, OutputRingDoublesWhenMoreThanHalfWasReportedAtOnce) {
    auto* module = new RecordingProcessor(16);
    {
        EngineHolder engine;
        HostBlock block(64);
        engine->process(block.data);
        int32 reported = 0;
        for (int32 i = 0; i < 2049; ++i)
            reported += engine->recordParameterChange(module, 1, 0.1) ? 1 : 0;
        EXPECT_EQ(reported, 2049);
        engine->idle(); // posts a ring of 8192
        engine->process(block.data);
        for (int32 i = 0; i < 8192; ++i)
            ASSERT_TRUE(engine->recordParameterChange(module, 1, 0.1));
        EXPECT_FALSE(engine->recordParameterChange(module, 1, 0.1));
        EXPECT_EQ(engine->getDroppedReports(), 1);
    }
    module->release();
}

class Notifier : public IHostParameterNotifier {
public:
    tresult queryInterface(const Korvane::TUID, void** obj) override {
        *obj = nullptr;
        return Korvane::kNoInterface;
    }
    uint32 addRef() override { return ++refs; }
    uint32 release() override { return --refs; }
    bool notifyHostParameter(uint32 hostId, double normalized) override {
        lastId = hostId;
        lastValue = normalized;
        return true;
    }
    uint32 refs = 1;
    uint32 lastId = 0;
    double lastValue = -1;
};

TEST(EngineIntake, ADocumentChangeOfAHostTargetGoesToTheHost) {
    auto* module = new RecordingProcessor(16);
    Notifier notifier;
    {
        EngineHolder engine;
        auto* map = new ParameterRouteMap;
        ParameterRouteTarget t;
        t.mode = ParameterRouteTarget::kLinear;
        t.minimum = 0.2;
        t.maximum = 0.6;
        t.parameterId = 9;
        t.processor = module;
        map->addTarget(77, t);
        engine->postHostRoutes(map);
        engine->setHostParameterNotifier(&notifier);
        engine->postInstanceProcessor(module);
        EXPECT_EQ(engine->setProcessorParameter(module, 9, 0.5), 1);
        EXPECT_EQ(notifier.lastId, 77u);
        EXPECT_NEAR(notifier.lastValue, 0.75, 1e-12);
        HostBlock block(64);
        engine->process(block.data);
        engine->process(block.data);
        EXPECT_TRUE(module->parameters.empty()); // not through the input ring
        // The host's answer comes as automation and is mapped into the target's range.
        block.addChange(77, 0, 0.75);
        engine->process(block.data);
        ASSERT_EQ(module->parameters.size(), 1u);
        EXPECT_NEAR(module->parameters[0].value, 0.5, 1e-12);
        engine->setHostParameterNotifier(nullptr);
    }
    EXPECT_EQ(notifier.refs, 1u);
    module->release();
}

TEST(EngineIntake, LinkedProcessorsGetTheChangeFirst) {
    auto* target = new RecordingProcessor(16);
    auto* linked = new RecordingProcessor(16);
    {
        EngineHolder engine;
        auto* map = new ParameterRouteMap;
        ParameterRouteTarget t;
        t.mode = ParameterRouteTarget::kSwitch;
        t.minimum = 0.1;
        t.maximum = 0.9;
        t.parameterId = 4;
        t.processor = target;
        t.linked = {linked};
        map->addTarget(12, t);
        engine->postHostRoutes(map);
        HostBlock block(64);
        block.addChange(12, 0, 0.6);
        engine->process(block.data);
        HostBlock empty(64);
        engine->process(empty.data);
        ASSERT_EQ(linked->parameters.size(), 1u);
        ASSERT_EQ(target->parameters.size(), 1u);
        EXPECT_EQ(linked->parameters[0].value, 0.9);
        EXPECT_EQ(target->parameters[0].value, 0.9);
    }
    target->release();
    linked->release();
}

TEST(EngineIntake, QueuingTwiceLinksOnceAndCancellingSkipsTheWork) {
    auto* module = new RecordingProcessor(16);
    {
        EngineHolder engine;
        engine->queueParameterChange(module, 1, 0.1);
        engine->queueParameterChange(module, 2, 0.2);
        HostBlock block(64);
        engine->process(block.data);
        EXPECT_EQ(module->parameters.size(), 2u); // applied once, both changes
        EXPECT_FALSE(module->isChangesPending());
        engine->queueParameterChange(module, 3, 0.3);
        engine->cancelQueuedProcessor(module);
        engine->process(block.data);
        EXPECT_EQ(module->parameters.size(), 2u);
        engine->queueParameterChange(module, 4, 0.4);
        engine->cancelQueuedProcessor(module);
        engine->queueParameterChange(module, 5, 0.5); // re-queued before the block: the same link
        engine->process(block.data);
        EXPECT_EQ(module->parameters.size(), 5u); // 3 stayed queued in the module's list, then 4 and 5
    }
    module->release();
}

struct Delivered {
    static std::vector<Korvane::FUnknown*>& list() {
        static std::vector<Korvane::FUnknown*> objects;
        return objects;
    }
    static void deliver(Korvane::FUnknown* object) {
        list().push_back(object);
        object->release();
    }
};

TEST(EngineIntake, ObjectsPostedForIdleArriveNewestFirst) {
    auto* a = new RecordingProcessor(1);
    auto* b = new RecordingProcessor(1);
    Engine::setIdleDelivery(&Delivered::deliver);
    {
        EngineHolder engine;
        engine->postForIdle(static_cast<Korvane::Qev::IAudioProcessor*>(a));
        engine->postForIdle(static_cast<Korvane::Qev::IAudioProcessor*>(b));
        engine->idle();
    }
    Engine::setIdleDelivery(nullptr);
    ASSERT_EQ(Delivered::list().size(), 2u);
    EXPECT_EQ(Delivered::list()[0], static_cast<Korvane::FUnknown*>(static_cast<Korvane::Qev::IAudioProcessor*>(b)));
    a->release();
    b->release();
}

TEST(EngineIntake, EngineRegistryCountsLiveEngines) {
    const int32 before = Engine::registeredEngineCount();
    {
        EngineHolder one;
        EngineHolder two;
        EXPECT_EQ(Engine::registeredEngineCount(), before + 2);
    }
    EXPECT_EQ(Engine::registeredEngineCount(), before);
}

} // namespace
} // namespace Ombrix::EngineTest

namespace Ombrix::EngineTest {
namespace {

TEST(EngineServices, ScratchBusesAndVoiceCounters) {
    EngineHolder engine;
    Korvane::Qev::AudioBusBuffers* bus = engine->getScratchBus(0);
    ASSERT_NE(bus, nullptr);
    EXPECT_EQ(engine->getScratchBus(1), nullptr);
    EXPECT_EQ(bus->numChannels, 6);
    EXPECT_EQ(bus->silenceFlags, 0x3Fu);
    bus->channelBuffers32[2][100] = 0.5f;
    bus->channelBuffers32[2][2000 % 1024] = 0.25f;
    bus->silenceFlags &= ~Korvane::uint64{4};
    engine->clearScratchBus(0, 90, 20); // clears 90..109 of channel 2 only
    EXPECT_EQ(bus->channelBuffers32[2][100], 0.0f);
    EXPECT_EQ(bus->channelBuffers32[2][2000 % 1024], 0.25f);
    EXPECT_EQ(bus->silenceFlags, 0x3Fu);
    engine->clearScratchBus(0, 1000, 500); // clamped at the buffer's end
    engine->resizeScratchBuses(3);
    EXPECT_NE(engine->getScratchBus(2), nullptr);
    EXPECT_EQ(engine->getScratchBus(0), bus); // existing sets keep their buffers
    engine->addVoices(1);
    engine->addSampleVoices(1);
    engine->addSampleChannels(2);
    engine->addVoices(-1);
    EXPECT_EQ(engine->getActiveVoices(), 0);
    EXPECT_EQ(engine->getActiveSampleChannels(), 2);
}

TEST(EngineServices, HostDrivenNeedsBlocksOfAtMost1024) {
    EngineHolder engine;
    engine->setHostDriven();
    EXPECT_TRUE(engine->isHostDriven());
    engine->setupProcessing({0, 0, 2048, 0, 44100.0}, false);
    EXPECT_FALSE(engine->isHostDriven());
}

} // namespace
} // namespace Ombrix::EngineTest
