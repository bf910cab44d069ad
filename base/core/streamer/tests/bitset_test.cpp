#include "base/core/streamer/bitset.h"

#include <gtest/gtest.h>

using namespace Korvane;

namespace {

class CountingBitSet : public BitSet {
public:
    using BitSet::BitSet;
    using BitSet::operator=;
    void changed() override { ++changes; }
    int changes = 0;
};

} // namespace

TEST(PlatformBitSet, SettingBeyondTheCountGrows) {
    BitSet set;
    set.setBit(40);
    EXPECT_EQ(set.getBitCount(), 41u);
    EXPECT_EQ(set.getWordCount(), 2);
    EXPECT_TRUE(set.getBit(40));
    EXPECT_FALSE(set.getBit(41));
    EXPECT_FALSE(set.getBit(39));
    EXPECT_EQ(set.findLastSet(), 40);
    EXPECT_EQ(set.findFirstSet(), 40);
    EXPECT_EQ(set.countSet(-1), 1u);
    EXPECT_EQ(set.countSet(40), 0u);
    EXPECT_EQ(set.getWord(1), 1u << 8);
    EXPECT_EQ(set.getWord(2), 0u);

    BitSet cleared;
    cleared.clearBit(5);
    EXPECT_EQ(cleared.getBitCount(), 6u);
    EXPECT_TRUE(cleared.isEmpty());

    BitSet toggled(4);
    toggled.toggleBit(33);
    toggled.toggleBit(2);
    toggled.toggleBit(2);
    EXPECT_EQ(toggled.getBitCount(), 34u);
    EXPECT_EQ(toggled.countSet(), 1u);
}

TEST(PlatformBitSet, FindOperationsOnEmptyAndFullSets) {
    BitSet none;
    EXPECT_EQ(none.findFirstSet(), -2);
    EXPECT_EQ(none.findFirstClear(), -2);
    EXPECT_EQ(none.findLastSet(), -2);
    EXPECT_TRUE(none.isEmpty());
    EXPECT_FALSE(none.getBit(0));

    BitSet ten(10);
    EXPECT_EQ(ten.findFirstSet(), -1);
    EXPECT_EQ(ten.findFirstClear(), 0);
    EXPECT_EQ(ten.findLastSet(), -1);

    for (uint32 i = 0; i < 10; ++i)
        ten.setBit(i);
    EXPECT_EQ(ten.findFirstClear(), -1);
    ten.clearBit(7);
    EXPECT_EQ(ten.findFirstClear(), 7);
    EXPECT_EQ(ten.findLastSet(), 9);

    // Bits above the count in the last word are not part of the set.
    BitSet all(10);
    all.setAll();
    EXPECT_EQ(all.findFirstClear(), -1);
    EXPECT_EQ(all.findLastSet(), 9);
    EXPECT_EQ(all.countSet(), 10u);
    EXPECT_EQ(all.getWord(0), 0xFFFFFFFFu);
    all.clearAll();
    EXPECT_TRUE(all.isEmpty());
    EXPECT_EQ(all.getWord(0), 0u);
}

TEST(PlatformBitSet, EqualityComparesWholeWords) {
    BitSet a(10), b(10);
    a.setAll();
    for (uint32 i = 0; i < 10; ++i)
        b.setBit(i);
    EXPECT_FALSE(a.equals(b));
    EXPECT_TRUE(a.differs(b));

    BitSet c(10);
    for (uint32 i = 0; i < 10; ++i)
        c.setBit(i);
    EXPECT_TRUE(b.equals(c));
    EXPECT_FALSE(b.equals(BitSet(11)));

    // A set bit above the count: the set is empty, yet differs from a clean one.
    BitSet hidden(10);
    hidden.setWord(0, 1u << 20);
    EXPECT_TRUE(hidden.isEmpty());
    EXPECT_EQ(hidden.findFirstSet(), -1);
    EXPECT_FALSE(hidden.equals(BitSet(10)));
}

TEST(PlatformBitSet, ShrinkingInsideTheWordsClearsBitsWithChangeCalls) {
    CountingBitSet set(30);
    set.setBit(3);
    set.setBit(25);
    set.changes = 0;
    set.setBitCount(20);
    EXPECT_EQ(set.changes, 10); // one per bit cleared, 20 ... 29
    EXPECT_EQ(set.getWord(0), 1u << 3);
    set.setBitCount(30);
    EXPECT_FALSE(set.getBit(25));
}

