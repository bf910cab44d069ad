#include "ombrix4/documents/tests/testdocs.h"

#include <gtest/gtest.h>

using namespace Ombrix;
using namespace Ombrix::DocTest;

namespace {
struct Tree {
    // Instance with one slot; bank program P with MIDI module D1, sub-layer L with zone Z and module D2,
    // and a second program with a module that has the same identifier as D2.
    Tree() : instance(new TestInstance) {
        program = static_cast<TestLayer*>(buildTree("P(D L(D Z))"));
        other = static_cast<TestLayer*>(buildTree("P(D)"));
        instance->bank->programs.insert(instance->bank, -1, program);
        instance->bank->programs.insert(instance->bank, -1, other);
        sub = static_cast<TestLayer*>(program->getLayer(0));
        zone = sub->getZone(0);
        outerModule = program->midiModules.at(0);
        innerModule = sub->midiModules.at(0);
        otherModule = other->midiModules.at(0);
        otherModule->setUID(innerModule->getUID());
    }
    ~Tree() {
        program->release();
        other->release();
        instance->release();
    }
    TestInstance* instance;
    TestLayer* program;
    TestLayer* other;
    TestLayer* sub;
    ObjectDoc* zone;
    ObjectDoc* outerModule;
    ObjectDoc* innerModule;
    ObjectDoc* otherModule;
};
} // namespace

TEST(ObjectContext, ResolvesFromTheOwnLayerOutwardThenTheInstance) {
    Tree tree;
    auto* instanceOnly = new ObjectDoc;
    tree.instance->midiModules.insert(tree.instance, -1, instanceOnly);
    auto* context = new ObjectContext;
    IObjectDoc* got[3] = {};
    context->beforeLoad(tree.instance, 0x20000001);
    EXPECT_EQ(context->getVersion(), 0x20000001);
    EXPECT_TRUE(context->contains(tree.zone));
    int32 slot = 0;
    for (ObjectDoc* wanted : {tree.innerModule, tree.outerModule, instanceOnly}) {
        IObjectDoc** into = &got[slot++];
        context->addResolveRequest(
            tree.zone, wanted->getUID(),
            [into](IObjectDoc*, IObjectDoc* resolved, int32) {
                *into = resolved;
                return true;
            },
            false);
    }
    // The instance's own module is outside every layer: only the search of the whole instance finds it.
    EXPECT_TRUE(context->afterLoad(tree.instance, true));
    EXPECT_EQ(got[0], static_cast<IObjectDoc*>(tree.innerModule));
    EXPECT_EQ(got[1], static_cast<IObjectDoc*>(tree.outerModule));
    EXPECT_EQ(got[2], static_cast<IObjectDoc*>(instanceOnly));
    EXPECT_EQ(context->getVersion(), ObjectContext::kCurrentVersion);
    EXPECT_EQ(context->getPendingResolveCount(), 0);
    EXPECT_FALSE(context->contains(tree.zone));
    instanceOnly->release();
    context->release();
}

TEST(ObjectContext, UnresolvedAndOptionalRequests) {
    Tree tree;
    auto* context = new ObjectContext;
    const Korvane::FUID missing(1, 2, 3, 4);
    struct Case {
        bool allowUnresolved;
        bool resolve;
        bool result;
        int32 calls;
    } cases[] = {{false, true, false, 0}, {true, true, true, 1}, {false, false, true, 0}};
    for (const Case& c : cases) {
        int32 calls = 0;
        context->beforeLoad(tree.instance, 0x20000002);
        context->addResolveRequest(
            tree.zone, missing,
            [&calls](IObjectDoc*, IObjectDoc* resolved, int32) {
                ++calls;
                return resolved == nullptr;
            },
            c.allowUnresolved);
        EXPECT_EQ(context->afterLoad(tree.instance, c.resolve), c.result);
        EXPECT_EQ(calls, c.calls);
        EXPECT_EQ(context->getVersion(), ObjectContext::kCurrentVersion);
        EXPECT_EQ(context->getPendingResolveCount(), 0);
    }
    context->release();
}

TEST(ObjectContext, CloneMapRedirectsReferencesToCopies) {
    auto* context = new ObjectContext;
    auto* source = new ObjectDoc;
    auto* copy = new ObjectDoc;
    IObjectDoc* got = nullptr;
    context->beforeClone(source);
    context->registerUID(source, copy);
    context->addResolveRequest(
        copy, source->getUID(),
        [&got](IObjectDoc*, IObjectDoc* resolved, int32) {
            got = resolved;
            return true;
        },
        false);
    EXPECT_TRUE(context->afterClone(source, copy));
    EXPECT_EQ(got, static_cast<IObjectDoc*>(copy));
    EXPECT_FALSE(context->hasUIDMap());
    // A request whose identifier was never registered fails and is not called back.
    bool called = false;
    context->beforeClone(source);
    context->addResolveRequest(
        copy, Korvane::FUID(9, 9, 9, 9), [&called](IObjectDoc*, IObjectDoc*, int32) { return called = true; }, true);
    // A second beforeClone drops the unfinished first one.
    context->beforeClone(source);
    EXPECT_EQ(context->getPendingResolveCount(), 0);
    context->addResolveRequest(
        copy, Korvane::FUID(9, 9, 9, 9), [&called](IObjectDoc*, IObjectDoc*, int32) { return called = true; }, true);
    EXPECT_FALSE(context->afterClone(source, copy));
    EXPECT_FALSE(called);
    source->release();
    copy->release();
    context->release();
}

TEST(ObjectContext, ProgressRecordIsOwnedAndReplaced) {
    auto* context = new ObjectContext;
    LoadProgressInfo* first = context->getLoadProgressInfo();
    ASSERT_NE(first, nullptr);
    first->addRef();
    EXPECT_EQ(first->getOwner(), context);
    auto* second = new LoadProgressInfo;
    context->setLoadProgressInfo(second);
    EXPECT_EQ(first->getOwner(), nullptr);
    EXPECT_EQ(second->getOwner(), context);
    context->release();
    EXPECT_EQ(second->getOwner(), nullptr);
    second->release();
    first->release();
}

TEST(ObjectContext, UndoContextNeedsADocumentContext) {
    auto* context = new ObjectContext;
    EXPECT_EQ(getUndoContext(nullptr), nullptr);
    EXPECT_EQ(getUndoContext(context), nullptr);
    auto* documentContext = new TestDocumentContext;
    context->setDocumentContext(documentContext);
    EXPECT_EQ(getUndoContext(context), documentContext->processor);
    context->release();
    documentContext->release();
}
