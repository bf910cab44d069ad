#include "ombrix4/documents/slotops.h"
#include "ombrix4/documents/tests/testdocs.h"

#include <gtest/gtest.h>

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
