// Long seeded random runs of adding, finding and removing, checked step by step against standard containers.
// Elements are texts long enough to live on the heap, so a lost or doubled element copy shows under ASan.
#include "base/core/containers/tarray.h"
#include "base/core/containers/tdictionary.h"
#include "base/core/containers/tdlinkedlist.h"
#include "base/core/containers/tests/containertesthelpers.h"
#include "base/core/containers/thashdictionary.h"
#include "base/core/containers/thashtable.h"
#include "base/core/containers/tlinkedlist.h"
#include "base/core/containers/torderedarray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Korvane {
namespace {

using ContainerTests::Keyed;
using ContainerTests::walk;
using ContainerTests::walkBack;

constexpr int32 kSteps = 20000;
const uint32 kSeeds[] = {1u, 20240611u, 0xC0FFEEu};

class Random {
public:
    explicit Random(uint32 seed) : engine(seed) {}
    int32 between(int32 low, int32 high) { return std::uniform_int_distribution<int32>(low, high)(engine); }
    bool chance(int32 percent) { return between(0, 99) < percent; }
    // One of a small set of values, so equal elements are common.
    std::string text() { return "element-with-a-long-name-" + std::to_string(between(0, 40)); }

private:
    std::mt19937 engine;
};

// The elements walked from the last back to the first, put into forward order.
template <class T> std::vector<T> backward(TContainer<T>& container) {
    std::vector<T> result = walkBack(container);
    std::reverse(result.begin(), result.end());
    return result;
}

int32 firstIndex(const std::vector<std::string>& model, const std::string& value) {
    const auto found = std::find(model.begin(), model.end(), value);
    return found == model.end() ? -1 : static_cast<int32>(found - model.begin());
}

// Grows like the array: by the step, doubling from 10 for -1.
int32 grownCapacity(int32 capacity, int32 growth) {
    return growth == -1 ? (capacity == 0 ? 10 : capacity * 2) : capacity + growth;
}

TEST(ContainersRandom, TArrayAgreesWithVector) {
    for (uint32 seed : kSeeds) {
        SCOPED_TRACE(seed);
        Random random(seed);
        const int32 growth = seed % 2 ? -1 : 3;
        TArray<std::string> array(growth);
        std::vector<std::string> model;
        int32 capacity = 0;
        for (int32 step = 0; step < kSteps; ++step) {
            const int32 size = static_cast<int32>(model.size());
            const int32 operation = random.between(0, 99);
            const std::string value = random.text();
            if (operation < 30 || (operation < 50 && size < 20)) {
                const bool insert = random.chance(40);
                const int32 index = insert ? random.between(-1, size + 1) : size;
                const bool valid = index >= 0 && index <= size;
                EXPECT_EQ(insert ? array.insertAt(index, value) : array.add(value), valid);
                if (valid) {
                    if (size == capacity) capacity = grownCapacity(capacity, growth);
                    model.insert(model.begin() + index, value);
                }
            } else if (operation < 55) {
                const int32 index = firstIndex(model, value);
                EXPECT_EQ(array.remove(value), index >= 0);
                if (index >= 0) model.erase(model.begin() + index);
            } else if (operation < 75) {
                const int32 index = random.between(-1, size);
                EXPECT_EQ(array.removeAt(index), index >= 0 && index < size);
                if (index >= 0 && index < size) model.erase(model.begin() + index);
            } else if (operation < 90) {
                const int32 index = firstIndex(model, value);
                EXPECT_EQ(array.indexOf(value), index);
                EXPECT_EQ(array.contains(value), index >= 0);
                EXPECT_EQ(array.countEqual(value), std::count(model.begin(), model.end(), value));
                EXPECT_EQ(&array.lookup(value), index >= 0 ? &array.at(index) : &array.getEmptyValue());
            } else if (operation < 99) {
                const int32 index = random.between(-1, size);
                EXPECT_EQ(array.at(index), index >= 0 && index < size ? model[index] : std::string());
            } else if (random.chance(50)) {
                array.removeAll();
                model.clear();
            } else {
                capacity = random.between(0, size + 5);
                EXPECT_TRUE(array.resize(capacity));
                if (capacity < size) model.resize(capacity);
            }
            ASSERT_EQ(array.count(), static_cast<int32>(model.size())) << "step " << step;
            ASSERT_EQ(array.size(), capacity) << "step " << step;
            if (step % 97 == 0) {
                ASSERT_EQ(walk(array), model);
                ASSERT_EQ(backward(array), model);
            }
        }
    }
}

TEST(ContainersRandom, TOrderedArrayAgreesWithStableSortedVector) {
    const auto byKey = [](const Keyed& a, const Keyed& b) { return a.key < b.key; };
    for (uint32 seed : kSeeds) {
        SCOPED_TRACE(seed);
        Random random(seed);
        TOrderedArray<Keyed> array(seed % 2 ? -1 : 7);
        std::vector<Keyed> model;
        for (int32 step = 0; step < kSteps; ++step) {
            const int32 size = static_cast<int32>(model.size());
            const Keyed probe{random.between(-30, 30), step};
            const auto lower = std::lower_bound(model.begin(), model.end(), probe, byKey);
            const auto upper = std::upper_bound(model.begin(), model.end(), probe, byKey);
            const int32 expectedIndex = lower != upper ? static_cast<int32>(lower - model.begin()) : -1;
            const int32 operation = random.between(0, 99);
            if (operation < 40) {
                EXPECT_EQ(array.insertIndex(probe), upper - model.begin());
                EXPECT_TRUE(array.add(probe));
                model.insert(upper, probe);
            } else if (operation < 60) {
                EXPECT_EQ(array.remove(probe), expectedIndex >= 0);
                if (expectedIndex >= 0) model.erase(lower);
            } else if (operation < 70) {
                const int32 index = random.between(-1, size);
                EXPECT_EQ(array.removeAt(index), index >= 0 && index < size);
                if (index >= 0 && index < size) model.erase(model.begin() + index);
            } else {
                EXPECT_EQ(array.indexOf(probe), expectedIndex);
                EXPECT_EQ(array.countEqual(probe), upper - lower);
                EXPECT_EQ(array.lookup(probe).payload, expectedIndex >= 0 ? lower->payload : 0);
            }
            ASSERT_EQ(array.count(), static_cast<int32>(model.size())) << "step " << step;
            if (step % 97 == 0)
                for (int32 i = 0; i < array.count(); ++i) {
                    ASSERT_EQ(array.at(i).key, model[i].key);
                    ASSERT_EQ(array.at(i).payload, model[i].payload); // equal keys in insertion order
                }
        }
    }
}

template <class List> void runListAgainstVector(uint32 seed) {
    constexpr bool dual = requires(List list, std::string s) {
        list.insertBefore(s, s);
    };
    Random random(seed);
    List list;
    std::vector<std::string> model;
    for (int32 step = 0; step < kSteps; ++step) {
        const int32 size = static_cast<int32>(model.size());
        const int32 operation = random.between(0, 99);
        const std::string value = random.text();
        if (operation < 25 || (operation < 40 && size < 20)) {
            EXPECT_TRUE(list.add(value));
            model.push_back(value);
        } else if (operation < 35) {
            EXPECT_TRUE(list.prepend(value));
            model.insert(model.begin(), value);
        } else if (operation < 42) {
            EXPECT_EQ(list.removeFirst(), size ? model.front() : std::string());
            if (size) model.erase(model.begin());
        } else if (operation < 55) {
            const int32 index = firstIndex(model, value);
            EXPECT_EQ(list.remove(value), index >= 0);
            if (index >= 0) model.erase(model.begin() + index);
        } else if (operation < 65) {
            const int32 index = random.between(-1, size);
            EXPECT_EQ(list.removeAt(index), index >= 0 && index < size);
            if (index >= 0 && index < size) model.erase(model.begin() + index);
        } else if (operation < 85) {
            const int32 index = firstIndex(model, value);
            EXPECT_EQ(list.contains(value), index >= 0);
            EXPECT_EQ(list.countEqual(value), std::count(model.begin(), model.end(), value));
            EXPECT_EQ(&list.lookup(value), index >= 0 ? &list.at(index) : &list.getEmptyValue());
            const int32 at = random.between(-1, size);
            EXPECT_EQ(list.at(at), at >= 0 && at < size ? model[at] : std::string());
        } else if (operation < 99) {
            if constexpr (dual) {
                const std::string before = random.text();
                const int32 index = firstIndex(model, before);
                EXPECT_EQ(list.insertBefore(before, value), index >= 0);
                if (index >= 0) model.insert(model.begin() + index, value);
            }
        } else {
            list.removeAll();
            model.clear();
        }
        ASSERT_EQ(list.count(), static_cast<int32>(model.size())) << "step " << step;
        if (step % 97 == 0) {
            ASSERT_EQ(walk(list), model);
            ASSERT_EQ(backward(list), model);
        }
    }
    List copy(list);
    EXPECT_EQ(walk(copy), model);
}

TEST(ContainersRandom, TLinkedListAgreesWithVector) {
    for (uint32 seed : kSeeds) {
        SCOPED_TRACE(seed);
        runListAgainstVector<TLinkedList<std::string>>(seed);
    }
}

TEST(ContainersRandom, TDLinkedListAgreesWithVector) {
    for (uint32 seed : kSeeds) {
        SCOPED_TRACE(seed);
        runListAgainstVector<TDLinkedList<std::string>>(seed);
    }
}

uint32 hashText(const std::string& text, int32 buckets) {
    return static_cast<uint32>(std::hash<std::string>()(text) % static_cast<size_t>(buckets));
}

TEST(ContainersRandom, THashTableAgreesWithBucketVectorsAndMultiset) {
    constexpr int32 kBuckets = 13;
    for (uint32 seed : kSeeds) {
        SCOPED_TRACE(seed);
        Random random(seed);
        THashTable<std::string> table(kBuckets, hashText);
        std::vector<std::vector<std::string>> buckets(kBuckets);
        std::unordered_multiset<std::string> content;
        const auto flatten = [&] {
            std::vector<std::string> all;
            for (const auto& chain : buckets)
                all.insert(all.end(), chain.begin(), chain.end());
            return all;
        };
        for (int32 step = 0; step < kSteps; ++step) {
            const int32 size = static_cast<int32>(content.size());
            const std::string value = random.text();
            auto& chain = buckets[hashText(value, kBuckets)];
            const int32 operation = random.between(0, 99);
            if (operation < 35 || (operation < 50 && size < 20)) {
                EXPECT_TRUE(table.add(value));
                chain.push_back(value);
                content.insert(value);
            } else if (operation < 60) {
                const auto found = std::find(chain.begin(), chain.end(), value);
                EXPECT_EQ(table.remove(value), found != chain.end());
                if (found != chain.end()) {
                    chain.erase(found);
                    content.erase(content.find(value));
                }
            } else if (operation < 75) {
                int32 index = random.between(-1, size);
                EXPECT_EQ(table.removeAt(index), index >= 0 && index < size);
                if (index >= 0 && index < size)
                    for (auto& each : buckets) {
                        if (index < static_cast<int32>(each.size())) {
                            content.erase(content.find(each[index]));
                            each.erase(each.begin() + index);
                            break;
                        }
                        index -= static_cast<int32>(each.size());
                    }
            } else if (operation < 99) {
                EXPECT_EQ(table.contains(value), content.count(value) > 0);
                EXPECT_EQ(table.countEqual(value), static_cast<int32>(content.count(value)));
                EXPECT_EQ(table.lookup(value), content.count(value) ? value : std::string());
                const int32 index = random.between(-1, size);
                const std::vector<std::string> all = flatten();
                EXPECT_EQ(table.at(index), index >= 0 && index < size ? all[index] : std::string());
            } else {
                table.removeAll();
                for (auto& each : buckets)
                    each.clear();
                content.clear();
            }
            ASSERT_EQ(table.count(), static_cast<int32>(content.size())) << "step " << step;
            if (step % 97 == 0) {
                const std::vector<std::string> all = flatten();
                ASSERT_EQ(walk(table), all);
                ASSERT_EQ(backward(table), all);
            }
        }
        EXPECT_EQ(table.size(), kBuckets);
    }
}

TEST(ContainersRandom, TDictionaryAgreesWithVectorOfPairs) {
    using Pair = std::pair<int32, std::string>;
    for (uint32 seed : kSeeds) {
        SCOPED_TRACE(seed);
        Random random(seed);
        TDictionary<int32, std::string> dictionary({-1, "missing"});
        std::vector<Pair> model;
        for (int32 step = 0; step < kSteps; ++step) {
            const int32 key = random.between(0, 40);
            const std::string value = random.text();
            const auto found =
                std::find_if(model.begin(), model.end(), [&](const Pair& pair) { return pair.first == key; });
            const int32 operation = random.between(0, 99);
            if (operation < 20) {
                EXPECT_TRUE(dictionary.add(key, value));
                model.emplace_back(key, value);
            } else if (operation < 40) {
                EXPECT_TRUE(dictionary.set(key, value));
                if (found != model.end())
                    found->second = value;
                else
                    model.emplace_back(key, value);
            } else if (operation < 50) {
                EXPECT_EQ(dictionary.addIfAbsent(key, value), found == model.end());
                if (found == model.end()) model.emplace_back(key, value);
            } else if (operation < 70) {
                EXPECT_EQ(dictionary.remove(key), found != model.end());
                if (found != model.end()) model.erase(found);
            } else {
                EXPECT_EQ(dictionary.contains(key), found != model.end());
                EXPECT_EQ(dictionary.lookup(key).value, found != model.end() ? found->second : "missing");
            }
            ASSERT_EQ(dictionary.count(), static_cast<int32>(model.size())) << "step " << step;
            if (step % 97 == 0)
                for (int32 i = 0; i < dictionary.count(); ++i) {
                    ASSERT_EQ(dictionary.at(i).key, model[i].first);
                    ASSERT_EQ(dictionary.at(i).value, model[i].second);
                }
        }
    }
}

uint32 hashPair(const TAssociation<int32, std::string>& pair, int32 buckets) {
    return static_cast<uint32>(pair.key * 7919) % static_cast<uint32>(buckets);
}

TEST(ContainersRandom, THashDictionaryAgreesWithUnorderedMap) {
    for (uint32 seed : kSeeds) {
        SCOPED_TRACE(seed);
        Random random(seed);
        THashDictionary<int32, std::string> dictionary(17, hashPair, {0, "missing"});
        std::unordered_map<int32, std::string> model;
        for (int32 step = 0; step < kSteps; ++step) {
            const int32 key = random.between(-50, 50);
            const std::string value = random.text();
            const int32 operation = random.between(0, 99);
            if (operation < 25) {
                EXPECT_TRUE(dictionary.set(key, value));
                model[key] = value;
            } else if (operation < 50) {
                EXPECT_EQ(dictionary.addIfAbsent(key, value), model.emplace(key, value).second);
            } else if (operation < 70) {
                EXPECT_EQ(dictionary.remove(key), model.erase(key) == 1);
            } else {
                const auto found = model.find(key);
                EXPECT_EQ(dictionary.contains(key), found != model.end());
                EXPECT_EQ(dictionary.lookup(key).value, found != model.end() ? found->second : "missing");
            }
            ASSERT_EQ(dictionary.count(), static_cast<int32>(model.size())) << "step " << step;
        }
        std::unordered_map<int32, std::string> walked;
        for (const auto& pair : walk(dictionary))
            EXPECT_TRUE(walked.emplace(pair.key, pair.value).second);
        EXPECT_EQ(walked, model);
    }
}

} // namespace
} // namespace Korvane
