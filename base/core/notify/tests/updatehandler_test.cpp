#include "base/core/notify/updatehandler.h"

#include "base/core/object/iptr.h"
#include "base/core/object/singleton.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace Korvane {
namespace {

// One delivery as a dependent saw it.
struct Call {
    std::string who;
    FUnknown* changed;
    int32 message;
    bool operator==(const Call&) const = default;
};

std::vector<Call> calls;

// An observed object that records its updateDone calls.
class Observed : public FObject {
public:
    KR_DECLARE_CLASS(Observed, FObject)
    void updateDone(int32 message) override { done.push_back(message); }
    FUnknown* identity() { return static_cast<FUnknown*>(static_cast<FObject*>(this)); }
    std::vector<int32> done;
};

// A dependent that logs each update and may act from inside it.
class Recorder : public FObject {
public:
    KR_DECLARE_CLASS(Recorder, FObject)
    explicit Recorder(std::string name) : name(std::move(name)) {}
    void update(FUnknown* changed, int32 message) override {
        calls.push_back({name, changed, message});
        if (action) action(changed, message);
    }
    std::string name;
    std::function<void(FUnknown*, int32)> action;
};

// Another interface part, to observe one object through two different pointers.
class ISecond : public FUnknown {
public:
    static constexpr FUID iid{0x6A1F0C21, 0x5B3E4D7A, 0x9C2B1E4F, 0x30D5A817};
    virtual void nothing() = 0;

protected:
    ~ISecond() = default;
};

class TwoFaced : public Observed, public ISecond {
public:
    KR_DECLARE_CLASS(TwoFaced, Observed)
    tresult queryInterface(const TUID interfaceId, void** obj) override {
        KR_QUERY_INTERFACE(interfaceId, obj, ISecond)
        return Observed::queryInterface(interfaceId, obj);
    }
    KR_DELEGATE_REFCOUNT(Observed)
    void nothing() override {}
};

// An object without an identity: it answers no query.
class Faceless : public FUnknown {
public:
    tresult queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
};

class NotifyTest : public ::testing::Test {
protected:
    void SetUp() override { calls.clear(); }
    void TearDown() override {
        handler->release();
        EXPECT_EQ(FObject::getUpdateHandler(), nullptr);
    }

