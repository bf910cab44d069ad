#include "base/core/containers/tarray.h"
#include "base/core/containers/tests/containertesthelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Korvane {
namespace {

struct GrowthCase {
    int32 initialCapacity;
    int32 growth;
    int32 adds;
    std::vector<int32> sizesAfterEachAdd; // 0 where that add must fail
};

TEST(ContainersTArray, GrowsByStepDoublesOrRefuses) {
    const GrowthCase cases[] = {
        {0, 10, 21, {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 30}},
        {0, -1, 21, {10, 10, 10, 10, 10, 10, 10, 10, 10, 10, 20, 20, 20, 20, 20, 20, 20, 20, 20, 20, 40}},
        {0, 0, 1, {0}},
        {2, 0, 3, {2, 2, 0}},
        {3, 5, 4, {3, 3, 3, 8}},
        {3, -1, 4, {3, 3, 3, 6}},
        {0, -7, 1, {0}}, // a negative step other than -1 never grows
    };
    for (const GrowthCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "capacity " << c.initialCapacity << " growth " << c.growth);
        TArray<int32> array(c.initialCapacity, c.growth);
        EXPECT_EQ(array.size(), c.initialCapacity);
        int32 expectedCount = 0;
        for (int32 i = 0; i < c.adds; ++i) {
            const int32 expectedSize = c.sizesAfterEachAdd[i];
            const int32 sizeBefore = array.size();
            EXPECT_EQ(array.add(i), expectedSize != 0) << "add " << i;
            if (expectedSize != 0) ++expectedCount;
            EXPECT_EQ(array.size(), expectedSize != 0 ? expectedSize : sizeBefore) << "add " << i;
            EXPECT_EQ(array.count(), expectedCount);
        }
        for (int32 i = 0; i < expectedCount; ++i)
            EXPECT_EQ(array.at(i), i);
    }
}

TEST(ContainersTArray, OneArgumentConstructorIsTheGrowthStep) {
    TArray<int32> array(3);
    EXPECT_EQ(array.size(), 0);
    EXPECT_TRUE(array.add(1));
    EXPECT_EQ(array.size(), 3);
    array.setGrowDoubling(true);
    for (int32 i = 0; i < 3; ++i)
        array.add(i);
    EXPECT_EQ(array.size(), 6);
    array.setGrowDoubling(false);
    for (int32 i = 0; i < 3; ++i)
        array.add(i);
    EXPECT_EQ(array.size(), 16);
}

TEST(ContainersTArray, OutOfRangeAccessAnswersTheEmptyValue) {
    int32 a = 1, b = 2;
    TArray<int32*> array;
    array.add(&a);
    array.add(&b);
    EXPECT_FALSE(array.removeAt(array.count()));
    EXPECT_FALSE(array.removeAt(-1));
    EXPECT_EQ(array.at(-1), nullptr);
    EXPECT_EQ(&array.at(-1), &array.getEmptyValue());
    EXPECT_EQ(&array.at(2), &array.getEmptyValue());
    EXPECT_EQ(&array.lookup(nullptr), &array.getEmptyValue());
    EXPECT_EQ(array.indexOf(nullptr), -1);
    EXPECT_EQ(array.at(1), &b);
    EXPECT_EQ(array.count(), 2);
}

TEST(ContainersTArray, RemovingMovesLaterElementsDownAndKeepsStorage) {
    TArray<std::string> array;
    for (const char* text : {"a", "b", "c", "b"})
        array.add(text);
    EXPECT_TRUE(array.remove(std::string("b"))); // the first equal one
    EXPECT_EQ(array.count(), 3);
    EXPECT_EQ(array.at(0), "a");
    EXPECT_EQ(array.at(1), "c");
    EXPECT_EQ(array.at(2), "b");
    EXPECT_FALSE(array.remove(std::string("x")));
    EXPECT_TRUE(array.removeAt(0));
    EXPECT_EQ(array.at(0), "c");
    EXPECT_EQ(array.size(), 10);
    array.removeAll();
    EXPECT_EQ(array.count(), 0);
    EXPECT_TRUE(array.isEmpty());
    EXPECT_EQ(array.size(), 10);
    EXPECT_FALSE(array.remove(std::string("c")));
}

TEST(ContainersTArray, InsertAtMovesLaterElementsUp) {
    TArray<int32> array(0, 2);
    EXPECT_FALSE(array.insertAt(1, 5)); // beyond count
    EXPECT_FALSE(array.insertAt(-1, 5));
    EXPECT_TRUE(array.insertAt(0, 3));
    EXPECT_TRUE(array.insertAt(0, 1));
    EXPECT_TRUE(array.insertAt(1, 2)); // grows while inserting
    EXPECT_TRUE(array.insertAt(3, 4)); // at count: appends
    ASSERT_EQ(array.count(), 4);
    for (int32 i = 0; i < 4; ++i)
        EXPECT_EQ(array.at(i), i + 1);
}

TEST(ContainersTArray, AddingItsOwnElementSurvivesGrowthAndShifting) {
    TArray<std::string> array(1, 1);
    array.add(std::string(40, 'x'));     // long enough to live on the heap
    EXPECT_TRUE(array.add(array.at(0))); // grows: the argument's storage is freed meanwhile
    EXPECT_TRUE(array.insertAt(0, array.at(1)));
    ASSERT_EQ(array.count(), 3);
    for (int32 i = 0; i < 3; ++i)
        EXPECT_EQ(array.at(i), std::string(40, 'x'));
}

