#include "base/core/lockfree/exchangeslot.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace Korvane {
namespace {

std::atomic<int> liveItems{0};

struct Item {
    explicit Item(int v) : value(v) { ++liveItems; }
    ~Item() { --liveItems; }
    int value;
};

using Slot = ExchangeSlot<Item, DeleteDisposer>;

TEST(ExchangeSlot, TakesTheLatestPostAndRetiresThePrevious) {
    {
        Slot slot;
        EXPECT_FALSE(slot.take());
        EXPECT_EQ(slot.get(), nullptr);
        slot.post(new Item(1));
        slot.post(new Item(2)); // replaces the first, which is disposed of at once
        EXPECT_EQ(liveItems.load(), 1);
        EXPECT_EQ(slot.latest()->value, 2);
        EXPECT_EQ(slot.get(), nullptr); // not taken yet
        EXPECT_TRUE(slot.take());
        EXPECT_EQ(slot.get()->value, 2);
        slot.post(new Item(3));
        EXPECT_TRUE(slot.take());
        EXPECT_EQ(slot.get()->value, 3);
        EXPECT_EQ(liveItems.load(), 2); // 2 is retired, not freed by the reader
        slot.disposeRetired();
        EXPECT_EQ(liveItems.load(), 1);
        slot.post(nullptr); // a posted emptiness
        EXPECT_EQ(slot.latest(), nullptr);
        EXPECT_TRUE(slot.take());
        EXPECT_EQ(slot.get(), nullptr);
        EXPECT_EQ(liveItems.load(), 1); // 3 retired
    }
    EXPECT_EQ(liveItems.load(), 0);
}

TEST(ExchangeSlot, TakeBackPostedLeavesTheCurrentOne) {
    Slot slot;
    slot.post(new Item(1));
    slot.take();
    slot.post(new Item(2));
    Item* back = slot.takeBackPosted();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->value, 2);
    delete back;
    EXPECT_FALSE(slot.take());
    EXPECT_EQ(slot.get()->value, 1);
}

// A writer posts while a reader takes and reads: the reader always sees whole, live objects and every
// object is disposed of exactly once.
TEST(ExchangeSlot, PostingWhileTakingLosesAndLeaksNothing) {
    {
        Slot slot;
        std::atomic<bool> done{false};
        std::thread reader([&] {
            long sum = 0;
            while (!done.load()) {
                slot.take();
                if (Item* item = slot.get()) sum += item->value;
            }
            slot.take();
            EXPECT_GE(sum, 0);
        });
        for (int i = 0; i < 20000; ++i) {
            slot.post(new Item(i));
            if (i % 7 == 0) slot.disposeRetired();
        }
        done = true;
        reader.join();
        EXPECT_EQ(slot.get()->value, 19999);
    }
    EXPECT_EQ(liveItems.load(), 0);
}

} // namespace
} // namespace Korvane