    // The first handler made installs itself as the process-wide one.
    UpdateHandler* handler = new UpdateHandler;
    Observed o, p;
    Recorder a{"a"}, b{"b"}, c{"c"};
};

TEST_F(NotifyTest, InstallsItselfAndAnswersItsInterfaces) {
    EXPECT_EQ(FObject::getUpdateHandler(), static_cast<IUpdateHandler*>(handler));
    EXPECT_STREQ(handler->className(), "UpdateHandler");
    EXPECT_TRUE(handler->isA("UpdateHandler"));
    EXPECT_FALSE(handler->isA("FObject"));
    EXPECT_TRUE(handler->isTypeOf("FObject", true));

    IPtr<IUpdateManager> manager;
    manager.queryFrom(static_cast<IUpdateHandler*>(handler));
    ASSERT_EQ(manager.get(), static_cast<IUpdateManager*>(handler));
    IPtr<IUpdateHandler> back;
    back.queryFrom(manager.get());
    EXPECT_EQ(back.get(), static_cast<IUpdateHandler*>(handler));
    EXPECT_EQ(handler->addRef(), 4u); // one reference per IPtr, counted on the one object
    handler->release();

    // A second handler leaves the installed one in place.
    auto* second = new UpdateHandler;
    EXPECT_EQ(FObject::getUpdateHandler(), static_cast<IUpdateHandler*>(handler));
    second->release();
    EXPECT_EQ(FObject::getUpdateHandler(), static_cast<IUpdateHandler*>(handler));
}

TEST_F(NotifyTest, ImmediateDeliveryInAddedOrderWithDuplicates) {
    ASSERT_EQ(handler->addDependent(&o, &a), kResultOk);
    ASSERT_EQ(handler->addDependent(&o, &b), kResultOk);
    ASSERT_EQ(handler->addDependent(&o, &a), kResultOk); // twice: told twice
    ASSERT_EQ(handler->addDependent(&p, &c), kResultOk);

    EXPECT_EQ(handler->triggerUpdates(&o, 5), kResultOk);
    EXPECT_EQ(calls, (std::vector<Call>{{"a", o.identity(), 5}, {"b", o.identity(), 5}, {"a", o.identity(), 5}}));
    EXPECT_EQ(o.done, (std::vector<int32>{5}));
    EXPECT_TRUE(p.done.empty());

    // One removal of the pair takes both records.
    calls.clear();
    EXPECT_EQ(handler->removeDependent(&o, &a), kResultOk);
    EXPECT_EQ(handler->triggerUpdates(&o, 6), kResultOk);
    EXPECT_EQ(calls, (std::vector<Call>{{"b", o.identity(), 6}}));

    // Message 2 is delivered, but updateDone is not called for it; nor with suppressUpdateDone.
    calls.clear();
    o.done.clear();
    EXPECT_EQ(handler->triggerUpdates(&o, 2), kResultOk);
    EXPECT_EQ(handler->triggerUpdates(&o, 7, true), kResultOk);
    EXPECT_EQ(calls, (std::vector<Call>{{"b", o.identity(), 2}, {"b", o.identity(), 7}}));
    EXPECT_TRUE(o.done.empty());
}

TEST_F(NotifyTest, ObjectIsKnownByItsIdentity) {
    TwoFaced twoFaced;
    FUnknown* second = static_cast<ISecond*>(&twoFaced);
    ASSERT_NE(second, twoFaced.identity());
    ASSERT_EQ(handler->addDependent(second, &a), kResultOk);

    EXPECT_EQ(handler->triggerUpdates(static_cast<FObject*>(&twoFaced), 3), kResultOk);
    EXPECT_EQ(calls, (std::vector<Call>{{"a", twoFaced.identity(), 3}}));
    EXPECT_EQ(twoFaced.done, (std::vector<int32>{3}));
    EXPECT_EQ(handler->removeDependent(second, &a), kResultOk);
    EXPECT_EQ(handler->triggerUpdates(static_cast<FObject*>(&twoFaced), 3), kResultFalse);
}

TEST_F(NotifyTest, RefusesNullsAndObjectsWithoutIdentity) {
    Faceless faceless;
    handler->addDependent(&o, &a);

    EXPECT_EQ(handler->addDependent(nullptr, &a), kResultFalse);
    EXPECT_EQ(handler->addDependent(&p, nullptr), kResultFalse);
    EXPECT_EQ(handler->addDependent(&faceless, &a), kResultFalse);
    EXPECT_EQ(handler->removeDependent(nullptr, nullptr), kResultFalse);
    EXPECT_EQ(handler->triggerUpdates(nullptr, 1), kResultFalse);
    EXPECT_EQ(handler->triggerUpdates(&faceless, 1), kResultFalse);
    EXPECT_EQ(handler->deferUpdates(nullptr, 1), kResultFalse);
    EXPECT_EQ(handler->deferUpdates(&faceless, 1), kResultFalse);
    EXPECT_EQ(handler->cancelUpdates(nullptr), kResultFalse);
    EXPECT_EQ(handler->triggerDeferedUpdates(&faceless), kResultOk);
    // An object without identity does not turn into "every object".
    EXPECT_EQ(handler->removeDependent(&faceless, &a), kResultFalse);

    EXPECT_EQ(handler->triggerUpdates(&o, 1), kResultOk);
    EXPECT_EQ(calls, (std::vector<Call>{{"a", o.identity(), 1}}));

    // Without dependents: 1, and updateDone is still called (except for message 2).
    EXPECT_EQ(handler->triggerUpdates(&p, 4), kResultFalse);
    EXPECT_EQ(handler->triggerUpdates(&p, 2), kResultFalse);
    EXPECT_EQ(p.done, (std::vector<int32>{4}));
}

TEST_F(NotifyTest, DeferredDeliveryKeepsOrderAndDropsRepeats) {
    handler->addDependent(&o, &a);
    handler->addDependent(&p, &b);

    EXPECT_EQ(handler->deferUpdates(&o, 1), kResultOk);
    EXPECT_EQ(handler->deferUpdates(&p, 7), kResultOk);
    EXPECT_EQ(handler->deferUpdates(&o, 1), kResultOk); // already queued
    EXPECT_EQ(handler->deferUpdates(&o, 3), kResultOk);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(o.done.empty());

    EXPECT_EQ(handler->triggerDeferedUpdates(nullptr), kResultOk);
    EXPECT_EQ(calls, (std::vector<Call>{{"a", o.identity(), 1}, {"b", p.identity(), 7}, {"a", o.identity(), 3}}));
    EXPECT_EQ(o.done, (std::vector<int32>{1, 3}));
    EXPECT_EQ(p.done, (std::vector<int32>{7}));

    // The queue is empty now; a pass over it does nothing.
    calls.clear();
    EXPECT_EQ(handler->triggerDeferedUpdates(nullptr), kResultOk);
    EXPECT_TRUE(calls.empty());
}

TEST_F(NotifyTest, DeferredPassForOneObject) {
    handler->addDependent(&o, &a);
    handler->addDependent(&p, &b);
    handler->deferUpdates(&o, 1);
    handler->deferUpdates(&p, 2);
    handler->deferUpdates(&o, 3);

    EXPECT_EQ(handler->triggerDeferedUpdates(&o), kResultOk);
    EXPECT_EQ(calls, (std::vector<Call>{{"a", o.identity(), 1}, {"a", o.identity(), 3}}));
    calls.clear();
    handler->triggerDeferedUpdates(nullptr);
    EXPECT_EQ(calls, (std::vector<Call>{{"b", p.identity(), 2}}));
}

TEST_F(NotifyTest, DeferringForAnUnwatchedObjectIsDoneAtOnce) {
    EXPECT_EQ(handler->deferUpdates(&o, 4), kResultOk);
    EXPECT_EQ(handler->deferUpdates(&o, 2), kResultOk);
    EXPECT_EQ(o.done, (std::vector<int32>{4}));

    // Nothing was queued.
    handler->addDependent(&o, &a);
    handler->triggerDeferedUpdates(nullptr);
    EXPECT_TRUE(calls.empty());
}

TEST_F(NotifyTest, RemovingTheLastDependentDropsQueuedChanges) {
    struct Case {
        const char* what;
        std::function<void(UpdateHandler*, Observed&, Recorder&, Recorder&)> remove;
        bool keepsQueue;
    };
    const Case cases[] = {
        {"the last pair",
         [](UpdateHandler* h, Observed& obj, Recorder& d1, Recorder& d2) {
             h->removeDependent(&obj, &d1);
             h->removeDependent(&obj, &d2);
         },
         false},
        {"all of the object's",
         [](UpdateHandler* h, Observed& obj, Recorder&, Recorder&) { h->removeDependent(&obj, nullptr); }, false},
        {"a pair the object does not have",
         [](UpdateHandler* h, Observed& obj, Recorder&, Recorder&) {
             Recorder stranger("stranger");
             h->removeDependent(&obj, &stranger);
         },
         true},
        {"one of two", [](UpdateHandler* h, Observed& obj, Recorder& d1, Recorder&) { h->removeDependent(&obj, &d1); },
         true},
        {"from all objects",
         [](UpdateHandler* h, Observed&, Recorder& d1, Recorder& d2) {
             h->removeDependent(nullptr, &d1);
             h->removeDependent(nullptr, &d2);
         },
         true},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        Observed obj;
        handler->addDependent(&obj, &a);
        handler->addDependent(&obj, &b);
        handler->deferUpdates(&obj, 1);
        testCase.remove(handler, obj, a, b);

        // A dependent added afterwards sees the queued change only if it was kept.
        handler->addDependent(&obj, &c);
        calls.clear();
        handler->triggerDeferedUpdates(nullptr);
        if (testCase.keepsQueue)
            EXPECT_EQ(calls.back(), (Call{"c", obj.identity(), 1}));
        else
            EXPECT_TRUE(calls.empty());
        handler->removeDependent(&obj, nullptr);
    }

    // An explicit cancel drops every message of the object.
    handler->addDependent(&o, &a);
    handler->deferUpdates(&o, 1);
    handler->deferUpdates(&o, 2);
    handler->deferUpdates(&p, 3); // unwatched: done at once, not queued
    EXPECT_EQ(handler->cancelUpdates(&o), kResultOk);
    calls.clear();
    handler->triggerDeferedUpdates(nullptr);
    EXPECT_TRUE(calls.empty());
}

TEST_F(NotifyTest, DependentRemovedDuringDeliveryIsNotCalled) {
    struct Case {
        const char* what;
        FUnknown* object; // whose dependents a removes b from
    };
    Observed other;
    const Case cases[] = {{"same object", &o}, {"all objects", nullptr}};
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        calls.clear();
        handler->addDependent(&o, &a);
        handler->addDependent(&o, &b);
        handler->addDependent(&o, &c);
        handler->addDependent(&other, &b);
        a.action = [&](FUnknown*, int32) { handler->removeDependent(testCase.object, &b); };

        EXPECT_EQ(handler->triggerUpdates(&o, 1), kResultOk);
        EXPECT_EQ(calls, (std::vector<Call>{{"a", o.identity(), 1}, {"c", o.identity(), 1}}));
        a.action = nullptr;
        calls.clear();
        handler->triggerUpdates(&o, 2);
        EXPECT_EQ(calls, (std::vector<Call>{{"a", o.identity(), 2}, {"c", o.identity(), 2}}));

        handler->removeDependent(&o, nullptr);
        handler->removeDependent(&other, nullptr);
    }

