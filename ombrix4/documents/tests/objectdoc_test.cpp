#include "base/core/attributes/fattributes.h"
#include "ombrix4/documents/documentsearch.h"
#include "ombrix4/documents/tests/testdocs.h"

#include <gtest/gtest.h>

using namespace Ombrix;
using namespace Ombrix::DocTest;

namespace {
template <class T> struct Owned {
    explicit Owned(T* p) : doc(p) {}
    ~Owned() { doc->release(); }
    T* operator->() const { return doc; }
    T* get() const { return doc; }
    T* doc;
};
} // namespace

TEST(ObjectDoc, QueriesAnswerTheInterfacePartAndTheObject) {
    Owned<TestZone> zone(new TestZone);
    IObjectDoc* part = queryIObjectDoc(static_cast<IObjectDoc*>(zone.get()));
    EXPECT_EQ(part, static_cast<IObjectDoc*>(zone.get()));
    EXPECT_EQ(queryObjectDocInterface(part), static_cast<ObjectDoc*>(zone.get()));
    EXPECT_EQ(queryObjectDocInterface(nullptr), nullptr);
    Owned<ObjectContext> context(new ObjectContext);
    EXPECT_EQ(queryObjectDocInterface(static_cast<IObjectContext*>(context.get())), nullptr);
}

TEST(ObjectDoc, StoreAndRestoreKeepIdentityNameAndAttributes) {
    Owned<ObjectDoc> doc(new ObjectDoc);
    doc->setName(u"Piano \u00e9");
    doc->setAttribute("b", u"two");
    doc->setAttribute("a", u"one");
    Korvane::FAttributes attrs;
    ASSERT_TRUE(doc->storeAttributes(attrs));
    EXPECT_EQ(fuidToText(doc->getUID()).size(), 35u);
    EXPECT_STREQ(attrs.getString8("uid"), fuidToText(doc->getUID()).c_str());

    Owned<ObjectDoc> restored(new ObjectDoc);
    restored->_setAttribute("stale", u"x");
    ASSERT_TRUE(restored->restoreAttributes(attrs));
    EXPECT_TRUE(restored->getUID() == doc->getUID());
    EXPECT_TRUE(restored->equals(doc.get()));
    EXPECT_EQ(restored->getAttribute("stale"), nullptr);

    // Without attributes only "uid" and "name" are written, and restoring erases attributes.
    Owned<ObjectDoc> plain(new ObjectDoc);
    Korvane::FAttributes plainAttrs;
    plain->storeAttributes(plainAttrs);
    EXPECT_EQ(plainAttrs.countAttributes(), 2);
    restored->restoreAttributes(plainAttrs);
    EXPECT_EQ(restored->getAttributeCount(), 0);
}

TEST(ObjectDoc, IdentifierTextIsReadWithOrWithoutDashes) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {{"0123abcd-4567ef01-89abcdef-00000001", true},  {"0123ABCD4567EF0189ABCDEF00000001", true},
                 {"0123abcd-4567ef01-89abcdef-0000001", false},  {"0123abcd-4567ef01-89abcdef-000000012", false},
                 {"0123abcd-4567ef01-89abcdeg-00000001", false}, {"", false}};
    for (const Case& c : cases) {
        Korvane::FUID uid(1, 2, 3, 4);
        EXPECT_EQ(fuidFromText(c.text, uid), c.ok) << c.text;
        if (c.ok)
            EXPECT_EQ(uid.getWord1(), 0x0123abcdu);
        else
            EXPECT_EQ(uid.getWord1(), 1u);
    }
}

TEST(ObjectDoc, CloneCopiesNameAndAttributesButNotIdentity) {
    Owned<ObjectDoc> doc(new ObjectDoc);
    doc->setName(u"A");
    doc->setAttribute("k", u"v");
    Owned<IObjectDoc> copy(doc->clone(nullptr));
    EXPECT_TRUE(copy->equals(doc.get()));
    EXPECT_FALSE(copy->getUID() == doc->getUID());
    Owned<ObjectDoc> into(new ObjectDoc);
    const Korvane::FUID before = into->getUID();
    EXPECT_EQ(doc->clone(into.get()), into.get());
    EXPECT_TRUE(into->getUID() == before);
    EXPECT_TRUE(into->equals(doc.get()));
    into->setAttribute("k", u"V");
    EXPECT_FALSE(into->equals(doc.get()));
}

TEST(ObjectDoc, MutatorsWithoutProcessorChangeDirectlyAndNotify) {
    Owned<ObjectDoc> doc(new ObjectDoc);
    EventLog log;
    doc->addObserver(&log);
    EXPECT_TRUE(doc->setName(u"x"));
    EXPECT_TRUE(doc->setName(u"x")); // no change: no event
    EXPECT_TRUE(doc->setAttribute("a", u"1"));
    EXPECT_TRUE(doc->setAttribute("a", u"1"));
    EXPECT_FALSE(doc->removeAttribute("missing"));
    EXPECT_TRUE(doc->setAttribute("b", u"2"));
    EXPECT_TRUE(doc->removeAttributes());
    EXPECT_EQ(log.count(6), 1);
    EXPECT_EQ(log.count(9), 4);
    EXPECT_EQ(doc->getAttributeCount(), 0);
    doc->removeObserver(&log);
}

