#include "ombrix4/documents/documentsearch.h"
#include "ombrix4/documents/tests/testdocs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Ombrix;
using namespace Ombrix::DocTest;

namespace {
std::string walk(IObjectDoc* root, uint32 flags, const std::string& stopAt = "") {
    std::string out;
    IObjectDoc* found = findObjectDoc(
        [&](IObjectDoc* doc) {
            const std::string name = doc->getName8();
            out += (out.empty() ? "" : " ") + name;
            return name == stopAt;
        },
        root, flags);
    if (!stopAt.empty()) out += found ? " =" + found->getName8() : " =none";
    return out;
}
} // namespace

TEST(DocumentSearch, LayerTreesWalkInTheFixedOrder) {
    struct Case {
        const char* tree;
        uint32 flags;
        const char* stopAt;
        const char* expected;
    } cases[] = {
        {"L(Z Z)", kFindEverything, "", "L0 Z1 Z2"},
        {"L(Z L(Z) D B(E E))", kFindEverything, "", "L0 D4 B5 E6 E7 L2 Z3 Z1"},
        {"L(Z L(Z) D B(E E))", 0, "", "L0"},
        {"L(Z L(Z) D B(E E))", kFindBuses, "", "L0 B5"},
        {"L(Z L(Z) D B(E E))", kFindSubLayers, "", "L0 L2"},
        {"L(L(L(Z) Z))", kFindSubLayers | kFindZones | kFindOneSubLayerLevel, "", "L0 L1 Z4"},
        {"L(L(L(Z) Z))", kFindSubLayers | kFindZones, "", "L0 L1 L2 Z3 Z4"},
        {"L(M Z)", kFindEverything, "", "L0 M1 X1 Z2"},
        {"L(M Z)", kFindZones | kFindModulationMatrix, "", "L0 M1 X1 Z2"},
        {"L(Z L(Z) Z)", kFindEverything, "Z3", "L0 L2 Z3 =Z3"},
        {"L(Z L(Z) Z)", kFindEverything, "L0", "L0 =L0"},
        {"L(Z)", kFindEverything, "nothing", "L0 Z1 =none"},
        {"P(D Z)", kFindEverything, "", "P0 D1 Z2"},
        {"B(E E)", kFindEverything, "", "B0 E1 E2"},
        {"B(E E)", 0, "", "B0"},
        {"Z", kFindEverything, "", "Z0"},
    };
    for (const Case& c : cases) {
        ObjectDoc* root = buildTree(c.tree);
        EXPECT_EQ(walk(root, c.flags, c.stopAt), c.expected) << c.tree << " " << std::hex << c.flags;
        root->release();
    }
}

TEST(DocumentSearch, MatrixRowsAreVisitedButNeverCreated) {
    ObjectDoc* root = buildTree("M");
    auto* zone = static_cast<TestZone*>(root);
    zone->matrix->getOrCreateRow(2);
    zone->matrix->rows[2]->_setName(u"R2");
    zone->matrix->created = 0;
    EXPECT_EQ(walk(root, kFindEverything), "M0 X0 R2");
    EXPECT_EQ(zone->matrix->created, 0);
    EXPECT_EQ(walk(root, kFindModulationMatrix), "M0 X0");
    root->release();
}

