#include "base/core/object/classfactory.h"
#include "base/core/object/fobject.h"
#include "base/core/object/iptr.h"
#include "base/core/object/iupdatehandler.h"
#include "base/core/object/singleton.h"
#include "base/core/object/tests/refcount.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

namespace Korvane {
namespace {

// Current count, read without changing it.
using TestSupport::refCountOf;

class ObjectTestTracked : public FObject {
public:
    KR_DECLARE_CLASS(ObjectTestTracked, FObject)
    explicit ObjectTestTracked(int* deletions = nullptr) : deletions(deletions) {}
    ~ObjectTestTracked() override {
        if (deletions) ++*deletions;
    }
    int* deletions;
};

class ObjectTestMiddle : public FObject {
public:
    KR_DECLARE_CLASS(ObjectTestMiddle, FObject)
};

class ObjectTestLeaf : public ObjectTestMiddle {
public:
    KR_DECLARE_CLASS(ObjectTestLeaf, ObjectTestMiddle)
};

TEST(ObjectFObject, NewObjectHasCountOneAndLastReleaseDeletesOnce) {
    int deletions = 0;
    auto* object = new ObjectTestTracked(&deletions);
    EXPECT_EQ(refCountOf(object), 1u);
    EXPECT_EQ(object->addRef(), 2u);
    EXPECT_EQ(object->release(), 1u);
    EXPECT_EQ(deletions, 0);
    EXPECT_EQ(object->release(), 0u);
    EXPECT_EQ(deletions, 1);
}

TEST(ObjectFObject, CopyStartsWithItsOwnCount) {
    int deletions = 0;
    auto* object = new ObjectTestTracked(&deletions);
    for (int i = 0; i < 4; ++i)
        object->addRef();
    ASSERT_EQ(refCountOf(object), 5u);
    auto* copy = new ObjectTestTracked(*object);
    EXPECT_EQ(refCountOf(copy), 1u);
    EXPECT_EQ(copy->release(), 0u);
    EXPECT_EQ(deletions, 1);
    EXPECT_EQ(refCountOf(object), 5u);
    for (int i = 0; i < 5; ++i)
        object->release();
    EXPECT_EQ(deletions, 2);
}

// References taken and dropped while the destructor runs must not delete the object a second time.
TEST(ObjectFObject, ReferencesTakenInsideTheDestructorDoNotDeleteAgain) {
    struct SelfTouching : ObjectTestTracked {
        using ObjectTestTracked::ObjectTestTracked;
        ~SelfTouching() override {
            addRef();
            release();
        }
    };
    int deletions = 0;
    auto* object = new SelfTouching(&deletions);
    EXPECT_EQ(object->release(), 0u);
    EXPECT_EQ(deletions, 1);
}

TEST(ObjectFObject, QueryAnswersTheRootIdentifiersWithTheObject) {
    ASSERT_TRUE(FObject::iid.isValid());
    IPtr<ObjectTestLeaf> object(new ObjectTestLeaf, false);
    const FUID* identifiers[] = {&FUnknown::iid, &IDependent::iid, &FObject::iid};
    uint32 expectedCount = 1;
    for (const FUID* id : identifiers) {
        void* answer = nullptr;
        EXPECT_EQ(object->queryInterface(id->toTUID(), &answer), kResultOk);
        EXPECT_EQ(answer, static_cast<void*>(static_cast<FObject*>(object.get())));
        EXPECT_EQ(refCountOf(object), ++expectedCount);
    }
    while (expectedCount-- > 1)
        object->release();
}

TEST(ObjectFObject, QueryRefusesOtherIdentifiers) {
    IPtr<ObjectTestLeaf> object(new ObjectTestLeaf, false);
    FUID generated;
    ASSERT_TRUE(generated.generate());
    const FUID others[] = {IUpdateHandler::iid, IUpdateManager::iid, generated, FUID()};
    for (const FUID& id : others) {
        int dummy = 0;
        void* answer = &dummy; // must be overwritten with null
        EXPECT_EQ(object->queryInterface(id.toTUID(), &answer), static_cast<tresult>(0x80004002));
        EXPECT_EQ(answer, nullptr);
        EXPECT_EQ(refCountOf(object), 1u);
    }
    EXPECT_EQ(object->queryInterface(FUnknown::iid.toTUID(), nullptr), kInvalidArgument);
    EXPECT_EQ(refCountOf(object), 1u);
}

TEST(ObjectFObject, ClassTestsWalkTheBaseClassesCaseSensitively) {
    struct Case {
        const char8* name;
        bool askBaseClass;
        bool expected;
    };
    const Case cases[] = {
        {"ObjectTestLeaf", false, true},
        {"ObjectTestLeaf", true, true},
        {"ObjectTestMiddle", false, false},
        {"ObjectTestMiddle", true, true},
        {"FObject", false, false},
        {"FObject", true, true},
        {"objecttestmiddle", true, false},
        {"OBJECTTESTLEAF", false, false},
        {"ObjectTestLea", true, false},
        {"ObjectTestTracked", true, false},
        {"", true, false},
        {nullptr, true, false},
        {nullptr, false, false},
    };
    IPtr<FObject> leaf(new ObjectTestLeaf, false);
    for (const Case& c : cases)
        EXPECT_EQ(leaf->isTypeOf(c.name, c.askBaseClass), c.expected)
            << (c.name ? c.name : "(null)") << ", " << c.askBaseClass;

    EXPECT_STREQ(leaf->className(), "ObjectTestLeaf");
    EXPECT_TRUE(leaf->isA("ObjectTestLeaf"));
    EXPECT_FALSE(leaf->isA("ObjectTestMiddle"));
    EXPECT_FALSE(leaf->isA(nullptr));

    IPtr<FObject> plain(new FObject, false);
    EXPECT_STREQ(plain->className(), "FObject");
    EXPECT_TRUE(plain->isTypeOf("FObject", true));
    EXPECT_FALSE(plain->isTypeOf("ObjectTestLeaf", true));
    EXPECT_FALSE(plain->isTypeOf(nullptr, true));
}

class ObjectTestNotified : public FObject {
public:
    KR_DECLARE_CLASS(ObjectTestNotified, FObject)
    void updateDone(int32 message) override { done.push_back(message); }
    std::vector<int32> done;
};

TEST(ObjectFObject, ChangesWithoutUpdateHandlerGoStraightToUpdateDone) {
    ASSERT_EQ(FObject::getUpdateHandler(), nullptr);
    IPtr<ObjectTestNotified> object(new ObjectTestNotified, false);
    object->changed(5);
    EXPECT_THAT(object->done, testing::ElementsAre(5));
    object->deferUpdate(7);
    EXPECT_THAT(object->done, testing::ElementsAre(5, 7));
    object->addDependent(object.get()); // nowhere to record it: nothing happens
    object->removeDependent(object.get());
    EXPECT_EQ(refCountOf(object), 1u);
}

class MockUpdateHandler : public IUpdateHandler {
public:
    tresult queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    MOCK_METHOD(tresult, addDependent, (FUnknown*, IDependent*), (override));
    MOCK_METHOD(tresult, removeDependent, (FUnknown*, IDependent*), (override));
    MOCK_METHOD(tresult, triggerUpdates, (FUnknown*, int32), (override));
    MOCK_METHOD(tresult, deferUpdates, (FUnknown*, int32), (override));
};

TEST(ObjectFObject, ChangesAndDependentsGoThroughTheInstalledUpdateHandler) {
    ASSERT_EQ(FObject::getUpdateHandler(), nullptr);
    testing::StrictMock<MockUpdateHandler> handler;
    ASSERT_TRUE(FObject::installUpdateHandler(&handler));
    EXPECT_EQ(FObject::getUpdateHandler(), &handler);

    IPtr<ObjectTestNotified> object(new ObjectTestNotified, false);
    IPtr<ObjectTestTracked> dependent(new ObjectTestTracked, false);
    FUnknown* identity = static_cast<FUnknown*>(object.get());
    {
        testing::InSequence order;
        EXPECT_CALL(handler, triggerUpdates(identity, 5)).WillOnce(testing::Return(kResultOk));
        EXPECT_CALL(handler, deferUpdates(identity, 9)).WillOnce(testing::Return(kResultOk));
        EXPECT_CALL(handler, addDependent(identity, dependent.get())).WillOnce(testing::Return(kResultOk));
        EXPECT_CALL(handler, removeDependent(identity, dependent.get())).WillOnce(testing::Return(kResultOk));
    }
    object->changed(5);
    object->deferUpdate(9);
    object->addDependent(dependent.get());
    object->removeDependent(dependent.get());
    EXPECT_TRUE(object->done.empty()); // the handler calls updateDone, not the object itself

    // A second handler is not installed over the first; removing another handler leaves it.
    testing::StrictMock<MockUpdateHandler> other;
    EXPECT_FALSE(FObject::installUpdateHandler(&other));
    FObject::removeUpdateHandler(&other);
    EXPECT_EQ(FObject::getUpdateHandler(), &handler);
    FObject::removeUpdateHandler(&handler);
    EXPECT_EQ(FObject::getUpdateHandler(), nullptr);
    object->changed(3);
    EXPECT_THAT(object->done, testing::ElementsAre(3));
}

TEST(ObjectIPtr, HoldsOneReferenceAndTakesOverOnRequest) {
    int deletions = 0;
    auto* object = new ObjectTestTracked(&deletions);
    {
        IPtr<ObjectTestTracked> adopted(object, false);
        EXPECT_EQ(refCountOf(object), 1u);
        {
            IPtr<ObjectTestTracked> shared(object);
            IPtr<ObjectTestTracked> copy(shared);
            EXPECT_EQ(refCountOf(object), 3u);
            EXPECT_TRUE(copy == shared);
            copy.reset();
            EXPECT_EQ(copy.get(), nullptr);
            EXPECT_EQ(refCountOf(object), 2u);
        }
        EXPECT_EQ(refCountOf(object), 1u);
        EXPECT_EQ(deletions, 0);
    }
    EXPECT_EQ(deletions, 1);
}

TEST(ObjectIPtr, AssigningToItselfKeepsTheCount) {
    int deletions = 0;
    IPtr<ObjectTestTracked> pointer(new ObjectTestTracked(&deletions), false);
    IPtr<ObjectTestTracked>& alias = pointer;
    pointer = alias;
    EXPECT_EQ(refCountOf(pointer), 1u);
    pointer = pointer.get();
    EXPECT_EQ(refCountOf(pointer), 1u);
    EXPECT_EQ(deletions, 0);
}

// The new object's only other reference is held by the old one: it must survive the old one's release.
TEST(ObjectIPtr, AssignmentAddsTheNewReferenceBeforeDroppingTheOld) {
    struct Holder : ObjectTestTracked {
        using ObjectTestTracked::ObjectTestTracked;
        IPtr<ObjectTestTracked> child;
    };
    int holderDeletions = 0, childDeletions = 0;
    auto* holder = new Holder(&holderDeletions);
    holder->child = IPtr<ObjectTestTracked>(new ObjectTestTracked(&childDeletions), false);
    ObjectTestTracked* child = holder->child.get();

    IPtr<ObjectTestTracked> pointer(holder, false);
    pointer = child;
    EXPECT_EQ(holderDeletions, 1);
    EXPECT_EQ(childDeletions, 0);
    EXPECT_EQ(refCountOf(child), 1u);

    // The source smart pointer itself lives inside the object being dropped.
    int otherChildDeletions = 0;
    IPtr<ObjectTestTracked> other(new Holder(&holderDeletions), false);
    static_cast<Holder*>(other.get())->child =
        IPtr<ObjectTestTracked>(new ObjectTestTracked(&otherChildDeletions), false);
    other = static_cast<Holder*>(other.get())->child;
    EXPECT_EQ(holderDeletions, 2);
    EXPECT_EQ(otherChildDeletions, 0);
    EXPECT_EQ(refCountOf(other), 1u);
}

TEST(ObjectIPtr, AssignmentByQuery) {
    IPtr<ObjectTestTracked> object(new ObjectTestTracked, false);
    IPtr<IDependent> dependent;
    dependent.queryFrom(object.get());
    EXPECT_EQ(static_cast<void*>(dependent.get()), static_cast<void*>(static_cast<IDependent*>(object.get())));
    EXPECT_EQ(refCountOf(object), 2u);

    IPtr<IUpdateHandler> handler;
    handler.queryFrom(object.get());
    EXPECT_EQ(handler.get(), nullptr);
    EXPECT_EQ(refCountOf(object), 2u);

    // Querying again replaces the held reference; a null source holds null.
    IPtr<FObject> asObject;
    asObject.queryFrom(dependent.get());
    EXPECT_EQ(asObject.get(), static_cast<FObject*>(object.get()));
    EXPECT_EQ(refCountOf(object), 3u);
    dependent.queryFrom(static_cast<FUnknown*>(nullptr));
    EXPECT_EQ(dependent.get(), nullptr);
    EXPECT_EQ(refCountOf(object), 2u);
}

TEST(ObjectIPtr, SwapExchangesWithoutCounting) {
    IPtr<ObjectTestTracked> a(new ObjectTestTracked, false);
    IPtr<ObjectTestTracked> b(new ObjectTestTracked, false);
    ObjectTestTracked* first = a.get();
    ObjectTestTracked* second = b.get();
    a.swap(b);
    EXPECT_EQ(a.get(), second);
    EXPECT_EQ(b.get(), first);
    EXPECT_FALSE(a == b);
    EXPECT_EQ(refCountOf(first), 1u);
    EXPECT_EQ(refCountOf(second), 1u);
}

TEST(ObjectAtomic, CounterOperations) {
    AtomicCounter counter{3};
    EXPECT_FALSE(atomicCompareExchange(counter, 4, 9));
    EXPECT_EQ(counter.load(), 3);
    EXPECT_TRUE(atomicCompareExchange(counter, 3, 7));
    EXPECT_EQ(counter.load(), 7);
    EXPECT_EQ(atomicFetchIncrement(counter), 7);
    EXPECT_EQ(atomicFetchDecrement(counter), 8);
    EXPECT_EQ(atomicFetchAdd(counter, -10), 7);
    EXPECT_EQ(atomicAdd(counter, 5), 2);
    EXPECT_EQ(counter.load(), 2);
}

TEST(ObjectAtomic, ConcurrentStepsAreNotLost) {
    AtomicCounter counter{0};
    constexpr int kThreads = 8;
    constexpr int kSteps = 20000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&counter, t] {
            for (int i = 0; i < kSteps; ++i)
                atomicAdd(counter, t % 2 ? 3 : -1);
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(counter.load(), kThreads / 2 * kSteps * 3 - kThreads / 2 * kSteps);
}

// Shutdown is process-wide and final, so it runs in a child process.
std::vector<int> releaseOrder;

class ObjectTestSingleton : public FObject {
public:
    KR_DECLARE_CLASS(ObjectTestSingleton, FObject)
    explicit ObjectTestSingleton(int id) : id(id) {}
    ~ObjectTestSingleton() override { releaseOrder.push_back(id); }
    int id;
};

void runShutdown() {
    bool ok = true;
    auto check = [&ok](bool condition, const char* what) {
        if (!condition) {
            std::fprintf(stderr, "failed: %s\n", what);
            ok = false;
        }
    };
    static FObject* first = nullptr;
    static FObject* empty = nullptr;
    static FObject* second = nullptr;
    static FObject* late = nullptr;
    check(!isShutdownStarted(), "no shutdown before the release");
    check(ClassFactory::instance(false) != nullptr, "the factory exists from load");
    second = new ObjectTestSingleton(2);
    first = new ObjectTestSingleton(1);
    registerSingleton(&first);
    registerSingleton(&empty);
    registerSingleton(&second);

    releaseSingletons();
    check(isShutdownStarted(), "shutdown flag set");
    check(releaseOrder == std::vector<int>{1, 2}, "released once each, in registration order");
    check(first == nullptr && second == nullptr && empty == nullptr, "holders cleared");
    check(ClassFactory::instance(true) == nullptr, "no factory is made after shutdown");

    late = new ObjectTestSingleton(3);
    registerSingleton(&late);
    releaseSingletons();
    check(late != nullptr && releaseOrder.size() == 2, "registration after shutdown is ignored");
    late->release();
    std::fflush(stderr);
    std::_Exit(ok ? 0 : 1);
}

TEST(ObjectSingleton, ReleasedInRegistrationOrderAtShutdown) {
    EXPECT_EXIT(runShutdown(), testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace Korvane