TEST(ContainersTArray, ResizeZeroFreesAndSmallerCuts) {
    TArray<int32> array;
    for (int32 i = 0; i < 5; ++i)
        array.add(i);
    EXPECT_FALSE(array.resize(-1));
    EXPECT_TRUE(array.resize(3));
    EXPECT_EQ(array.size(), 3);
    EXPECT_EQ(array.count(), 3);
    EXPECT_EQ(array.at(2), 2);
    EXPECT_EQ(array.at(3), 0);
    EXPECT_TRUE(array.resize(0));
    EXPECT_EQ(array.size(), 0);
    EXPECT_EQ(array.count(), 0);
    EXPECT_TRUE(array.add(7));
    EXPECT_EQ(array.size(), 10);
}

TEST(ContainersTArray, CountEqualLookupAndContains) {
    using ContainerTests::Keyed;
    TArray<Keyed> array;
    array.add({1, 10});
    array.add({2, 20});
    array.add({1, 30});
    EXPECT_EQ(array.countEqual({1, 0}), 2);
    EXPECT_EQ(array.countEqual({3, 0}), 0);
    EXPECT_EQ(array.lookup({1, 0}).payload, 10);
    EXPECT_TRUE(array.contains({2, 0}));
    EXPECT_FALSE(array.contains({3, 0}));
    EXPECT_EQ(array.indexOf({2, 0}), 1);
}

TEST(ContainersTArray, IteratorOnEmptyArrayIsDoneAndStaysDoneAfterLast) {
    TArray<int32*> array;
    TIterator<int32*>* iterator = array.newIterator();
    ASSERT_NE(iterator, nullptr);
    EXPECT_TRUE(iterator->done());
    iterator->last();
    EXPECT_TRUE(iterator->done());
    EXPECT_EQ(iterator->next(), nullptr);
    EXPECT_EQ(iterator->previous(), nullptr);
    EXPECT_TRUE(iterator->done());
    delete iterator;
}

TEST(ContainersTArray, IteratorWalksBothWaysAndDoesNotMovePastTheEnds) {
    TArray<int32> array;
    for (int32 i = 1; i <= 3; ++i)
        array.add(i);
    TIterator<int32>* iterator = array.newIterator();
    std::vector<int32> forward;
    while (!iterator->done())
        forward.push_back(iterator->next());
    EXPECT_EQ(forward, (std::vector<int32>{1, 2, 3}));
    EXPECT_EQ(iterator->next(), 0); // done: empty value, no move
    iterator->last();
    EXPECT_EQ(iterator->current(), 3);
    std::vector<int32> backward;
    while (!iterator->done())
        backward.push_back(iterator->previous());
    EXPECT_EQ(backward, (std::vector<int32>{3, 2, 1}));
    EXPECT_EQ(iterator->previous(), 0);
    EXPECT_TRUE(iterator->done());
    iterator->first();
    EXPECT_EQ(iterator->current(), 1);
    delete iterator;
}

TEST(ContainersTArray, RemoveByIteratorTakesTheCurrentElementOnly) {
    int32 a = 1;
    TArray<int32*> array;
    array.add(nullptr); // an element equal to the empty value
    array.add(&a);
    TIterator<int32*>* iterator = array.newIterator();
    iterator->next();
    EXPECT_TRUE(array.remove(*iterator)); // stands on &a
    EXPECT_EQ(array.count(), 1);
    EXPECT_EQ(array.at(0), nullptr);
    EXPECT_TRUE(iterator->done());
    EXPECT_FALSE(array.remove(*iterator)); // done: must not take the null element
    EXPECT_EQ(array.count(), 1);
    delete iterator;
}

TEST(ContainersTArray, NewInstanceIsEmptyWithStepTenAndCopiesAreDeep) {
    TArray<std::string> array(2, -1);
    array.add("one");
    array.add("two");
    TContainer<std::string>* fresh = array.newInstance();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->count(), 0);
    EXPECT_EQ(fresh->size(), 0);
    fresh->add("x");
    EXPECT_EQ(fresh->size(), 10);
    delete fresh;

    TArray<std::string> copy(array);
    copy.at(0) = "changed";
    EXPECT_EQ(array.at(0), "one");
    EXPECT_EQ(copy.count(), 2);
    EXPECT_EQ(copy.size(), 2);
    copy.add("three"); // keeps the doubling step
    EXPECT_EQ(copy.size(), 4);
    copy = array;
    EXPECT_EQ(copy.at(0), "one");
    EXPECT_EQ(copy.count(), 2);
}

TEST(ContainersTArray, DefaultElementAccessThroughTheBaseInterface) {
    TArray<int32> array;
    for (int32 i = 0; i < 4; ++i)
        array.add(i * 10);
    TContainer<int32>& container = array;
    // The base's walking versions must agree with the array's own.
    EXPECT_EQ(container.TContainer<int32>::at(2), 20);
    EXPECT_EQ(&container.TContainer<int32>::at(4), &array.getEmptyValue());
    EXPECT_EQ(&container.TContainer<int32>::at(-1), &array.getEmptyValue());
    EXPECT_EQ(&container.TContainer<int32>::lookup(30), &array.at(3));
    EXPECT_TRUE(container.TContainer<int32>::contains(10));
    EXPECT_EQ(container.TContainer<int32>::countEqual(10), 1);
    EXPECT_FALSE(container.TContainer<int32>::contains(11));
}

} // namespace
} // namespace Korvane
