#include "ombrix4/engine/events/eventlist.h"
#include "ombrix4/engine/processors/instanceprocessor.h"
#include "ombrix4/engine/processors/programprocessor.h"
#include "ombrix4/engine/processors/slotprocessor.h"
#include "ombrix4/engine/voices/instancevoicemanager.h"
#include "ombrix4/engine/voices/voice.h"
#include "ombrix4/engine/voices/voicedatapool.h"
#include "ombrix4/engine/voices/voiceresources.h"
#include "ombrix4/engine/zones/zoneprocessor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace Ombrix {
namespace {

// A program that notes the voice manager its block hands it.
class ManagerProbe : public ModuleProcessor {
public:
    int32 process(EngineProcessData& data) override {
        seen = data.voiceManager;
        return 0;
    }
    VoiceManager* seen = nullptr;
};

TEST(InstanceVoices, ASlotOfAnInstanceHasARootOverTheInstancesPool) {
    auto* instance = new InstanceProcessor;
    auto* slot = new SlotProcessor;
    EXPECT_EQ(slot->getVoiceManager(), nullptr);
    ASSERT_TRUE(instance->insertSlot(0, slot));
    InstanceVoiceManager* root = slot->getVoiceManager();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getVoicePool(), instance->getVoiceDataPool());
    EXPECT_EQ(instance->getVoiceDataPool()->getVoiceCount(), 128);
    ASSERT_TRUE(instance->removeSlot(0));
    EXPECT_EQ(slot->getVoiceManager(), nullptr);
    instance->disposeRetired();
    slot->release();
    instance->release();
}

TEST(InstanceVoices, MaxVoicesReachesThePoolThroughTheIdleAndAudioPasses) {
    auto* instance = new InstanceProcessor;
    const ParameterType* type = InstanceProcessor::getInstanceParameterType(InstanceProcessor::kMaxVoices);
    instance->setParameter(InstanceProcessor::kMaxVoices, type->toNormalized(64));
    EXPECT_EQ(instance->getVoiceDataPool()->getVoiceCount(), 128);
    instance->disposeRetired();
    instance->takePosted();
    for (int32 pass = 0; pass < 3; ++pass) {
        instance->disposeRetired();
        instance->takePosted();
    }
    EXPECT_EQ(instance->getVoiceDataPool()->getCurrentVoiceCount(), 64);
    EXPECT_EQ(instance->getVoicesInUse(), 0);
    instance->release();
}

// MaxCPU and the hard steal time go to the limiter; the voice peak is reset through the pool.
TEST(InstanceVoices, LoadLimitHardStealTimeAndPeakReachTheVoiceResources) {
    auto* instance = new InstanceProcessor;
    struct Case {
        uint32 id;
        double plain;
    };
    for (const Case& c : {Case{InstanceProcessor::kMaxCPU, 50.0}, Case{InstanceProcessor::kVoiceFadeOut, 40.0}}) {
        const ParameterType* type = InstanceProcessor::getInstanceParameterType(c.id);
        ASSERT_NE(type, nullptr);
        instance->setParameter(c.id, type->toNormalized(c.plain));
    }
    VoiceResourceLimiter* limiter = instance->getVoiceResourceLimiter();
    EXPECT_NEAR(limiter->getScaledThreshold(), std::pow(0.5f, 0.7f), 1e-3);
    EXPECT_NEAR(limiter->hardStealTime, 40.0, 1e-9);
    instance->getVoiceDataPool()->setPeakInUse(12);
    instance->resetVoicePeak();
    EXPECT_EQ(instance->getVoiceDataPool()->getPeakInUse(), 0);
    instance->release();
}

TEST(InstanceVoices, TheSlotsContentStartsVoicesThroughTheSlotsRoot) {
    auto* instance = new InstanceProcessor;
    auto* slot = new SlotProcessor;
    auto* probe = new ManagerProbe;
    slot->setProgram(probe);
    instance->insertSlot(0, slot);
    instance->takePosted();
    EngineProcessData data;
    data.numSamples = 64;
    instance->preProcess(data);
    instance->process(data);
    instance->postProcess(data);
    EXPECT_EQ(probe->seen, slot->getVoiceManager());
    EXPECT_EQ(data.voiceManager, nullptr); // put back after the slot
    instance->release();
    slot->release();
    probe->release();
}

