#include "ombrix4/engine/components/midimonitor.h"
#include "ombrix4/engine/core/tests/enginetestsupport.h"
#include "ombrix4/engine/processors/instanceprocessor.h"
#include "ombrix4/engine/processors/slotprocessor.h"

#include "ombrix4/engine/moduleparams/moduleparametertable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace Ombrix::EngineTest {
namespace {

struct Tree {
    explicit Tree(int32 slotCount, int32 emptySlot = -1) {
        for (int32 i = 0; i < slotCount; ++i) {
            auto* slot = new SlotProcessor;
            auto* program = new RecordingProcessor;
            if (i != emptySlot) slot->setProgram(program);
            instance->insertSlot(i, slot);
            slots.push_back(slot);
            programs.push_back(program);
        }
    }
    ~Tree() {
        instance->release();
        for (auto* s : slots)
            s->release();
        for (auto* p : programs)
            p->release();
    }
    InstanceProcessor* instance = new InstanceProcessor;
    std::vector<SlotProcessor*> slots;
    std::vector<RecordingProcessor*> programs;
};

TEST(InstanceProcessor, SlotListOperations) {
    Tree tree(6);
    EXPECT_EQ(tree.instance->getSlotCount(), 6);
    EXPECT_TRUE(tree.instance->moveSlot(2, 5));
    EXPECT_EQ(tree.instance->getSlot(4), tree.slots[2]);
    EXPECT_TRUE(tree.instance->moveSlot(3, 3));
    EXPECT_FALSE(tree.instance->moveSlot(1, 7));
    EXPECT_FALSE(tree.instance->insertSlot(8, tree.slots[0]));
    EXPECT_FALSE(tree.instance->removeSlot(6));
    EXPECT_EQ(tree.instance->getSlot(6), nullptr);
    EXPECT_TRUE(tree.instance->removeSlot(0));
    EXPECT_EQ(tree.instance->getSlotCount(), 5);
    EXPECT_EQ(tree.instance->getProcessingSlotCount(), 0); // nothing taken over yet
    tree.instance->takePosted();
    EXPECT_EQ(tree.instance->getProcessingSlotCount(), 5);
    EXPECT_EQ(tree.instance->getProcessingSlot(3), tree.slots[2]);
    tree.instance->disposeRetired();
}

TEST(InstanceProcessor, EmptyInstanceSilencesTheOutputs) {
    auto* instance = new InstanceProcessor;
    {
        EngineHolder engine;
        engine->postInstanceProcessor(instance);
        HostBlock block(128);
        EXPECT_EQ(engine->process(block.data), 0);
        EXPECT_EQ(block.buses[0].silenceFlags, 3u); // one bit per channel
        EXPECT_EQ(block.buffers[1][127], 0.0f);
    }
    instance->release();
}

// Host parameter identifiers reach the instance, its slots and their programs, and MIDI controllers reach
// the monitors, as the route maps and the controller numbering say.
TEST(InstanceProcessor, HostParametersRouteThroughTheTree) {
    Tree tree(2);
    {
        EngineHolder engine;
        auto* map = new ParameterRouteMap;
        auto route = [&](uint32 hostId, ModuleProcessor* p, uint32 parameter) {
            ParameterRouteTarget t;
            t.processor = p;
            t.parameterId = parameter;
            map->addTarget(hostId, t);
        };
        route(1, tree.instance, InstanceProcessor::kTune);
        route(2, tree.slots[0], SlotProcessor::kVolume);
        route(3, tree.slots[1], SlotProcessor::kMidiChannel);
        route(4, tree.programs[1], 55);
        engine->postHostRoutes(map);
        engine->postInstanceProcessor(tree.instance);
        engine->idle();
        HostBlock block(64);
        block.addChange(1, 0, 1.0);
        block.addChange(2, 10, 0.5);
        block.addChange(3, 20, SlotProcessor::getSlotParameterType(SlotProcessor::kMidiChannel)->toNormalized(35));
        block.addChange(4, 30, 0.125);
        block.addChange(Engine::midiControllerParamId(1, 2, 7), 0, 1.0);
        engine->process(block.data);
        HostBlock next(64);
        engine->process(next.data);
        engine->idle(); // finds the last active slot (slot 1 has a program)
        engine->process(next.data);
        EXPECT_NEAR(tree.instance->getTuneCents(), 100.0, 1e-9);
        EXPECT_FLOAT_EQ(tree.slots[0]->getGain(), 0.25f);
        EXPECT_EQ(tree.slots[1]->getMidiPort(), 2);
        EXPECT_EQ(tree.slots[1]->getMidiChannel(), 3);
        ASSERT_EQ(tree.programs[1]->parameters.size(), 1u);
        EXPECT_EQ(tree.programs[1]->parameters[0].id, 55u);
        EXPECT_EQ(tree.programs[1]->parameters[0].value, 0.125);
        EXPECT_EQ(engine->getMidiMonitor(0)->controllerValue(2, 7), 100.0f / 127.0f); // bus 1 has no monitor
    }
}

TEST(InstanceProcessor, SlotsRunInOrderUpToTheLastActiveOne) {
    Tree tree(3, 2);
    {
        EngineHolder engine;
        engine->postInstanceProcessor(tree.instance);
        HostBlock block(64);
        block.addNoteOn(0, 60, 0.5f, 0);
        engine->process(block.data);
        EXPECT_EQ(tree.programs[0]->blocks, 1);
        EXPECT_EQ(tree.programs[1]->blocks, 0); // the last active slot is found by the idle pass
        engine->idle();
        EXPECT_EQ(tree.instance->getLastActiveSlot(), 1);
        EXPECT_TRUE(tree.instance->wantsMultiCore());
        engine->process(block.data);
        EXPECT_EQ(tree.programs[0]->blocks, 2);
        EXPECT_EQ(tree.programs[1]->blocks, 1);
        EXPECT_EQ(tree.programs[1]->events.size(), 2u); // the note and its internal copy
    }
}

TEST(InstanceProcessor, HoldResetReachesTheNextBlockOnce) {
    struct Watcher : RecordingProcessor {
        int32 process(EngineProcessData& data) override {
            holds.push_back(data.holdReset);
            return 0;
        }
        std::vector<int> holds;
    };
    auto* instance = new InstanceProcessor;
    auto* slot = new SlotProcessor;
    auto* watcher = new Watcher;
    slot->setProgram(watcher);
    instance->insertSlot(0, slot);
    {
        EngineHolder engine;
        engine->postInstanceProcessor(instance);
        HostBlock block(64);
        engine->process(block.data);
        engine->setProcessorParameter(instance, InstanceProcessor::kHoldReset, 0.0);
        for (int i = 0; i < 3; ++i)
            engine->process(block.data);
    }
    EXPECT_EQ(watcher->holds, (std::vector<int>{0, 0, 1, 0}));
    instance->release();
    slot->release();
    watcher->release();
}

TEST(InstanceProcessor, ParameterValues) {
    auto* instance = new InstanceProcessor;
    instance->setParameter(InstanceProcessor::kVolume, 0.0);
    EXPECT_GT(instance->getVolumeGain(), 0.0f); // the lowest volume is quiet, not silent
    EXPECT_NEAR(instance->getVolumeGain(), 1.6e-5, 1e-6);
    instance->setParameter(InstanceProcessor::kVolume, 0.5);
    EXPECT_FLOAT_EQ(instance->getVolumeGain(), 1.0f);
    instance->setParameter(InstanceProcessor::kTune, 0.75);
    EXPECT_NEAR(instance->getTuneRatio(), std::pow(2.0, 50.0 / 1200.0), 1e-12);
    ASSERT_NE(InstanceProcessor::getInstanceParameterType(101), nullptr); // the RAM save data type
    EXPECT_EQ(InstanceProcessor::getInstanceParameterType(101)->getTypeCode(), ParameterType::kTypeData);
    EXPECT_EQ(InstanceProcessor::getInstanceParameterType(12), nullptr);
    instance->setAllBusesToMainOutput(true);
    EXPECT_EQ(instance->outputBusOf(3), 0);
    instance->setAllBusesToMainOutput(false);
    EXPECT_EQ(instance->outputBusOf(3), 3);
    instance->release();
}

TEST(InstanceProcessor, PostingPreparesTheWholeTreeOnce) {
    Tree tree(2);
    {
        EngineHolder engine;
        engine->setProcessing(true);
        engine->postInstanceProcessor(tree.instance);
        EXPECT_TRUE(tree.instance->isProcessing());
        EXPECT_TRUE(tree.slots[1]->isProcessing());
        EXPECT_TRUE(tree.programs[1]->isProcessing());
        EXPECT_EQ(tree.programs[1]->processingCalls, 1);
        engine->setProcessing(false);
        EXPECT_FALSE(tree.programs[0]->isProcessing());
        EXPECT_EQ(tree.programs[0]->processingCalls, 2);
        engine->setProcessing(false); // no change: nothing called
        EXPECT_EQ(tree.programs[0]->processingCalls, 2);
        Korvane::Qev::ProcessSetup setup{0, 0, 512, 0, 48000.0};
        engine->setupProcessing(setup, false);
        EXPECT_EQ(tree.programs[1]->lastSetup().rate, 48000.0);
    }
}

} // namespace
} // namespace Ombrix::EngineTest

