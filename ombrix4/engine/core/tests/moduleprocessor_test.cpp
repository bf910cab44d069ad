#include "ombrix4/engine/components/componentbase.h"
#include "ombrix4/engine/core/tests/enginetestsupport.h"
#include "ombrix4/engine/moduleparams/moduleparametertable.h"
#include "ombrix4/engine/paramqueues/parameterchanges.h"

#include <gtest/gtest.h>

namespace Ombrix::EngineTest {
namespace {

class Gains : public Component<Gains> {
public:
    void setParameter(int32 index, double value) override {
        if (index >= 0 && index < 4) values[index] = value;
    }
    double getParameter(int32 index) override { return index >= 0 && index < 4 ? values[index] : 0.0; }
    double values[4] = {-1, -1, -1, -1};
};

// A module with its own parameter 1 (group 0 handled by the module) and a component group 1 of four.
const ModuleParameterTable& testTable() {
    static ModuleParameterDefinition own[1];
    static ModuleParameterDefinition group[4];
    static ModuleParameterTable table;
    static bool built = [] {
        initParameterDefinitionUntitled(own[0], 1, "Own", nullptr, 0.0, 0.0, 0, 0);
        for (int32 i = 0; i < 4; ++i)
            initParameterDefinitionUntitled(group[i], static_cast<uint32>(i), "G", nullptr, 0.25 * i, 0.0, 0,
                                            i == 3 ? uint32{ModuleParameterDefinition::kDataValued} : 0u);
        table.addDefinitions(own, 1);
        table.addGroup("Gains", 0, nullptr, 0, nullptr); // group 0 is component 0 (the module's own)
        table.addGroup("Gains", 1, group, 4, new DefaultComponent<Gains>);
        table.finish();
        return true;
    }();
    (void)built;
    return table;
}

class TableModule : public RecordingProcessor {
public:
    TableModule() : RecordingProcessor(16) {
        array[0] = nullptr;
        array[1] = testTable().defaultComponentOfGroup(1);
        setComponents(array, 2);
    }
    const ModuleParameterTable* getParameterTable() override { return &testTable(); }
    void setParameter(uint32 id, double value) override {
        RecordingProcessor::setParameter(id, value);
        ModuleProcessor::setParameter(id, value);
    }
    Ombrix::ComponentBase* array[2];
};

TEST(ModuleParameterTable, LooksUpIdentifiersGroupsAndDefaults) {
    const ModuleParameterTable& t = testTable();
    EXPECT_EQ(t.count(), 5);
    EXPECT_NE(t.definitionOf(1), nullptr);
    EXPECT_NE(t.definitionOf(0x10002), nullptr);
    EXPECT_EQ(t.definitionOf(0x10004), nullptr);
    EXPECT_EQ(t.definitionOf(2), nullptr);
    EXPECT_EQ(t.componentIndexOfGroup(1), 1);
    EXPECT_EQ(t.componentIndexOfGroup(7), 0);
    EXPECT_DOUBLE_EQ(t.defaultValue(0x10002), 0.5);
    Gains g;
    t.applyGroupDefaults(g, 1);
    EXPECT_EQ(g.values[2], 0.5);
    EXPECT_EQ(g.values[3], -1); // data-valued: never given a numeric default
}

TEST(ModuleProcessor, OnlyTheLastPointOfAQueueIsSet) {
    auto* m = new RecordingProcessor(16);
    ParameterChanges changes;
    int32 index = 0;
    auto* q = changes.addParameterData(5, index);
    q->addPoint(0, 0.1, index);
    q->addPoint(10, 0.2, index);
    q->addPoint(20, 0.3, index);
    EngineProcessData data;
    data.numSamples = 32;
    data.inputParameterChanges = &changes;
    EXPECT_EQ(m->applyParameterChanges(data), 32);
    ASSERT_EQ(m->parameters.size(), 1u);
    EXPECT_EQ(m->parameters[0].value, 0.3);
    m->release();
}

TEST(ModuleProcessor, ASecondApplyInTheSameBlockDoesNothing) {
    auto* m = new RecordingProcessor(16);
    EngineHolder engine;
    engine->queueParameterChange(m, 5, 0.4);
    EngineProcessData data;
    data.numSamples = 32;
    data.samplePosition = 64;
    EXPECT_EQ(m->process(data), 0); // applies and marks the block processed
    EXPECT_EQ(m->parameters.size(), 1u);
    engine->queueParameterChange(m, 5, 0.6);
    EXPECT_EQ(m->applyPendingParameterChanges(data), 1);
    EXPECT_EQ(m->parameters.size(), 1u);
    data.samplePosition = 96;
    EXPECT_EQ(m->applyPendingParameterChanges(data), 0);
    EXPECT_EQ(m->parameters.size(), 2u);
    HostBlock block(32);
    engine->process(block.data); // the engine's pending pass drops its reference
    m->release();
}

TEST(ModuleProcessor, SharedComponentStaysSharedForDefaultValues) {
    struct Case {
        double value;
        bool privateCopy;
    };
    for (const Case c : {Case{0.5, false}, Case{0.5 + 1e-11, false}, Case{0.5 + 1e-9, true}, Case{0.9, true}}) {
        auto* m = new TableModule;
        const bool set = m->prepareParameterValue(0x10002, c.value);
        EXPECT_EQ(set, c.privateCopy) << c.value;
        EXPECT_EQ(m->componentsWereReplaced(), c.privateCopy) << c.value;
        int32 index = 0;
        Ombrix::ComponentBase* component = m->getComponentOf(0x10002, index);
        EXPECT_EQ(index, 2);
        EXPECT_EQ(component->isShared(), !c.privateCopy);
        if (c.privateCopy) {
            m->setParameter(0x10002, c.value);
            EXPECT_EQ(m->getParameter(0x10002), c.value);
            EXPECT_EQ(m->getParameter(0x10001), 0.25);                              // the copy got the group's defaults
            EXPECT_EQ(testTable().defaultComponentOfGroup(1)->getParameter(2), -1); // the shared one untouched
        }
        m->release();
    }
}

TEST(ModuleProcessor, SoloCountsClimbTheTree) {
    auto* instance = new RecordingProcessor(1);
    auto* slot = new RecordingProcessor(1);
    auto* zone = new RecordingProcessor(1);
    slot->setParent(instance);
    zone->setParent(slot);
    EXPECT_TRUE(zone->setSolo(true));
    EXPECT_FALSE(zone->setSolo(true));
    EXPECT_EQ(instance->getSoloCount(), 1);
    EXPECT_EQ(slot->getSoloCount(), 1);
    EXPECT_EQ(zone->getSoloCount(), 1);
    zone->setSolo(false);
    EXPECT_EQ(instance->getSoloCount(), 0);
    for (auto* p : {zone, slot, instance})
        p->release();
}

TEST(ModuleProcessor, NoOutputReportsAfterTerminate) {
    auto* m = new RecordingProcessor(16);
    {
        EngineHolder engine;
        int32 reported = 0;
        struct Counter {
            static void report(void* c, ModuleProcessor*, uint32, double) { ++*static_cast<int32*>(c); }
        };
        engine->setParameterReport(&Counter::report, &reported);
        HostBlock block(32);
        engine->process(block.data);
        for (bool terminated : {false, true}) {
            if (terminated) m->terminate();
            int32 index = 0;
            m->outputChanges().addParameterData(3, index)->addPoint(0, 0.5, index);
            EngineProcessData data;
            data.engine = engine.engine;
            data.outputParameterChanges = &m->outputChanges();
            m->reportOutputParameterChanges(data);
            engine->process(block.data);
            engine->idle();
            EXPECT_EQ(reported, 1) << terminated;
        }
    }
    m->release();
}

} // namespace
} // namespace Ombrix::EngineTest
