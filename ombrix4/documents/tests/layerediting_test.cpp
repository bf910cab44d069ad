#include "ombrix4/documents/layerediting.h"
#include "ombrix4/documents/tests/testdocs.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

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

namespace {
TestLayer* layerAt(ObjectDoc* root, int32 index) {
    return static_cast<TestLayer*>(static_cast<TestLayer*>(root)->getLayer(index));
}
TestZone* zoneAt(TestLayer* layer, int32 index) {
    return static_cast<TestZone*>(layer->getZone(index));
}
} // namespace

TEST(LayerEditing, LayerOffsetsAreAddedToTheZones) {
    // Tree L0(Z1 L2(Z3)): values of the layer id on L0 and L2, of the zone id on Z1 and Z3.
    struct Case {
        uint32 layerId;
        uint32 zoneId;
        double l0, l2, z1, z3;
        double expectedZ1, expectedZ3;
    } cases[] = {
        {23, 0x330003, 10, 3, -4, 1, 6, 14},
        {39, 0x320014, -0.25, 0.5, 0.5, 0, 0.25, 0.25},
        {38, 0x320001, -6, 2, 2, 1, -4, -3},
        // A silent layer silences everything below it.
        {38, 0x320001, 0, 5, 2, 1, 0, 0},
        // A silent zone stays silent.
        {38, 0x320001, 3, 0, 2, 0, 5, 0},
    };
    for (const Case& c : cases) {
        ObjectDoc* root = buildTree("L(Z L(Z))");
        auto* l0 = static_cast<TestLayer*>(root);
        TestLayer* l2 = layerAt(root, 0);
        l0->definitions = {{c.layerId, 0.5, 0}};
        l0->values[c.layerId] = c.l0;
        l2->values[c.layerId] = c.l2;
        zoneAt(l0, 0)->values[c.zoneId] = c.z1;
        zoneAt(l2, 0)->values[c.zoneId] = c.z3;
        {
            UndoSetup setup(root);
            EXPECT_EQ(applyLayerOffsetsToZones(root, c.layerId), 0) << c.layerId;
        }
        EXPECT_DOUBLE_EQ(zoneAt(l0, 0)->values[c.zoneId], c.expectedZ1) << c.layerId << " " << c.l0;
        EXPECT_DOUBLE_EQ(zoneAt(l2, 0)->values[c.zoneId], c.expectedZ3) << c.layerId << " " << c.l0;
        EXPECT_EQ(l0->values[c.layerId], 0.5);
        EXPECT_EQ(l2->values[c.layerId], 0.5);
        root->release();
    }
}

TEST(LayerEditing, RefusedLayerOffsetsLeaveNoStep) {
    struct Case {
        const char* what;
        uint32 id;
        bool defined;
        bool refuseZone;
    } cases[] = {
        {"not an offset", 24, true, false},
        {"no definition", 23, false, false},
        {"zone refuses", 23, true, true},
    };
    for (const Case& c : cases) {
        ObjectDoc* root = buildTree("L(Z)");
        auto* layer = static_cast<TestLayer*>(root);
        if (c.defined) layer->definitions = {{c.id, 0.0, 0}};
        if (c.refuseZone) zoneAt(layer, 0)->refused = {0x330003};
        {
            UndoSetup setup(root);
            EXPECT_EQ(applyLayerOffsetsToZones(root, c.id), -1) << c.what;
            EXPECT_EQ(setup.processor()->getUndoCount(), 0) << c.what;
        }
        root->release();
    }
    EXPECT_EQ(applyLayerOffsetsToZones(nullptr, 23), -1);
}

namespace {
std::map<IObjectDoc*, std::pair<int32, int32>> zoneKeyRanges;
bool getZoneKeys(IObjectDoc* zone, int32& low, int32& high) {
    auto found = zoneKeyRanges.find(zone);
    if (found == zoneKeyRanges.end()) return false;
    low = found->second.first;
    high = found->second.second;
    return true;
}
bool setZoneKeys(IObjectDoc* zone, int32 low, int32 high, bool) {
    zoneKeyRanges[zone] = {low, high};
    return true;
}
} // namespace

