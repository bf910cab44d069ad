// The default service context: queries answered by the first listed object that has the interface.
#include "base/core/object/fobject.h"
#include "base/core/object/iptr.h"
#include "base/platform/services/defaultservicecontext.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace Korvane;

namespace {

class IProbe : public FUnknown {
public:
    static constexpr FUID iid{0x0BADF00D, 0x12345678, 0x9ABCDEF0, 0x0FEDCBA9};
    virtual int32 which() = 0;

protected:
    ~IProbe() = default;
};

class Probe : public FObject, public IProbe {
public:
    explicit Probe(int32 id) : id(id) {}
    tresult queryInterface(const TUID iid, void** obj) override {
        KR_QUERY_INTERFACE(iid, obj, IProbe)
        return FObject::queryInterface(iid, obj);
    }
    KR_DELEGATE_REFCOUNT(FObject)
    int32 which() override { return id; }

private:
    int32 id;
};

// A listed object that answers only IDependent (through FObject), not IProbe.
FUnknown* asUnknown(FObject* object) {
    return static_cast<IDependent*>(object);
}

class KitDefaultServiceContext : public ::testing::Test {
protected:
    void TearDown() override {
        for (FUnknown* object : added)
            removeFromDefaultServiceContext(object);
    }
    void add(FUnknown* object) {
        addToDefaultServiceContext(object);
        added.push_back(object);
    }
    std::vector<FUnknown*> added;
};

} // namespace

TEST_F(KitDefaultServiceContext, EmptyContextClearsTheResult) {
    FUnknown* context = getDefaultServiceContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context, getDefaultServiceContext());
    void* obj = context;
    EXPECT_EQ(context->queryInterface(IProbe::iid.toTUID(), &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
}

TEST_F(KitDefaultServiceContext, FirstAddedObjectAnswers) {
    IPtr<Probe> first(new Probe(1), false);
    IPtr<Probe> second(new Probe(2), false);
    IPtr<FObject> plain(new FObject, false);
    add(asUnknown(plain.get()));
    add(static_cast<IProbe*>(first.get()));
    add(static_cast<IProbe*>(second.get()));
    FUnknown* context = getDefaultServiceContext();
    void* obj = nullptr;
    ASSERT_EQ(context->queryInterface(IProbe::iid.toTUID(), &obj), kResultOk);
    auto* probe = static_cast<IProbe*>(obj);
    EXPECT_EQ(probe->which(), 1);
    // The answer carries the reference the object's query added.
    EXPECT_EQ(probe->release(), 1u);

    removeFromDefaultServiceContext(static_cast<IProbe*>(first.get()));
    ASSERT_EQ(context->queryInterface(IProbe::iid.toTUID(), &obj), kResultOk);
    EXPECT_EQ(static_cast<IProbe*>(obj)->which(), 2);
    static_cast<IProbe*>(obj)->release();
    // Listing does not hold a reference.
    EXPECT_EQ(second->addRef(), 2u);
    second->release();
}

TEST_F(KitDefaultServiceContext, ReleasingTheContextLeavesItInPlace) {
    FUnknown* context = getDefaultServiceContext();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(context->release(), 1u);
    EXPECT_EQ(context->addRef(), 1u);
    EXPECT_EQ(getDefaultServiceContext(), context);
    void* obj = nullptr;
    EXPECT_EQ(context->queryInterface(IProbe::iid.toTUID(), &obj), kNoInterface);
}

TEST_F(KitDefaultServiceContext, ThreadsAddQueryAndRemoveTogether) {
    std::vector<IPtr<Probe>> probes;
    for (int32 i = 0; i < 8; ++i)
        probes.emplace_back(new Probe(i), false);
    std::vector<std::thread> threads;
    for (int32 t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            FUnknown* mine = static_cast<IProbe*>(probes[t].get());
            for (int round = 0; round < 200; ++round) {
                addToDefaultServiceContext(mine);
                void* obj = nullptr;
                if (getDefaultServiceContext()->queryInterface(IProbe::iid.toTUID(), &obj) == kResultOk)
                    static_cast<IProbe*>(obj)->release();
                removeFromDefaultServiceContext(mine);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    void* obj = nullptr;
    EXPECT_EQ(getDefaultServiceContext()->queryInterface(IProbe::iid.toTUID(), &obj), kNoInterface);
}
