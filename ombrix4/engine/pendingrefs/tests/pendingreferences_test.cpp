#include "ombrix4/engine/pendingrefs/pendingreferences.h"

#include "ombrix4/documents/objectdoc.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Ombrix;
using Korvane::String;

namespace {

std::string text8Of(const String& s) {
    String copy(s);
    return copy.text8() ? copy.text8() : "";
}

} // namespace

TEST(PendingReferences, OneRegistryPerContextUntilRemoved) {
    PendingReferenceRegistry* a = pendingReferenceRegistryFor(0x1000);
    EXPECT_EQ(a, pendingReferenceRegistryFor(0x1000));
    EXPECT_NE(a, pendingReferenceRegistryFor(0x2000));
    DocumentConnections holder;
    a->addHolder(&holder);
    EXPECT_TRUE(a->hasPendingReferences());
    removePendingReferenceRegistry(0x1000);
    removePendingReferenceRegistry(0x1000); // nothing for a key without one
    PendingReferenceRegistry* fresh = pendingReferenceRegistryFor(0x1000);
    EXPECT_FALSE(fresh->hasPendingReferences());
    EXPECT_EQ(fresh->changeCount(), 0);
    removePendingReferenceRegistry(0x1000);
    removePendingReferenceRegistry(0x2000);
}

TEST(PendingReferences, EveryRegistrationRequestCounts) {
    PendingReferenceRegistry registry;
    DocumentConnections a, b;
    EXPECT_FALSE(registry.hasPendingReferences());
    registry.addHolder(&a);
    registry.addHolder(&a);
    EXPECT_EQ(registry.changeCount(), 2);
    registry.removeHolder(&b);
    EXPECT_EQ(registry.changeCount(), 3);
    EXPECT_TRUE(registry.hasPendingReferences());
    registry.removeHolder(&a);
    EXPECT_FALSE(registry.hasPendingReferences());
    EXPECT_EQ(registry.changeCount(), 4);
}

TEST(PendingReferences, ListsRegisterWhileTheyHoldUnresolvedConnections) {
    PendingReferenceRegistry registry;
    {
        DocumentConnections list(&registry);
        list.addConnection(String("Bus 1"), 0x100, true, nullptr);
        EXPECT_FALSE(registry.hasPendingReferences());
        list.addConnection(String("Bus 2"), 0x200, false, [](IObjectDoc*) { return true; });
        EXPECT_TRUE(registry.hasPendingReferences());
    }
    EXPECT_FALSE(registry.hasPendingReferences()); // a list leaving unregisters
}

TEST(PendingReferences, CollectGivesOneRowPerDistinctReference) {
    PendingReferenceRegistry registry;
    DocumentConnections first(&registry), second(&registry);
    first.addConnection(String("Reverb"), 0x201, false, nullptr);
    first.addConnection(String("Delay"), 0x200, false, nullptr);
    first.addConnection(String("Resolved"), 0x100, true, nullptr);
    second.addConnection(String("Reverb"), 0x2FF, false, nullptr); // same identity: low bits differ only
    second.addConnection(String("Chorus"), 0x100, false, nullptr);

    PendingReferenceSet set;
    set.insert(PendingReference(String("Delay"), 0x200));
    EXPECT_EQ(registry.collect(set), 3);
    std::vector<std::string> rows;
    for (const PendingReference& r : set)
        rows.push_back(std::to_string(r.id) + " " + text8Of(r.name));
    EXPECT_EQ(rows, (std::vector<std::string>{"256 Chorus", "512 Delay", "512 Reverb"}));
}

TEST(PendingReferences, RelinkWalksOnWhenAHolderLeaves) {
    PendingReferenceRegistry registry;
    auto* target = new ObjectDoc; // a document without an undo context
    int relinked = 0;
    auto relinkTo = [&](IObjectDoc* to) {
        EXPECT_EQ(to, static_cast<IObjectDoc*>(target));
        ++relinked;
        return true;
    };
    std::vector<std::unique_ptr<DocumentConnections>> lists;
    for (int i = 0; i < 3; ++i) {
        lists.push_back(std::make_unique<DocumentConnections>(&registry));
        lists.back()->addConnection(String("Bus"), 0x300, false, relinkTo);
    }
    lists[1]->addConnection(String("Other"), 0x300, false, relinkTo);
    EXPECT_EQ(registry.relink(PendingReference(String("Bus"), 0x300), target), 0);
    EXPECT_EQ(relinked, 3);
    // Two lists resolved their last pending connection and left during the walk.
    PendingReferenceSet set;
    EXPECT_EQ(registry.collect(set), 1);
    EXPECT_EQ(text8Of(set.begin()->name), "Other");
    EXPECT_TRUE(registry.hasPendingReferences());
    target->release();
}

TEST(PendingReferences, AFailedRelinkKeepsTheConnectionPending) {
    PendingReferenceRegistry registry;
    DocumentConnections list(&registry);
    list.addConnection(String("Bus"), 0x400, false, [](IObjectDoc*) { return false; });
    EXPECT_FALSE(list.relink(String("Bus"), 0x400, nullptr));
    String name;
    Korvane::int32 id = 0;
    EXPECT_TRUE(list.pendingEntry(0, name, id));
    EXPECT_EQ(id, 0x400);
    EXPECT_FALSE(list.pendingEntry(1, name, id));
    EXPECT_TRUE(registry.hasPendingReferences());
}