namespace Ombrix::EngineTest {
namespace {

TEST(TreeWalks, PreparingWhileNotProcessingSetsNothingUpAndASlotWalkWithoutRecursionStopsAtTheSlot) {
    auto* slot = new SlotProcessor;
    auto* program = new RecordingProcessor(1);
    slot->setProgram(program);
    {
        EngineHolder engine;
        engine->prepareProcessorTree(slot);
        EXPECT_EQ(program->setupCalls, 0);
        EXPECT_EQ(program->processingCalls, 0);
        engine->applySetup(engine->getProcessSetup(), slot, false);
        EXPECT_EQ(program->setupCalls, 0); // not below the slot without recursion
        engine->applySetup(engine->getProcessSetup(), slot, true);
        EXPECT_EQ(program->setupCalls, 1);
        engine->setProcessing(true);
        engine->prepareProcessorTree(slot);
        EXPECT_TRUE(program->isProcessing());
        EXPECT_EQ(program->processingCalls, 1);
        engine->prepareProcessorTree(slot); // already in the wanted state: nothing called
        EXPECT_EQ(program->processingCalls, 1);
        engine->prepareProcessor(program);
        EXPECT_EQ(program->setupCalls, 2);
    }
    slot->release();
    program->release();
}

TEST(InstanceProcessor, ParameterTableListsTheSeventeenParameters) {
    auto* instance = new InstanceProcessor;
    const ModuleParameterTable* table = instance->getParameterTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->count(), 17);
    struct Case {
        uint32 id;
        const char* name;
        double defaultValue;
        uint32 flags;
    };
    const Case cases[] = {
        {10, "Vol", 0.5, 0},        {20, "MaxVoices", 127.0 / 1023.0, 0}, {21, "MaxCPU", 8.0 / 9.0, 0},
        {26, "VoiceFadeOut", 0, 0}, {99, "Bypass", 0, 0x10000},           {101, "RAMSaveData", 0, 0x100000},
    };
    for (const Case& c : cases) {
        const ModuleParameterDefinition* d = table->definitionOf(c.id);
        ASSERT_NE(d, nullptr) << c.id;
        EXPECT_STREQ(d->name, c.name);
        EXPECT_DOUBLE_EQ(d->defaultValue, c.defaultValue) << c.id;
        EXPECT_EQ(d->flags, c.flags) << c.id;
        EXPECT_EQ(d->type, InstanceProcessor::getInstanceParameterType(c.id)) << c.id;
    }
    EXPECT_EQ(std::u16string(table->definitionOf(29)->title.text16()), u"Note On To Note Off Velocity");
    EXPECT_EQ(table->definitionOf(12), nullptr);
    for (int32 i = 0; i < table->count(); ++i) // every row has its type
        EXPECT_NE(table->definitionAt(i).type, nullptr) << table->definitionAt(i).id;
    instance->release();
}

} // namespace
} // namespace Ombrix::EngineTest
