#include "base/core/thread/fthreadlocal.h"

#include "base/core/thread/tests/threadtesthelpers.h"

#include <gtest/gtest.h>

#include <thread>

namespace Korvane {
namespace {

using ThreadTest::Counted;

TEST(ThreadLocalSlot, SetAndGetPerThread) {
    std::atomic<int> destroyed{0};
    auto* value = new Counted(&destroyed);
    FThreadLocal* slot = FThreadLocal::create();
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->getValue(), nullptr);
    EXPECT_TRUE(slot->setValue(value));
    EXPECT_EQ(value->references(), 2);
    EXPECT_EQ(slot->getValue(), value);
    EXPECT_TRUE(slot->setValue(value)) << "the same object again";
    EXPECT_EQ(value->references(), 2);

    FUnknown* seen = value;
    std::thread([&] { seen = slot->getValue(); }).join();
    EXPECT_EQ(seen, nullptr) << "another thread has its own value";

    EXPECT_TRUE(slot->setValue(nullptr));
    EXPECT_EQ(slot->getValue(), nullptr);
    EXPECT_EQ(value->references(), 1);
    value->release();
    EXPECT_EQ(destroyed.load(), 1);
    delete slot;
}

TEST(ThreadLocalSlot, ReplacingAValueReleasesThePreviousOne) {
    std::atomic<int> destroyed{0};
    FThreadLocal slot;
    EXPECT_TRUE(slot.allocate());
    EXPECT_TRUE(slot.allocate()) << "keeps its slot";
    auto* first = new Counted(&destroyed);
    slot.setValue(first);
    first->release(); // the slot holds the only reference now
    EXPECT_EQ(destroyed.load(), 0);
    auto* second = new Counted(&destroyed);
    EXPECT_TRUE(slot.setValue(second));
    EXPECT_EQ(destroyed.load(), 1);
    EXPECT_EQ(slot.getValue(), second);
    second->release();
    slot.setValue(nullptr);
    EXPECT_EQ(destroyed.load(), 2);
}

TEST(ThreadLocalSlot, WithoutASlot) {
    std::atomic<int> destroyed{0};
    auto* value = new Counted(&destroyed);
    {
        FThreadLocal slot; // index 0: nothing to free
        EXPECT_FALSE(slot.setValue(value));
        EXPECT_EQ(slot.getValue(), nullptr);
    }
    EXPECT_EQ(value->references(), 1);
    value->release();
}

TEST(ThreadLocalSlot, ReleaseThreadValuesEmptiesTheCallersSlots) {
    std::atomic<int> destroyed{0};
    auto* value = new Counted(&destroyed);
    FThreadLocal* a = FThreadLocal::create();
    FThreadLocal* b = FThreadLocal::create();
    a->setValue(value);
    b->setValue(value);
    EXPECT_EQ(value->references(), 3);
    FThreadLocal::releaseThreadValues();
    EXPECT_EQ(value->references(), 1);
    EXPECT_EQ(a->getValue(), nullptr);
    EXPECT_EQ(b->getValue(), nullptr);
    FThreadLocal::releaseThreadValues(); // nothing left to release
    EXPECT_EQ(value->references(), 1);
    delete a;
    delete b;
    value->release();
    EXPECT_EQ(destroyed.load(), 1);
}

TEST(ThreadLocalSlot, DestroyingASlotLeavesItsValuesAlone) {
    std::atomic<int> destroyed{0};
    auto* value = new Counted(&destroyed);
    FThreadLocal* slot = FThreadLocal::create();
    slot->setValue(value);
    delete slot;
    EXPECT_EQ(value->references(), 2) << "the slot's reference is not released";
    FThreadLocal::releaseThreadValues(); // the slot is no longer registered
    EXPECT_EQ(value->references(), 2);
    value->release();
    value->release();
    EXPECT_EQ(destroyed.load(), 1);
}

} // namespace
} // namespace Korvane
