// Shared pieces of the tests of the sorted, hashed and queue containers.
#pragma once

#include "base/core/collections/tests/cmcontainertesthelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <vector>

namespace Korvane::CollectionsTests {
// Kept apart from the names of the other container tests' helpers.
inline namespace SortedHashHelpers {

// The elements of a container in iteration order.
inline std::vector<CmObject*> elementsOf(const CmContainer& container) {
    std::vector<CmObject*> result;
    std::unique_ptr<CmIterator> iterator(container.newIterator());
    while (!iterator->isDone())
        result.push_back(iterator->next());
    return result;
}

// The same walking back from the last element.
inline std::vector<CmObject*> elementsBackOf(const CmContainer& container) {
    std::vector<CmObject*> result;
    std::unique_ptr<CmIterator> iterator(container.newIterator());
    iterator->last();
    while (!iterator->isDone())
        result.push_back(iterator->previous());
    return result;
}

// An iterator of an empty container is done from the start and after last, and hands out nothing.
inline void expectEmptyIteration(const CmContainer& empty) {
    std::unique_ptr<CmIterator> none(empty.newIterator());
    EXPECT_TRUE(none->isDone());
    EXPECT_EQ(none->next(), nullptr);
    EXPECT_EQ(none->current(), nullptr);
    none->last();
    EXPECT_TRUE(none->isDone());
    EXPECT_EQ(none->previous(), nullptr);
}

// An element ordered by value whose equality is identity (the CmObject default): shows where a
// container asks equals and where it asks compare.
class IdentityItem : public CmObject {
    KR_DECLARE_CLASS(IdentityItem, CmObject)

    explicit IdentityItem(int32 value, int32 tag = 0) : value(value), tag(tag) {}
    int32 compare(const CmObject* other) const override {
        const int32 theirs = static_cast<const IdentityItem*>(other)->value;
        return value < theirs ? -1 : (value > theirs ? 1 : 0);
    }

    int32 value;
    int32 tag;
};

// Ordered by value, equal by tag: equality and order disagree on purpose.
class TaggedItem : public IdentityItem {
    KR_DECLARE_CLASS(TaggedItem, IdentityItem)

    using IdentityItem::IdentityItem;
    bool equals(const CmObject* other) const override {
        return other && other->isTypeOf("TaggedItem") && static_cast<const TaggedItem*>(other)->tag == tag;
    }
};

// Items the test makes during a run, with the references the test itself holds on them. In mode 1 the
// container takes over the reference handed in; in modes 0 and 2 the test keeps one of its own.
class ModeItems {
public:
    explicit ModeItems(int16 mode) : mode(mode) {}
    ~ModeItems() {
        for (CollectionsItem* item : held)
            item->release();
    }
    CollectionsItem* make(int32 value) {
        auto* item = new CollectionsItem(value);
        if (mode != CmContainer::kOwnOwning) held.push_back(item);
        return item;
    }
    // Live items the run should see: the container's in mode 1, the test's otherwise.
    int32 expectedLive(size_t stored) const {
        return mode == CmContainer::kOwnOwning ? static_cast<int32>(stored) : static_cast<int32>(held.size());
    }

    int16 mode;
    std::vector<CollectionsItem*> held;
};

inline void setMode(CmContainer& container, int16 mode) {
    if (mode == CmContainer::kOwnShared)
        container.setShared(true);
    else
        container.setOwnership(mode == CmContainer::kOwnOwning);
}

inline const char* modeName(int16 mode) {
    return mode == 0 ? "None" : (mode == 1 ? "Owning" : "Shared");
}

// Seeded random inserts, finds and removals on a sorted container (ordered array, B-tree), checked
// after every step against a std::multimap, which keeps equal keys in insertion order as the sorted
// containers must. With firstOfRun the equality searches must answer the first of the run of equal
// elements (the ordered array); otherwise any equal element (the B-tree). checkStructure runs with the
// periodic full comparisons.
template <class Sorted>
void runSortedModel(Sorted& container, int16 mode, uint32 seed, int32 steps, int32 keyRange, bool firstOfRun,
                    const std::function<void(const Sorted&)>& checkStructure = {}) {
    using Model = std::multimap<int32, CollectionsItem*>;
    Model model;
    ModeItems items(mode);
    const int32 baseline = CollectionsItem::live;
    setMode(container, mode);
    std::mt19937 random(seed);

    auto nth = [&model](int32 index) { return std::next(model.begin(), index); };
    auto fullCheck = [&]() {
        std::vector<CmObject*> expected;
        for (auto& entry : model)
            expected.push_back(entry.second);
        ASSERT_EQ(elementsOf(container), expected);
        std::vector<CmObject*> backwards(expected.rbegin(), expected.rend());
        ASSERT_EQ(elementsBackOf(container), backwards);
        if (checkStructure) checkStructure(container);
    };

    for (int32 step = 0; step < steps; ++step) {
        const uint32 choice = random() % 100;
        const int32 value = static_cast<int32>(random() % static_cast<uint32>(keyRange));
        if (choice < 40) {
            CollectionsItem* item = items.make(value);
            ASSERT_TRUE(container.add(item));
            model.emplace(value, item);
            if (mode == CmContainer::kOwnShared) {
                ASSERT_EQ(refCountOf(item), 2u);
            }
        } else if (choice < 55) {
            const bool present = model.count(value) > 0;
            Model::iterator victim = model.end();
            if (firstOfRun && present) victim = model.lower_bound(value);
            bool removed;
            {
                CollectionsItem probe(value);
                removed = container.remove(&probe);
            }
            ASSERT_EQ(removed, present) << "step " << step;
            if (!removed) continue;
            if (victim == model.end()) {
                // The one that left: the first place where the container and the model part.
                std::vector<CmObject*> now = elementsOf(container);
                victim = model.begin();
                for (size_t i = 0; i < now.size() && now[i] == victim->second; ++i)
                    ++victim;
                ASSERT_TRUE(victim != model.end());
                ASSERT_EQ(victim->first, value);
            }
            if (mode == CmContainer::kOwnShared) {
                ASSERT_EQ(refCountOf(victim->second), 1u);
            }
            model.erase(victim);
        } else if (choice < 65) {
            const int32 n = static_cast<int32>(model.size());
            ASSERT_FALSE(container.removeAt(n));
            ASSERT_FALSE(container.removeAt(-1));
            if (n == 0) continue;
            const int32 index = static_cast<int32>(random() % static_cast<uint32>(n));
            auto victim = nth(index);
            ASSERT_TRUE(container.removeAt(index));
            if (mode == CmContainer::kOwnShared) {
                ASSERT_EQ(refCountOf(victim->second), 1u);
            }
            model.erase(victim);
        } else if (choice < 73) {
            const int32 n = static_cast<int32>(model.size());
            if (n == 0) continue;
            const int32 index = static_cast<int32>(random() % static_cast<uint32>(n));
            auto victim = nth(index);
            std::unique_ptr<CmIterator> iterator(container.newIterator());
            ASSERT_EQ(iterator->advance(index), victim->second);
            ASSERT_TRUE(container.remove(iterator.get()));
            model.erase(victim);
        } else {
            CollectionsItem probe(value);
            auto range = model.equal_range(value);
            CmObject* found = container.findEqual(&probe);
            if (range.first == range.second) {
                ASSERT_EQ(found, nullptr);
            } else if (firstOfRun) {
                ASSERT_EQ(found, range.first->second);
            } else {
                bool inRange = false;
                for (auto it = range.first; it != range.second; ++it)
                    inRange = inRange || it->second == found;
                ASSERT_TRUE(inRange) << "step " << step;
            }
            ASSERT_EQ(container.contains(&probe), range.first != range.second);
            ASSERT_EQ(container.countEqual(&probe), static_cast<int32>(model.count(value)));
        }
        ASSERT_EQ(container.count(), static_cast<int32>(model.size()));
        ASSERT_EQ(CollectionsItem::live - baseline, items.expectedLive(model.size())) << "step " << step;
        if (step % 32 == 0) {
            fullCheck();
            if (::testing::Test::HasFatalFailure()) return;
        }
    }
    fullCheck();
    container.removeAll();
    ASSERT_EQ(container.count(), 0);
    ASSERT_EQ(CollectionsItem::live - baseline, items.expectedLive(0));
    for (CollectionsItem* item : items.held)
        ASSERT_EQ(refCountOf(item), 1u);
}

} // namespace SortedHashHelpers
} // namespace Korvane::CollectionsTests
