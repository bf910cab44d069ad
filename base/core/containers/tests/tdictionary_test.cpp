#include "base/core/containers/tdictionary.h"
#include "base/core/containers/thashdictionary.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Korvane {
namespace {

TEST(ContainersTDictionary, MissingKeyAnswersTheDefaultPair) {
    TDictionary<int32, int32> dictionary({-1, -1});
    EXPECT_EQ(dictionary.lookup(3).value, -1);
    EXPECT_EQ(&dictionary.lookup(3), &dictionary.getEmptyValue());
    EXPECT_EQ(dictionary.at(0).key, -1);
    EXPECT_TRUE(dictionary.add(3, 30));
    EXPECT_EQ(dictionary.lookup(3).value, 30);
    EXPECT_EQ(dictionary.lookup(4).value, -1);
    TDictionary<int32, int32>* fresh = dictionary.newInstance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->count(), 0);
    EXPECT_EQ(fresh->lookup(3).value, -1);
    delete fresh;
}

TEST(ContainersTDictionary, KeepsOrderOfAddingAndFindsTheFirstMatch) {
    TDictionary<std::string, std::string> dictionary;
    dictionary.add("Name", "first");
    dictionary.add("name", "lower");
    dictionary.add("Name", "second");
    EXPECT_EQ(dictionary.count(), 3);
    EXPECT_EQ(dictionary.lookup("Name").value, "first");
    EXPECT_EQ(dictionary.lookup("name").value, "lower"); // keys compare case-sensitively
    EXPECT_FALSE(dictionary.contains("NAME"));
    EXPECT_EQ(dictionary.at(2).value, "second");
    EXPECT_EQ(dictionary.countEqual({"Name", ""}), 2);
    EXPECT_TRUE(dictionary.remove("Name"));
    EXPECT_EQ(dictionary.lookup("Name").value, "second");
    EXPECT_FALSE(dictionary.remove("absent"));
    EXPECT_EQ(dictionary.at(0).key, "name");
}

TEST(ContainersTDictionary, SetReplacesOrAppendsAndAddIfAbsentLeavesExistingPairs) {
    TDictionary<std::string, std::string> dictionary;
    EXPECT_TRUE(dictionary.set("a", "1"));
    EXPECT_TRUE(dictionary.set("b", "2"));
    EXPECT_TRUE(dictionary.set("a", "3"));
    EXPECT_EQ(dictionary.count(), 2);
    EXPECT_EQ(dictionary.lookup("a").value, "3");
    EXPECT_FALSE(dictionary.addIfAbsent("b", "4"));
    EXPECT_EQ(dictionary.lookup("b").value, "2");
    EXPECT_TRUE(dictionary.addIfAbsent("c", "5"));
    EXPECT_EQ(dictionary.getLast().key, "c");
    TDictionary<std::string, std::string> copy(dictionary);
    copy.set("a", "changed");
    EXPECT_EQ(dictionary.lookup("a").value, "3");
    EXPECT_EQ(copy.count(), 3);
}

TEST(ContainersTDictionary, PairsActAsAStackThroughTheListOperations) {
    int32 windowA = 0, windowB = 0;
    TDictionary<int32*, bool> stack;
    stack.prepend({&windowA, true});
    stack.prepend({&windowB, false});
    EXPECT_EQ(stack.getFirst().key, &windowB);
    EXPECT_TRUE(stack.remove(&windowB));
    EXPECT_EQ(stack.getFirst().key, &windowA);
    EXPECT_TRUE(stack.removeFirst().value);
    EXPECT_EQ(stack.getFirst().key, nullptr); // empty pair (null, false)
    EXPECT_FALSE(stack.getFirst().value);
}

uint32 hashModulo(const TAssociation<unsigned long, long>& pair, int32 buckets) {
    return static_cast<uint32>(pair.key % static_cast<unsigned long>(buckets));
}

TEST(ContainersTHashDictionary, MissingKeyAnswersTheEmptyPairsValue) {
    THashDictionary<unsigned long, long> index(10, hashModulo, {0, -1});
    EXPECT_EQ(index.lookup(7).value, -1);
    EXPECT_TRUE(index.addIfAbsent(7, 0));
    EXPECT_TRUE(index.addIfAbsent(17, 1));
    EXPECT_FALSE(index.addIfAbsent(7, 2)); // present: nothing changes
    EXPECT_EQ(index.count(), 2);
    EXPECT_EQ(index.lookup(7).value, 0);
    EXPECT_EQ(index.lookup(17).value, 1);
    EXPECT_EQ(index.lookup(27).value, -1);
    EXPECT_EQ(index.size(), 10);
}

TEST(ContainersTHashDictionary, KeyOperationsAndBucketOrder) {
    THashDictionary<unsigned long, long> dictionary(10, hashModulo);
    dictionary.add(13, 1);
    dictionary.add(2, 2);
    dictionary.add(3, 3);
    dictionary.add(13, 4); // no check for an equal key
    std::vector<long> values;
    TIterator<TAssociation<unsigned long, long>>* iterator = dictionary.newIterator();
    while (!iterator->done())
        values.push_back(iterator->next().value);
    delete iterator;
    EXPECT_EQ(values, (std::vector<long>{2, 1, 3, 4}));
    EXPECT_TRUE(dictionary.contains(13));
    EXPECT_TRUE(dictionary.remove(13));
    EXPECT_EQ(dictionary.lookup(13).value, 4);
    EXPECT_TRUE(dictionary.set(13, 5));
    EXPECT_EQ(dictionary.lookup(13).value, 5);
    EXPECT_TRUE(dictionary.set(23, 6));
    EXPECT_EQ(dictionary.count(), 4);
    EXPECT_FALSE(dictionary.remove(99));
    THashDictionary<unsigned long, long> copy(dictionary);
    dictionary.removeAll();
    EXPECT_FALSE(dictionary.contains(13));
    EXPECT_EQ(copy.lookup(23).value, 6);
}

} // namespace
} // namespace Korvane