TEST(PlatformBitSet, ResizingAcrossWordsKeepsWholeWords) {
    BitSet set(96);
    set.setBit(40);
    set.setBit(70);
    set.setBitCount(33); // two words kept, bit 40 stays in them
    EXPECT_EQ(set.getWordCount(), 2);
    EXPECT_FALSE(set.getBit(40));
    EXPECT_TRUE(set.isEmpty());
    set.setBitCount(41); // same word count: bit 40 reappears
    EXPECT_TRUE(set.getBit(40));
    set.setBitCount(96);
    EXPECT_FALSE(set.getBit(70)); // its word was dropped
    set.setBitCount(0);
    EXPECT_EQ(set.getWordCount(), 0);
    EXPECT_EQ(set.getBitCount(), 0u);
}

TEST(PlatformBitSet, ChangeHook) {
    CountingBitSet set(8);
    set.setBit(1);
    set.clearBit(1);
    set.toggleBit(2);
    set.setAll();
    set.clearAll();
    EXPECT_EQ(set.changes, 5);
    set.setWord(0, 3);
    BitSet other(8);
    set.andWith(other);
    EXPECT_EQ(set.changes, 5);
}

TEST(PlatformBitSet, WordWiseLogicNeedsEqualCounts) {
    BitSet a(40), b(40);
    a.setWord(0, 0b1100);
    a.setWord(1, 0xF0);
    b.setWord(0, 0b1010);
    b.setWord(1, 0x3C);

    BitSet andSet = a, orSet = a, xorSet = a;
    andSet.andWith(b);
    orSet.orWith(b);
    xorSet.xorWith(b);
    EXPECT_EQ(andSet.getWord(0), 0b1000u);
    EXPECT_EQ(andSet.getWord(1), 0x30u);
    EXPECT_EQ(orSet.getWord(0), 0b1110u);
    EXPECT_EQ(orSet.getWord(1), 0xFCu);
    EXPECT_EQ(xorSet.getWord(0), 0b0110u);
    EXPECT_EQ(xorSet.getWord(1), 0xCCu);

    BitSet shorter(39);
    shorter.setAll();
    BitSet untouched = a;
    untouched.orWith(shorter);
    EXPECT_TRUE(untouched.equals(a));
}

TEST(PlatformBitSet, CopyAndAssignment) {
    BitSet a(70);
    a.setBit(69);
    a.setBit(0);
    BitSet copy(a);
    EXPECT_TRUE(copy.equals(a));

    CountingBitSet target(80);
    target.setBit(75);
    target.changes = 0;
    target = a;
    EXPECT_TRUE(target.equals(a));
    EXPECT_EQ(target.getBitCount(), 70u);
    EXPECT_EQ(target.changes, 10); // the shrink inside the same words clears 70 ... 79

    target = target;
    EXPECT_TRUE(target.equals(a));

    BitSet empty;
    copy = empty;
    EXPECT_EQ(copy.getWordCount(), 0);
}

TEST(PlatformBitSet, CountSetLimits) {
    BitSet set(64);
    for (uint32 i : {0u, 5u, 31u, 32u, 63u})
        set.setBit(i);
    EXPECT_EQ(set.countSet(), 5u);
    EXPECT_EQ(set.countSet(32), 3u);
    EXPECT_EQ(set.countSet(33), 4u);
    EXPECT_EQ(set.countSet(0), 0u);
    EXPECT_EQ(set.countSet(1000), 5u);
}

TEST(PlatformBitSet, LastIndexCannotGrowTheCount) {
    BitSet set(3);
    set.setBit(UINT32_MAX);
    set.clearBit(UINT32_MAX);
    set.toggleBit(UINT32_MAX);
    EXPECT_EQ(set.getBitCount(), 3u);
    EXPECT_FALSE(set.getBit(UINT32_MAX));
}

TEST(PlatformIdSet, AcquireReleaseAndGrowth) {
    IDSet ids(100, 256);
    EXPECT_EQ(ids.getBitCount(), 256u);
    EXPECT_EQ(ids.acquireId(), 100);
    EXPECT_EQ(ids.acquireId(), 101);
    ids.releaseId(100);
    EXPECT_EQ(ids.acquireId(), 100);

    IDSet full(100, 256);
    int32 last = 0;
    for (int i = 0; i < 257; ++i)
        last = full.acquireId();
    EXPECT_EQ(last, 356);
    EXPECT_EQ(full.getBitCount(), 512u);
}

TEST(PlatformIdSet, StepZeroAndForeignIdentifiers) {
    IDSet ids(1000, 0);
    EXPECT_EQ(ids.acquireId(), 1000);
    EXPECT_EQ(ids.acquireId(), 1001);
    EXPECT_EQ(ids.getBitCount(), 2u);

    // An identifier beyond the set grows it; one below the base is ignored.
    ids.releaseId(1010);
    EXPECT_EQ(ids.getBitCount(), 11u);
    ids.releaseId(999);
    ids.releaseId(INT32_MIN);
    EXPECT_EQ(ids.getBitCount(), 11u);
    EXPECT_EQ(ids.acquireId(), 1002);
}