TEST(LayerEditing, LayerRangesNarrowTheRangesBelow) {
    ZoneRangeAccess access;
    access.getKeyRange = getZoneKeys;
    access.setKeyRange = setZoneKeys;
    setZoneRangeAccess(access);
    struct Case {
        uint32 id;
        double l0;
        int32 result;
        std::pair<int32, int32> z1, z3;
        double l2Low, l2High, l0After;
    } cases[] = {
        {29, 40, 0, {40, 60}, {50, 127}, 0, 100, 0},
        {30, 55, 0, {20, 55}, {50, 55}, 30, 127, 127},
        // The high end would fall below a sub-layer's low end.
        {30, 10, -1, {20, 60}, {50, 127}, 30, 100, 10},
    };
    for (const Case& c : cases) {
        ObjectDoc* root = buildTree("L(Z L(Z))");
        auto* l0 = static_cast<TestLayer*>(root);
        TestLayer* l2 = layerAt(root, 0);
        l0->values[c.id] = c.l0;
        l2->values[29] = 30;
        l2->values[30] = 100;
        zoneKeyRanges = {{zoneAt(l0, 0), {20, 60}}, {zoneAt(l2, 0), {50, 127}}};
        EXPECT_EQ(applyLayerOffsetsToZones(root, c.id), c.result) << c.id;
        EXPECT_EQ(zoneKeyRanges[zoneAt(l0, 0)], c.z1) << c.id;
        EXPECT_EQ(zoneKeyRanges[zoneAt(l2, 0)], c.z3) << c.id;
        EXPECT_EQ(l2->values[29], c.l2Low) << c.id;
        EXPECT_EQ(l2->values[30], c.l2High) << c.id;
        EXPECT_EQ(l0->values[c.id], c.l0After) << c.id;
        root->release();
    }
    // Without the zones' range access a zone range cannot be narrowed.
    setZoneRangeAccess({});
    ObjectDoc* root = buildTree("L(Z)");
    EXPECT_EQ(applyLayerOffsetsToZones(root, 27), -1);
    root->release();
    zoneKeyRanges.clear();
}

namespace {
// The first MIDI module of a layer, given the class and copied-parameter settings.
TestMidiModule* classedModule(TestLayer* layer, const Korvane::FUID& classId, double value) {
    auto* module = static_cast<TestMidiModule*>(layer->midiModules.at(0));
    module->moduleClass = classId;
    module->definitions = {{1, 0.0, 0}, {2, 0.0, 0x2}, {3, 0.0, 0x1000000}};
    for (uint32 id : {1u, 2u, 3u})
        module->values[id] = value;
    return module;
}
} // namespace

TEST(LayerEditing, ModuleSettingsAreCopiedAcrossParallelTrees) {
    const Korvane::FUID classId(7, 7, 7, 7);
    struct Case {
        int32 depth;
        bool refuse;
        int32 result;
        double top, sub;
    } cases[] = {
        {0, false, 0, 0.7, 0.0},
        {1, false, 0, 0.7, 0.6},
        {5, false, 0, 0.7, 0.6},
        {1, true, 1, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        ObjectDoc* a = buildTree("L(D L(D) L(D))");
        ObjectDoc* b = buildTree("L(D L(D))");
        classedModule(static_cast<TestLayer*>(a), classId, 0.7);
        classedModule(layerAt(a, 0), classId, 0.6);
        classedModule(layerAt(a, 1), classId, 0.5);
        TestMidiModule* top = classedModule(static_cast<TestLayer*>(b), classId, 0.0);
        TestMidiModule* sub = classedModule(layerAt(b, 0), classId, 0.0);
        if (c.refuse) top->refused = {1};
        EXPECT_EQ(copyModuleSettingsAcrossTrees(a, b, classId, c.depth), c.result) << c.depth;
        EXPECT_EQ(top->values[1], c.top) << c.depth;
        EXPECT_EQ(sub->values[1], c.sub) << c.depth;
        // Parameters flagged as not copied keep their values.
        EXPECT_EQ(top->values[2], 0.0);
        EXPECT_EQ(top->values[3], 0.0);
        a->release();
        b->release();
    }
    // A tree without the module copies nothing at its top but still descends.
    ObjectDoc* a = buildTree("L(L(D))");
    ObjectDoc* b = buildTree("L(L(D))");
    classedModule(layerAt(a, 0), classId, 0.4);
    TestMidiModule* sub = classedModule(layerAt(b, 0), classId, 0.0);
    EXPECT_EQ(copyModuleSettingsAcrossTrees(a, b, classId, 1), 0);
    EXPECT_EQ(sub->values[1], 0.4);
    a->release();
    b->release();
}