TEST(DocumentSearch, InstanceReachesProgramsOnceThroughSlotsOrBank) {
    auto* instance = new TestInstance;
    instance->_setName(u"I");
    ObjectDoc* p1 = buildTree("P(L(Z))");
    ObjectDoc* p2 = buildTree("P(Z)");
    p1->_setName(u"PA");
    p2->_setName(u"PB");
    instance->bank->programs.insert(instance->bank, -1, p1);
    instance->bank->programs.insert(instance->bank, -1, p2);
    auto* slot1 = new TestSlot;
    slot1->_setName(u"S1");
    slot1->setProgram(p2);
    auto* slot2 = new TestSlot;
    slot2->_setName(u"S2");
    instance->slots.insert(instance, -1, slot1);
    instance->slots.insert(instance, -1, slot2);
    struct Case {
        uint32 flags;
        const char* expected;
    } cases[] = {
        {kFindSlots | kFindSlotPrograms, "I S1 PB S2"},
        {kFindSlots | kFindSlotPrograms | kFindBankPrograms, "I S1 S2 PA PB"},
        {kFindBankPrograms | kFindSubLayers | kFindZones, "I PA L1 Z2 PB Z1"},
        {0, "I"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(walk(instance, c.flags), c.expected) << std::hex << c.flags;
    // A bank root walks its programs whatever the flags.
    EXPECT_EQ(walk(instance->bank, 0), "K PA PB");
    // The first bank program has no zones of its own, its sub-layer has.
    ILayerDoc* first = findFirstLayerWithZones(instance);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, queryILayerDoc(static_cast<TestLayer*>(p1)->getLayer(0)));
    EXPECT_EQ(findFirstLayerWithZones(p2), queryILayerDoc(p2));
    slot1->release();
    slot2->release();
    p1->release();
    p2->release();
    instance->release();
}

TEST(DocumentSearch, CollectsModulesOfOneClass) {
    ObjectDoc* root = buildTree("L(D L(D D))");
    auto* layer = static_cast<TestLayer*>(root);
    auto* sub = static_cast<TestLayer*>(layer->getLayer(0));
    const Korvane::FUID wanted(1, 2, 3, 4);
    static_cast<TestMidiModule*>(layer->midiModules.at(0))->moduleClass = wanted;
    static_cast<TestMidiModule*>(sub->midiModules.at(1))->moduleClass = wanted;
    std::vector<IObjectDoc*> list;
    collectModuleDocsOfClass(list, root, wanted);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->getName8(), "D1");
    EXPECT_EQ(list[1]->getName8(), "D4");
    for (IObjectDoc* doc : list)
        doc->release();
    EXPECT_EQ(findObjectDoc([](IObjectDoc*) { return true; }, nullptr, kFindEverything), nullptr);
    root->release();
}

TEST(DocumentSearch, SampleLoadProgressAveragesSampleZones) {
    struct ZoneSetting {
        double type;
        double loaded;
    };
    struct Case {
        const char* tree; // zones in walk order receive the settings
        std::vector<ZoneSetting> zones;
        float expected;
        int32 expectedCount;
    } cases[] = {
        {"P(Z Z)", {{0, 0.1}, {0, 0.2}}, 1.0f, 0},
        {"P(Z Z)", {{1, 0.5}, {2, 1.0}}, 0.75f, 2},
        {"P(Z L(Z) Z)", {{3, 0.0}, {1.9, 0.25}, {0, 0.0}}, 0.25f, 1},
        {"L(L(L(Z)))", {{2, 0.5}}, 0.5f, 1},
        {"P", {}, 1.0f, 0},
    };
    for (const Case& c : cases) {
        ObjectDoc* root = buildTree(c.tree);
        std::vector<TestZone*> zones;
        findObjectDoc(
            [&zones](IObjectDoc* doc) {
                if (queryIZoneDoc(doc)) zones.push_back(static_cast<TestZone*>(queryObjectDocInterface(doc)));
                return false;
            },
            root, kFindEverything);
        ASSERT_EQ(zones.size(), c.zones.size()) << c.tree;
        for (size_t i = 0; i < zones.size(); ++i) {
            zones[i]->values[1] = c.zones[i].type;
            zones[i]->values[0xA0069] = c.zones[i].loaded;
        }
        int32 count = -1;
        EXPECT_FLOAT_EQ(getSampleLoadProgress(root, &count), c.expected) << c.tree;
        EXPECT_EQ(count, c.expectedCount) << c.tree;
        EXPECT_FLOAT_EQ(getSampleLoadProgress(root, nullptr), c.expected) << c.tree;
        root->release();
    }
    int32 count = -1;
    EXPECT_FLOAT_EQ(getSampleLoadProgress(nullptr, &count), 1.0f);
    EXPECT_EQ(count, 0);
}

TEST(DocumentSearch, SampleLoadProgressReachesEachBankProgramOnce) {
    auto* instance = new TestInstance;
    ObjectDoc* program = buildTree("P(Z)");
    instance->bank->programs.insert(instance->bank, -1, program);
    auto* slot = new TestSlot;
    slot->setProgram(program);
    instance->slots.insert(instance, -1, slot);
    auto* zone = static_cast<TestZone*>(static_cast<TestLayer*>(program)->getZone(0));
    zone->values[1] = 1;
    zone->values[0xA0069] = 0.5;
    int32 count = 0;
    EXPECT_FLOAT_EQ(getSampleLoadProgress(instance, &count), 0.5f);
    EXPECT_EQ(count, 1);
    slot->release();
    program->release();
    instance->release();
}
