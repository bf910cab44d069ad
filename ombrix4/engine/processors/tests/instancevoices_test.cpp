#include "ombrix4/engine/events/eventlist.h"
#include "ombrix4/engine/processors/instanceprocessor.h"
#include "ombrix4/engine/processors/programprocessor.h"
#include "ombrix4/engine/processors/slotprocessor.h"
#include "ombrix4/engine/voices/instancevoicemanager.h"
#include "ombrix4/engine/voices/voice.h"
#include "ombrix4/engine/voices/voicedatapool.h"
#include "ombrix4/engine/zones/zoneprocessor.h"

#include <gtest/gtest.h>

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