TEST(ObjectDoc, ContextIsInheritedAndChangesAreWalked) {
    Owned<ObjectDoc> root(buildTree("L(Z L(Z Z))"));
    auto* layer = static_cast<TestLayer*>(root.get());
    auto* sub = static_cast<TestLayer*>(layer->getLayer(0));
    ObjectDoc* deep = sub->getZone(1);
    Owned<ObjectContext> context(new ObjectContext);
    EXPECT_TRUE(root->setContext(context.get()));
    EXPECT_EQ(deep->getContext(true), context.get());
    EXPECT_EQ(deep->getContext(false), nullptr);
    EXPECT_EQ(sub->contextChanges, 1);
    // A sub-layer that refuses its new context makes setContext fail; the context stays set.
    sub->refuseContext = true;
    Owned<ObjectContext> other(new ObjectContext);
    EXPECT_FALSE(root->setContext(other.get()));
    EXPECT_EQ(deep->getContext(true), other.get());
    sub->refuseContext = false;
    // Detaching a child tells it about its (now null) context.
    Owned<ObjectDoc> keep(sub);
    sub->addRef();
    layer->_removeSubLayer(0);
    EXPECT_EQ(deep->getContext(true), nullptr);
    EXPECT_EQ(sub->contextChanges, 3);
    root->setContext(nullptr);
}

TEST(ObjectDoc, MovingALayerTellsItsSubtreeAndMovesTheObserver) {
    Owned<ObjectDoc> a(buildTree("L"));
    Owned<ObjectDoc> b(buildTree("L"));
    Owned<ObjectDoc> moved(buildTree("L(Z Z)"));
    auto* layer = static_cast<TestLayer*>(moved.get());
    EventLog layerLog, zone0Log, zone1Log;
    layer->addObserver(&layerLog);
    layer->getZone(0)->addObserver(&zone0Log);
    layer->getZone(1)->addObserver(&zone1Log);
    auto* parentA = static_cast<TestLayer*>(a.get());
    auto* parentB = static_cast<TestLayer*>(b.get());
    parentA->_insertSubLayer(0, layer);
    EXPECT_EQ(layerLog.count(2), 2);
    EXPECT_EQ(zone0Log.count(2), 1);
    EXPECT_EQ(zone1Log.count(2), 1);
    EXPECT_EQ(layer->observerCountOf(parentA), 1);
    // Same parent again: nothing.
    EXPECT_TRUE(layer->setParent(parentA));
    EXPECT_EQ(layerLog.count(2), 2);
    EXPECT_EQ(layer->observerCountOf(parentA), 1);
    layer->setParent(parentB);
    EXPECT_EQ(layer->observerCountOf(parentA), 0);
    EXPECT_EQ(layer->observerCountOf(parentB), 1);
    EXPECT_EQ(layer->getRoot(), static_cast<IObjectDoc*>(parentB));
    layer->setParent(parentA);
    layer->removeObserver(&layerLog);
    layer->getZone(0)->removeObserver(&zone0Log);
    layer->getZone(1)->removeObserver(&zone1Log);
}

TEST(ObjectDoc, RenewUIDsAndFindByUID) {
    Owned<ObjectDoc> root(buildTree("L(Z L(Z) B(E) D)"));
    auto* layer = static_cast<TestLayer*>(root.get());
    ObjectDoc* zone = layer->getZone(0);
    const Korvane::FUID rootUid = root->getUID();
    const Korvane::FUID zoneUid = zone->getUID();
    EXPECT_EQ(findDocumentByUID(zoneUid, root.get()), static_cast<IObjectDoc*>(zone));
    renewUIDs(root.get(), false);
    EXPECT_FALSE(root->getUID() == rootUid);
    EXPECT_TRUE(zone->getUID() == zoneUid);
    renewUIDs(root.get(), true);
    EXPECT_FALSE(zone->getUID() == zoneUid);
    EXPECT_EQ(findDocumentByUID(zoneUid, root.get()), nullptr);
    EXPECT_EQ(findDocumentByUID(zone->getUID(), root.get()), static_cast<IObjectDoc*>(zone));
}

TEST(ObjectDoc, LastReleaseRemovesChildrenAndTellsObservers) {
    ObjectDoc* root = buildTree("L(Z)");
    auto* layer = static_cast<TestLayer*>(root);
    ObjectDoc* zone = layer->getZone(0);
    zone->addRef();
    EventLog log;
    root->addObserver(&log);
    root->release();
    EXPECT_EQ(log.count(22), 1);
    EXPECT_EQ(zone->getParent(), nullptr);
    zone->release();
}

TEST(ObjectDoc, AssignReferenceSwapsHeldReferences) {
    auto* first = new DocTest::TestLayer;
    auto* second = new DocTest::TestLayer;
    DocTest::TestLayer* held = nullptr;
    assignReference(held, first);
    EXPECT_EQ(held, first);
    EXPECT_EQ(first->addRef(), 3u); // the creator's, the held one and this one
    first->release();
    // Assigning the held object again keeps it alive with one held reference.
    first->release(); // the creator's
    assignReference(held, first);
    EXPECT_EQ(held, first);
    EXPECT_EQ(first->addRef(), 2u);
    first->release();
    assignReference(held, second);
    EXPECT_EQ(held, second); // first was released by the swap (ASan reports a leak otherwise)
    EXPECT_EQ(second->addRef(), 3u);
    second->release();
    assignReference(held, static_cast<DocTest::TestLayer*>(nullptr));
    EXPECT_EQ(held, nullptr);
    EXPECT_EQ(second->release(), 0u);
}
