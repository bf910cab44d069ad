#include "ombrix4/documents/childmoves.h"
#include "ombrix4/documents/documentsearch.h"
#include "ombrix4/documents/tests/testdocs.h"

#include <gtest/gtest.h>

#include <string>

using namespace Ombrix;
using namespace Ombrix::DocTest;

namespace {
// Every document below root names its parent correctly.
bool parentLinksHold(IObjectDoc* root) {
    bool ok = true;
    findObjectDoc(
        [&ok](IObjectDoc* doc) {
            if (ILayerDoc* layer = queryILayerDoc(doc)) {
                for (int32 i = 0; i < layer->getSubLayerCount(); ++i)
                    ok = ok && layer->getSubLayer(i)->getParent() == doc;
                for (int32 i = 0; i < layer->getZoneCount(); ++i)
                    ok = ok && layer->getZone(i)->getParent() == doc;
            }
            if (IModuleContainerDoc* container = queryIModuleContainerDoc(doc)) {
                for (int32 i = 0; i < container->getBusCount(); ++i)
                    ok = ok && container->getBus(i)->getParent() == doc;
                for (int32 i = 0; i < container->getMidiModuleCount(); ++i)
                    ok = ok && container->getMidiModule(i)->getParent() == doc;
            }
            return false;
        },
        root, kFindEverything);
    return ok;
}

IObjectDoc* byName(IObjectDoc* root, const std::string& name) {
    return findObjectDoc([&name](IObjectDoc* doc) { return doc->getName8() == name; }, root, kFindEverything);
}
} // namespace

TEST(ChildMoves, MovesKeepOrderAndParentLinks) {
    struct Case {
        const char* tree;
        const char* child;
        const char* newParent; // a layer or bus of the tree
        int32 index;
        int32 result;
        const char* after;
    } cases[] = {
        // Five zones: index 1 to 3 lands in front of the zone that stood at 3.
        {"L(Z Z Z Z Z)", "Z2", "L0", 3, 0, "L0 Z1 Z3 Z2 Z4 Z5"},
        {"L(Z Z Z Z Z)", "Z2", "L0", 0, 0, "L0 Z2 Z1 Z3 Z4 Z5"},
        {"L(Z Z Z Z Z)", "Z2", "L0", -1, 0, "L0 Z1 Z3 Z4 Z5 Z2"},
        {"L(Z L(Z) Z)", "Z1", "L2", 0, 0, "L0 L2 Z1 Z3 Z4"},
        {"L(Z L(Z) Z)", "Z3", "L0", -1, 0, "L0 L2 Z1 Z4 Z3"},
        {"L(L(Z) L(Z))", "L1", "L3", -1, 0, "L0 L3 L1 Z2 Z4"},
        {"L(Z L(Z))", "Z1", "L2", 7, -1, "L0 L2 Z3 Z1"}, // clamped by the parent: reported, not undone
        {"L(B(E E) B(E))", "E2", "B4", 0, 0, "L0 B1 E3 B4 E2 E5"},
        {"L(D D B)", "D2", "L0", 0, 0, "L0 D2 D1 B3"},
        {"L(D B B)", "B3", "L0", 0, 0, "L0 D1 B3 B2"},
    };
    for (const Case& c : cases) {
        ObjectDoc* root = buildTree(c.tree);
        IObjectDoc* child = byName(root, c.child);
        IObjectDoc* parent = byName(root, c.newParent);
        ASSERT_NE(child, nullptr) << c.tree;
        child->addRef();
        int32 result = -2;
        if (queryIZoneDoc(child))
            result = moveToParent<ZoneKind>(child, queryILayerDoc(parent), c.index);
        else if (queryILayerDoc(child))
            result = moveToParent<SubLayerKind>(child, queryILayerDoc(parent), c.index);
        else if (queryIEffectModuleDoc(child))
            result = moveToParent<InsertKind>(child, queryIBusDoc(parent), c.index);
        else if (queryIBusDoc(child))
            result = moveToParent<BusKind>(child, queryIModuleContainerDoc(parent), c.index);
        else
            result = moveToParent<MidiModuleKind>(child, queryIModuleContainerDoc(parent), c.index);
        EXPECT_EQ(result, c.result) << c.tree << " " << c.child;
        EXPECT_EQ(describe(root), c.after) << c.tree << " " << c.child;
        EXPECT_TRUE(parentLinksHold(root)) << c.tree;
        child->release();
        root->release();
    }
}

TEST(ChildMoves, DetachTakeAndClone) {
    ObjectDoc* root = buildTree("L(Z Z L(Z) B(E) D M)");
    auto* layer = static_cast<TestLayer*>(root);
    IObjectDoc* zone = layer->getZone(0);
    // Without take the child stays; the copy is in no tree.
    IObjectDoc* copy = takeOrClone<ZoneKind>(zone, false);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getParent(), nullptr);
    EXPECT_EQ(copy->getName(), zone->getName());
    EXPECT_EQ(layer->getZoneCount(), 3);
    copy->release();
    // With take the layer has one zone less and the caller holds the zone.
    IObjectDoc* taken = takeOrClone<ZoneKind>(zone, true);
    ASSERT_EQ(taken, zone);
    EXPECT_EQ(layer->getZoneCount(), 2);
    EXPECT_EQ(taken->getParent(), nullptr);
    // A stale parent pointer: not listed, nothing changes.
    taken->setParent(layer);
    EXPECT_FALSE(detachFromParent(taken));
    EXPECT_EQ(layer->getZoneCount(), 2);
    taken->setParent(nullptr);
    taken->release();
    // Any-kind detach by kind order.
    struct Case {
        const char* name;
        bool detached;
    } cases[] = {{"L3", true}, {"E6", true}, {"B5", true}, {"D7", true}, {"X8", false}};
    for (const Case& c : cases) {
        IObjectDoc* doc = byName(root, c.name);
        ASSERT_NE(doc, nullptr) << c.name;
        EXPECT_EQ(detachFromParent(doc), c.detached) << c.name;
        EXPECT_TRUE(parentLinksHold(root));
    }
    EXPECT_EQ(describe(root), "L0 Z2 M8 X8"); // the matrix stays with its zone
    EXPECT_EQ(indexOf<ZoneKind>(layer, byName(root, "M8")), 1);
    EXPECT_EQ(indexOf<ZoneKind>(layer, nullptr), -1);
    auto* slot = new TestSlot;
    EXPECT_FALSE(detachFromParent(slot));
    slot->release();
    root->release();
}

TEST(ChildMoves, MovesInsideAGroupAreOneUndoStep) {
    ObjectDoc* root = buildTree("L(Z Z L(Z))");
    {
        UndoSetup setup(root);
        const std::string before = describe(root);
        IObjectDoc* zone = byName(root, "Z1");
        zone->addRef();
        {
            ExecuterGroup group(setup.processor(), kUndoDocument, u"Move");
            EXPECT_EQ(moveToParent<ZoneKind>(zone, queryILayerDoc(byName(root, "L3")), -1), 0);
            group.close();
        }
        EXPECT_EQ(describe(root), "L0 L3 Z4 Z1 Z2");
        EXPECT_EQ(setup.processor()->getUndoCount(), 1);
        EXPECT_TRUE(setup.processor()->undo(kUndoAll));
        EXPECT_EQ(describe(root), before);
        EXPECT_TRUE(parentLinksHold(root));
        zone->release();
    }
    root->release();
}