    // A dependent that removes itself is not called again; one already called is unaffected.
    calls.clear();
    handler->addDependent(&o, &a);
    handler->addDependent(&o, &b);
    b.action = [&](FUnknown* changed, int32) { handler->removeDependent(changed, &b); };
    handler->triggerUpdates(&o, 1);
    handler->triggerUpdates(&o, 2);
    EXPECT_EQ(calls, (std::vector<Call>{{"a", o.identity(), 1}, {"b", o.identity(), 1}, {"a", o.identity(), 2}}));
}

TEST_F(NotifyTest, ChangesDeferredDuringAPassAreDeliveredByIt) {
    handler->addDependent(&o, &a);
    handler->addDependent(&p, &b);
    a.action = [&](FUnknown*, int32 message) {
        if (message == 1) handler->deferUpdates(&p, 2);
    };
    handler->deferUpdates(&o, 1);
    handler->triggerDeferedUpdates(nullptr);
    EXPECT_EQ(calls, (std::vector<Call>{{"a", o.identity(), 1}, {"b", p.identity(), 2}}));
}

TEST_F(NotifyTest, PassDuringADeliveryOfTheSameObjectPostponesItsChanges) {
    struct Case {
        const char* what;
        bool passForAll;
    };
    for (const Case testCase : {Case{"pass for the object", false}, Case{"pass for all", true}}) {
        SCOPED_TRACE(testCase.what);
        calls.clear();
        handler->addDependent(&o, &a);
        handler->addDependent(&p, &b);
        handler->deferUpdates(&o, 8);
        a.action = [&](FUnknown*, int32 message) {
            if (message != 1) return;
            handler->deferUpdates(&o, 9);
            handler->deferUpdates(&p, 5);
            handler->triggerDeferedUpdates(testCase.passForAll ? nullptr : &o);
        };
        handler->triggerUpdates(&o, 1);
        std::vector<Call> expected{{"a", o.identity(), 1}};
        if (testCase.passForAll) expected.push_back({"b", p.identity(), 5});
        EXPECT_EQ(calls, expected);

        // The postponed changes went to the end of the queue, in their order.
        a.action = nullptr;
        calls.clear();
        handler->triggerDeferedUpdates(nullptr);
        if (testCase.passForAll)
            expected = {{"a", o.identity(), 8}, {"a", o.identity(), 9}};
        else
            expected = {{"b", p.identity(), 5}, {"a", o.identity(), 8}, {"a", o.identity(), 9}};
        EXPECT_EQ(calls, expected);
        handler->removeDependent(nullptr, &a);
        handler->removeDependent(nullptr, &b);
    }
}

