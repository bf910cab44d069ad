#include "ombrix4/documents/slotops.h"
#include "ombrix4/documents/tests/testdocs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <vector>

using namespace Ombrix;
using namespace Ombrix::DocTest;

TEST(SlotOps, SlotIndexAndEnclosingSlot) {
    auto* instance = new TestInstance;
    auto* s0 = new TestSlot;
    auto* s1 = new TestSlot;
    instance->slots.insert(instance, -1, s0);
    instance->slots.insert(instance, -1, s1);
    EXPECT_EQ(getSlotIndexInInstance(s1), 1);
    auto* loose = new TestSlot;
    EXPECT_EQ(getSlotIndexInInstance(loose), -1);
    ObjectDoc* program = buildTree("P(L(Z))");
    instance->bank->programs.insert(instance->bank, -1, program);
    IObjectDoc* zone = static_cast<TestLayer*>(static_cast<TestLayer*>(program)->getLayer(0))->getZone(0);
    EXPECT_EQ(findEnclosingSlot(zone), nullptr); // no slot plays the program: up to the top
    EXPECT_EQ(findEnclosingSlot(s0), static_cast<IObjectDoc*>(s0));
    loose->release();
    s0->release();
    s1->release();
    program->release();
    instance->release();
}

TEST(SlotOps, FirstZoneOfATree) {
    ObjectDoc* root = buildTree("P(L(L) L(Z Z) Z)");
    auto* program = static_cast<TestLayer*>(root);
    program->_removeZone(0);
    EXPECT_EQ(findFirstZone(root)->getName8(), "Z4");
    EXPECT_EQ(findFirstZone(root, [](IObjectDoc* z) { return z->getName8() == "Z5"; }), nullptr);
    root->release();
}