class QuietZone : public ZoneProcessor {
public:
    int32 process(EngineProcessData&) override { return 0; }
};

// A block through the slot's program with the given controller (none for -1).
void runProgram(SlotProcessor* slot, ProgramProcessor* program, int32 controller) {
    EngineProcessData data;
    data.numSamples = 64;
    data.slotPolyphony = 0;
    EventList events;
    if (controller >= 0) {
        Event e;
        std::memset(&e, 0, sizeof e);
        e.type = kEventController;
        controllerBody(e) = {static_cast<int16_t>(controller), 0, 0};
        events.addEvent(e);
    }
    data.inputEvents = &events;
    data.voiceManager = slot->getVoiceManager();
    program->requestControllerRefresh(true);
    program->process(data);
}

TEST(InstanceVoices, TheProgramsManagerJoinsTheSlotsTreeAndAnswersTheNoteControllers) {
    auto* instance = new InstanceProcessor;
    auto* slot = new SlotProcessor;
    auto* program = new ProgramProcessor;
    instance->insertSlot(0, slot);
    VoiceManager* manager = program->getVoiceManager();
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->isProgramLevel());
    runProgram(slot, program, -1);
    EXPECT_EQ(manager->getParent(), slot->getVoiceManager());
    EXPECT_EQ(manager->getRoot(), slot->getVoiceManager());

    QuietZone zone;
    auto start = [&](int32 key, int32 noteId) {
        VoiceStartInfo request;
        request.zone = &zone;
        request.key = key;
        request.noteId = noteId;
        request.state = kVoicePlaying;
        Voice* v = manager->startVoice(request, false);
        if (v) v->start(request);
        return v;
    };
    Voice* a = start(60, 1);
    ASSERT_NE(a, nullptr);
    runProgram(slot, program, 123); // all notes off: released normally
    EXPECT_EQ(a->getState(), kVoiceReleased);
    Voice* b = start(62, 2);
    ASSERT_NE(b, nullptr);
    runProgram(slot, program, 120); // all sound off
    EXPECT_EQ(b->getState(), kVoiceReleased);
    a->finish();
    b->finish();
    EXPECT_EQ(manager->getNumVoices(), 0);
    instance->release();
    slot->release();
    program->release();
}

// A new MIDI channel releases what the slot's program has sounding: its note-offs would come on the old
// channel and never arrive.
TEST(InstanceVoices, AChannelChangeReleasesTheProgramsVoices) {
    auto* instance = new InstanceProcessor;
    auto* slot = new SlotProcessor;
    auto* program = new ProgramProcessor;
    instance->insertSlot(0, slot);
    slot->setProgram(program);
    slot->takePosted();
    ASSERT_EQ(slot->getProcessingProgram(), program);
    runProgram(slot, program, -1);
    QuietZone zone;
    VoiceStartInfo request;
    request.zone = &zone;
    request.key = 60;
    request.noteId = 1;
    request.state = kVoicePlaying;
    Voice* v = program->getVoiceManager()->startVoice(request, false);
    ASSERT_NE(v, nullptr);
    v->start(request);
    ASSERT_EQ(v->getState(), kVoicePlaying);
    const ParameterType* type = SlotProcessor::getSlotParameterType(SlotProcessor::kMidiChannel);
    ASSERT_NE(type, nullptr);
    slot->setParameter(SlotProcessor::kMidiChannel, type->toNormalized(3));
    EXPECT_EQ(slot->getMidiChannel(), 3);
    EXPECT_EQ(v->getState(), kVoiceReleased);
    v->finish();
    EXPECT_EQ(program->getVoiceManager()->getNumVoices(), 0);
    instance->release();
    slot->release();
    program->release();
}

TEST(InstanceVoices, MonoInTheProgramsTreeReachesTheNoteTrackers) {
    auto* program = new ProgramProcessor;
    program->getVoiceManagerComponent().setParameter(VoiceManagerComponent::kMonoMode, 1.0);
    EXPECT_TRUE(program->getVoiceManager()->isMono(true, true));
    program->markRetired();
    EXPECT_TRUE(program->isFinished());
    program->release();
}

} // namespace
} // namespace Ombrix