TEST_F(NotifyTest, FObjectReportsThroughTheInstalledHandler) {
    ASSERT_EQ(FObject::getUpdateHandler(), static_cast<IUpdateHandler*>(handler));
    o.addDependent(&a);
    o.changed(5);
    o.deferUpdate(6);
    o.deferUpdate(6);
    EXPECT_EQ(calls, (std::vector<Call>{{"a", o.identity(), 5}}));
    handler->triggerDeferedUpdates(&o);
    EXPECT_EQ(calls, (std::vector<Call>{{"a", o.identity(), 5}, {"a", o.identity(), 6}}));
    EXPECT_EQ(o.done, (std::vector<int32>{5, 6}));
    o.removeDependent(&a);
    o.changed(7);
    EXPECT_EQ(calls.size(), 2u);
    EXPECT_EQ(o.done, (std::vector<int32>{5, 6, 7}));
}

TEST_F(NotifyTest, ManyDependentsAreAllToldInOrder) {
    // More than a delivery keeps on its stack; the last one removes the first ones mid-delivery.
    std::vector<std::unique_ptr<Recorder>> many;
    for (int i = 0; i < 100; ++i) {
        many.push_back(std::make_unique<Recorder>(std::to_string(i)));
        handler->addDependent(&o, many.back().get());
    }
    many[50]->action = [&](FUnknown*, int32) {
        for (int i = 51; i < 60; ++i)
            handler->removeDependent(&o, many[i].get());
    };
    EXPECT_EQ(handler->triggerUpdates(&o, 1), kResultOk);
    ASSERT_EQ(calls.size(), 91u);
    for (size_t i = 0; i < calls.size(); ++i)
        EXPECT_EQ(calls[i].who, std::to_string(i <= 50 ? i : i + 9));
    handler->removeDependent(&o, nullptr);
}

TEST_F(NotifyTest, DestroyedHandlerDropsItsQueueUntold) {
    handler->addDependent(&o, &a);
    handler->deferUpdates(&o, 1);
    handler->release();
    EXPECT_EQ(FObject::getUpdateHandler(), nullptr);
    EXPECT_TRUE(calls.empty());
    // Without a handler a change goes straight to updateDone.
    o.changed(3);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(o.done, (std::vector<int32>{3}));
    handler = new UpdateHandler; // for TearDown
}

// Runs in a fresh process: the shared instance lives until the singletons are released.
TEST(NotifyDeathTest, SharedInstanceIsMadeOnceAndReleasedAtShutdown) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool ok = UpdateHandler::instance(false) == nullptr;
            UpdateHandler* shared = UpdateHandler::instance(true);
            ok = ok && shared && UpdateHandler::instance(true) == shared && UpdateHandler::instance(false) == shared;
            ok = ok && FObject::getUpdateHandler() == static_cast<IUpdateHandler*>(shared);
            releaseSingletons();
            ok = ok && FObject::getUpdateHandler() == nullptr && UpdateHandler::instance(false) == nullptr;
            ok = ok && UpdateHandler::instance(true) == nullptr; // never made again after shutdown
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace Korvane