TEST(SlotOps, ContentArchivePaths) {
    const std::u16string id = u"0123456789abcdef0123456789ABCDEF";
    struct Case {
        std::u16string path;
        bool archive;
    } cases[] = {{u"QEVSOUND://" + id + u"/Piano/C3.wav", true},
                 {u"qevsound://" + id, true},
                 {(u"qevsound://" + id).substr(0, 42), false},
                 {u"/samples/qevsound://" + id, false},
                 {u"", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(isContentArchivePath(c.path), c.archive);
        if (c.archive) {
            EXPECT_EQ(contentArchiveIdOf(c.path), id);
        }
    }
    ObjectDoc* root = buildTree("L(Z L(Z Z))");
    std::map<std::string, std::u16string> samples = {
        {"Z1", u"qevsound://" + id + u"/a.wav"}, {"Z3", u"/plain/b.wav"}, {"Z4", u"Qevsound://" + id + u"/c.wav"}};
    auto pathOf = [&samples](IObjectDoc* zone) { return samples[zone->getName8()]; };
    std::set<std::u16string> paths;
    std::set<std::u16string> ids;
    EXPECT_EQ(collectContentArchiveIds(root, paths, ids, pathOf), 1);
    EXPECT_EQ(paths, (std::set<std::u16string>{u"/plain/b.wav"}));
    root->release();
}

TEST(SlotOps, NumberingATree) {
    ObjectDoc* root = buildTree("L(L(L L) L(L))");
    auto* layer = static_cast<TestLayer*>(root);
    ObjectDoc* a = layer->getLayer(0);
    ObjectDoc* b = layer->getLayer(1);
    ObjectDoc* a1 = static_cast<TestLayer*>(a)->getLayer(0);
    ObjectDoc* a2 = static_cast<TestLayer*>(a)->getLayer(1);
    ObjectDoc* b1 = static_cast<TestLayer*>(b)->getLayer(0);
    LayerNumbering first;
    numberLayerTree(first, root, false);
    EXPECT_EQ(first.numbers.size(), 6u);
    EXPECT_EQ(first.numbers[root], 1);
    EXPECT_EQ(first.numbers[a], 2);
    EXPECT_EQ(first.numbers[a1], 3);
    EXPECT_EQ(first.numbers[a2], 4);
    EXPECT_EQ(first.numbers[b], 5);
    EXPECT_EQ(first.numbers[b1], 6);
    LayerNumbering childrenFirst;
    numberLayerTree(childrenFirst, root, true);
    EXPECT_EQ(childrenFirst.numbers[a1], 1);
    EXPECT_EQ(childrenFirst.numbers[a], 3);
    EXPECT_EQ(childrenFirst.numbers[root], 6);
    LayerNumbering two;
    two.numbers = {{a, 0}, {b1, 0}};
    EXPECT_EQ(numberLayerTree(two, root, false), static_cast<IObjectDoc*>(b1));
    EXPECT_EQ(two.numbers[a], 2);
    EXPECT_EQ(two.numbers[b1], 6);
    DocumentSelection selection{root};
    addZonesOfSelectedLayers(selection);
    EXPECT_EQ(selection.size(), 1u);
    root->release();
}

namespace {
// An instance whose slot at index 3 plays a program and has a bus with two inserts; the slot and the
// bus carry parameter lists with changed values.
struct ResetSetup {
    ResetSetup() {
        for (int32 i = 0; i < 4; ++i) {
            auto* s = new TestSlot;
            instance->slots.insert(instance, -1, s);
            s->release();
        }
        slot = static_cast<TestSlot*>(instance->slots.at(3));
        program = buildTree("P(Z)");
        slot->setProgram(program);
        bus = new TestBus;
        for (int32 i = 0; i < 2; ++i) {
            auto* effect = new TestEffect;
            bus->insertInsert(bus->getInsertCount(), effect);
            effect->release();
        }
        slot->insertBus(0, bus);
        bus->release();
        slot->definitions = {{5, 0.25, 0}, {27, 0.0, 0}, {36, 0.0, 0}, {40, 0.75, 0}};
        bus->definitions = {{1, 0.5, 0}, {2, 0.5, 0x2}, {3, 0.5, 0x100000}, {4, 0.125, 0}};
        for (uint32 id : {5u, 27u, 36u, 40u})
            slot->values[id] = 9;
        for (uint32 id : {1u, 2u, 3u, 4u, 15u})
            bus->values[id] = 9;
    }
    ~ResetSetup() {
        program->release();
        instance->release();
    }
    TestInstance* instance = new TestInstance;
    TestSlot* slot;
    TestBus* bus;
    ObjectDoc* program;
};
} // namespace

TEST(SlotOps, ResetSlotRestoresDefaults) {
    for (bool keepProgram : {false, true}) {
        ResetSetup setup;
        EXPECT_EQ(resetSlot(setup.slot, keepProgram), 0);
        const std::map<uint32, double> slotValues{{5, 0.25}, {27, 3.0}, {36, 9.0}, {40, 0.75}};
        EXPECT_EQ(setup.slot->values, slotValues) << keepProgram;
        if (keepProgram) {
            EXPECT_EQ(setup.slot->getProgram(), static_cast<IObjectDoc*>(setup.program));
            EXPECT_EQ(setup.bus->getInsertCount(), 2);
            EXPECT_EQ(setup.bus->values[1], 9.0);
        } else {
            EXPECT_EQ(setup.slot->getProgram(), nullptr);
            EXPECT_EQ(setup.bus->getInsertCount(), 0);
            const std::map<uint32, double> busValues{{1, 0.5}, {2, 9.0}, {3, 9.0}, {4, 0.125}, {15, 1.0}};
            EXPECT_EQ(setup.bus->values, busValues);
        }
    }
    EXPECT_EQ(resetSlot(nullptr, false), -1);
}

TEST(SlotOps, ResetSlotStopsAtARefusal) {
    struct Case {
        const char* what;
        std::vector<uint32> refusedOnBus;
        std::vector<uint32> refusedOnSlot;
        bool refuseInsertRemoval;
        std::vector<uint32> expectedBusSets;
        std::vector<uint32> expectedSlotSets;
        int32 expectedInserts;
    } cases[] = {
        {"bus parameter", {1}, {}, false, {4, 15}, {}, 0},
        {"insert removal", {}, {}, true, {1, 4, 15}, {}, 2},
        {"slot parameter", {}, {27}, false, {1, 4, 15}, {5}, 0},
    };
    for (const Case& c : cases) {
        ResetSetup setup;
        setup.bus->refused = c.refusedOnBus;
        setup.slot->refused = c.refusedOnSlot;
        setup.bus->refuseRemove = c.refuseInsertRemoval;
        EXPECT_EQ(resetSlot(setup.slot, false), -1) << c.what;
        EXPECT_EQ(setup.bus->setOrder, c.expectedBusSets) << c.what;
        EXPECT_EQ(setup.slot->setOrder, c.expectedSlotSets) << c.what;
        EXPECT_EQ(setup.bus->getInsertCount(), c.expectedInserts) << c.what;
    }
}

TEST(SlotOps, TotalSampleFileSizeCountsEachFileOnce) {
    const std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "slotops_sample_sizes";
    std::filesystem::create_directories(folder);
    const std::filesystem::path a = folder / "a.wav";
    const std::filesystem::path b = folder / "b b.wav";
    std::ofstream(a, std::ios::binary) << std::string(100, 'a');
    std::ofstream(b, std::ios::binary) << std::string(250, 'b');
    ObjectDoc* root = buildTree("L(Z L(Z Z) Z)");
    std::map<std::string, std::u16string> samples = {
        {"Z1", a.u16string()}, {"Z3", b.u16string()}, {"Z4", a.u16string()}, {"Z5", (folder / "gone.wav").u16string()}};
    auto pathOf = [&samples](IObjectDoc* zone) { return samples[zone->getName8()]; };
    EXPECT_EQ(getTotalSampleFileSize(root, pathOf), 350);
    EXPECT_EQ(getTotalSampleFileSize(nullptr, pathOf), 0);
    root->release();
    std::filesystem::remove_all(folder);
}

TEST(SlotOps, EffectiveProgramFallsBackToTheBankWhenBound) {
    auto* instance = new TestInstance;
    for (const char* tree : {"P", "P"}) {
        ObjectDoc* program = buildTree(tree);
        instance->bank->programs.insert(instance->bank, -1, program);
        program->release();
    }
    for (int32 i = 0; i < 3; ++i) {
        auto* slot = new TestSlot;
        instance->slots.insert(instance, -1, slot);
        slot->release();
    }
    ObjectDoc* own = buildTree("P");
    static_cast<TestSlot*>(instance->slots.at(0))->setProgram(own);
    struct Case {
        bool bound;
        int32 slot;
        IObjectDoc* expected;
    } cases[] = {
        {false, 0, own},    {true, 0, own}, {false, 1, nullptr}, {true, 1, instance->bank->getProgram(1)},
        {true, 2, nullptr}, // beyond the bank's programs
    };
    for (const Case& c : cases) {
        setProgramsBoundToSlots(c.bound);
        EXPECT_EQ(getEffectiveProgram(instance->slots.at(c.slot)), c.expected) << c.bound << " " << c.slot;
    }
    auto* loose = new TestSlot;
    EXPECT_EQ(getEffectiveProgram(loose), nullptr);
    EXPECT_EQ(getEffectiveProgram(nullptr), nullptr);
    setProgramsBoundToSlots(false);
    loose->release();
    own->release();
    instance->release();
}

TEST(SlotOps, LayerSampleStatus) {
    // Zone states by zone name; zones not named play no sample.
    struct Case {
        const char* tree;
        std::map<std::string, int32> states;
        int32 expected;
    } cases[] = {
        {"L(L(L(L(Z))) Z)", {{"Z4", 2}, {"Z5", 1}}, 1},
        {"L(Z L(Z))", {{"Z1", 1}, {"Z3", 1}}, 0},
        {"L(Z L(Z))", {{"Z1", 0}, {"Z3", 3}}, 2},
        {"L(Z L(Z))", {{"Z3", 4}}, 2},
        {"L", {}, 2},
        {"L(L(Z) Z)", {{"Z2", 1}, {"Z3", 2}}, 1},
    };
    for (const Case& c : cases) {
        ObjectDoc* root = buildTree(c.tree);
        auto stateOf = [&c](IObjectDoc* zone) {
            auto found = c.states.find(zone->getName8());
            return found == c.states.end() ? -1 : found->second;
        };
        EXPECT_EQ(getLayerSampleStatus(root, stateOf), c.expected) << c.tree;
        root->release();
    }
}
