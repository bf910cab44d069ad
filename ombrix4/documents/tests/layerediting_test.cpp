#include "ombrix4/documents/layerediting.h"
#include "ombrix4/documents/tests/testdocs.h"

#include <gtest/gtest.h>

using namespace Ombrix;
using namespace Ombrix::DocTest;

TEST(LayerEditing, CleanLayerIsOneUndoStep) {
    ObjectDoc* root = buildTree("L(L(Z) Z Z)");
    root->_setAttribute("a", u"1");
    root->_setName(u"Kept");
    {
        UndoSetup setup(root);
        EXPECT_EQ(cleanLayer(root), 1);
        EXPECT_EQ(describe(root), "Kept");
        EXPECT_EQ(root->getAttributeCount(), 0);
        EXPECT_EQ(root->getName(), u"Kept");
        ASSERT_EQ(setup.processor()->getUndoCount(), 1);
        EXPECT_TRUE(setup.processor()->undo(kUndoAll));
        EXPECT_EQ(describe(root), "Kept L1 Z2 Z3 Z4");
        EXPECT_EQ(root->getAttributeCount(), 1);
    }
    ObjectDoc* empty = buildTree("L(D B(E) Z)");
    empty->_setAttribute("x", u"y");
    EXPECT_EQ(cleanLayer(empty), 1);
    EXPECT_EQ(describe(empty), "L0");
    EXPECT_EQ(empty->getAttributeCount(), 0);
    EXPECT_EQ(cleanLayer(nullptr), 1);
    empty->release();
    root->release();
}

TEST(LayerEditing, TransposeKeyRangeAndMute) {
    auto* program = static_cast<TestProgram*>(buildTree("P(L(Z))"));
    auto* layer = static_cast<TestLayer*>(program->getLayer(0));
    auto* slot = new TestSlot;
    program->values = {{kLayerOctave, 1}, {kLayerCoarse, -2}, {kLayerLowKey, 0}, {kLayerHighKey, 127}};
    layer->values = {{kLayerLowKey, 40}, {kLayerHighKey, 100}};
    slot->values = {{kSlotTranspose, 3}, {kSlotLowKey, 0}, {kSlotHighKey, 127}};
    IObjectDoc* zone = layer->getZone(0);
    EXPECT_EQ(getTotalTranspose(program, 0), 10);
    program->playingSlots.push_back(slot);
    EXPECT_EQ(getTotalTranspose(program, 0), 13);
    EXPECT_EQ(getTotalTranspose(zone, 0), 13);
    struct Case {
        int32 low, high, expectedLow, expectedHigh;
    } cases[] = {{0, 127, 40 - 10 - 3, 100 - 10 - 3}, {-50, 500, 27, 87}, {60, 70, 47, 57}};
    for (const Case& c : cases) {
        int32 low = c.low, high = c.high;
        clipKeyRangeToLayers(zone, low, high);
        EXPECT_EQ(low, c.expectedLow);
        EXPECT_EQ(high, c.expectedHigh);
        EXPECT_GE(low, 0);
        EXPECT_LE(high, 127);
    }
    EXPECT_FALSE(isMidiMutedInChain(layer));
    program->values[kLayerMidiMute] = 1;
    EXPECT_TRUE(isMidiMutedInChain(layer));
    slot->release();
    program->release();
}

TEST(KeySwitches, ConditionsKeysAndAssignments) {
    ObjectDoc* root = buildTree("L(D D L(D))");
    auto* layer = static_cast<TestLayer*>(root);
    auto* other = static_cast<TestMidiModule*>(layer->midiModules.at(0));
    auto* zere = static_cast<TestMidiModule*>(layer->midiModules.at(1));
    auto* sub = static_cast<TestLayer*>(layer->getLayer(0));
    auto* subZere = static_cast<TestMidiModule*>(sub->midiModules.at(0));
    zere->moduleClass = kZereRediClassID;
    subZere->moduleClass = kZereRediClassID;
    other->moduleClass = kLayerAlternateClassID;
    auto setRow = [](TestMidiModule* m, uint32 row, int32 condition, int32 controller, int32 min, int32 max,
                     double enabled) {
        m->values[(row << 16) | 1] = condition;
        m->values[(row << 16) | 2] = controller;
        m->values[(row << 16) | 3] = min;
        m->values[(row << 16) | 4] = max;
        m->values[(row << 16) | 7] = enabled;
    };
    setRow(zere, 1, kConditionKeySwitch, 0, 36, 38, 1.0);
    setRow(zere, 2, kConditionMidiController, 7, 0, 64, 1.0);
    setRow(zere, 3, kConditionKeySwitch, 0, 50, 50, 0.4); // disabled
    EXPECT_EQ(findMidiModuleIndexByClass(root, kZereRediClassID, 0), 1);
    EXPECT_EQ(findMidiModuleIndexByClass(root, kZereRediClassID, 1), -1);
    EXPECT_TRUE(hasZereRediCondition(root, kConditionKeySwitch, -1, -1, -1, false));
    EXPECT_TRUE(hasZereRediCondition(root, kConditionMidiController, 7, -1, 64, false));
    EXPECT_FALSE(hasZereRediCondition(root, kConditionMidiController, 8, -1, -1, false));
    EXPECT_FALSE(hasZereRediCondition(root, kConditionKeySwitch, -1, 50, -1, false));
    EXPECT_FALSE(hasZereRediCondition(sub, kConditionMidiController, -1, -1, -1, false));
    EXPECT_TRUE(hasZereRediCondition(sub, kConditionMidiController, -1, -1, -1, true));
    KeySet keys;
    collectKeySwitchKeys(root, keys);
    EXPECT_EQ(keys.count(), 3u);
    EXPECT_TRUE(keys.test(36) && keys.test(38) && !keys.test(50));
    setRow(subZere, 1, kConditionKeySwitch, 0, 24, 26, 1.0);
    std::vector<std::pair<IObjectDoc*, int32>> list;
    collectKeySwitchAssignments(root, list, true);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], std::make_pair(static_cast<IObjectDoc*>(root), 36));
    EXPECT_EQ(list[1], std::make_pair(static_cast<IObjectDoc*>(sub), 24));
    root->release();
}
