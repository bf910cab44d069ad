#include "base/core/collections/arrays/cmarray.h"
#include "base/core/collections/lists/cmstack.h"
#include "base/core/collections/tests/cmcontainertesthelpers.h"
#include "base/core/object/classfactory.h"

#include <gtest/gtest.h>

namespace Korvane::CollectionsTests {
namespace {

TEST(CollectionsStack, PushPopTop) {
    ItemPool pool;
    CmStack stack;
    CollectionsItem* a = pool.make(1);
    CollectionsItem* b = pool.make(2);
    EXPECT_FALSE(stack.push(nullptr));
    EXPECT_TRUE(stack.push(a));
    EXPECT_TRUE(stack.push(b));
    EXPECT_EQ(stack.pop(), b);
    EXPECT_EQ(stack.top(), a);
    EXPECT_EQ(stack.pop(), a);
    EXPECT_EQ(stack.pop(), nullptr);
    EXPECT_EQ(stack.top(), nullptr);
    EXPECT_EQ(stack.removeBottom(), nullptr);
}

TEST(CollectionsStack, AddPutsAtTheBottomAndIterationRunsFromTheTop) {
    ItemPool pool;
    CmStack stack;
    stack.push(pool.make('A'));
    stack.push(pool.make('B'));
    stack.add(pool.make('C'));
    EXPECT_EQ(values(stack), (std::vector<int32>{'B', 'A', 'C'}));
    EXPECT_EQ(valueOf(stack.top()), 'B');
    EXPECT_EQ(valueOf(stack.removeBottom()), 'C');
    EXPECT_EQ(values(stack), (std::vector<int32>{'B', 'A'}));
}

TEST(CollectionsStack, OwningStackHandsOverOnPopAndReleasesTheRestOnce) {
    const int32 live = CollectionsItem::live;
    {
        CmStack stack;
        stack.setOwnership(true);
        stack.push(new CollectionsItem(1));
        stack.push(new CollectionsItem(2));
        stack.push(new CollectionsItem(3));
        CmObject* top = stack.pop();
        EXPECT_EQ(refCountOf(top), 1u);
        top->release();
        CmObject* bottom = stack.removeBottom();
        EXPECT_EQ(valueOf(bottom), 1);
        EXPECT_EQ(refCountOf(bottom), 1u);
        bottom->release();
        EXPECT_EQ(CollectionsItem::live, live + 1);
    }
    EXPECT_EQ(CollectionsItem::live, live);
}

TEST(CollectionsStack, FromAContainerCopyAndClone) {
    ItemPool pool;
    CmArray array;
    array.add(pool.make(1));
    array.add(pool.make(2));
    CmStack stack(array);
    EXPECT_EQ(valueOf(stack.top()), 1); // the source's first element is the top
    EXPECT_EQ(values(stack), (std::vector<int32>{1, 2}));
    CmStack copy(stack);
    EXPECT_EQ(values(copy), (std::vector<int32>{1, 2}));
    CmStack assigned;
    assigned.push(pool.make(5));
    assigned = stack;
    EXPECT_EQ(values(assigned), (std::vector<int32>{1, 2}));
    CmObject* cloned = stack.clone();
    EXPECT_STREQ(cloned->className(), "CmStack");
    EXPECT_EQ(values(*static_cast<CmStack*>(cloned)), (std::vector<int32>{1, 2}));
    EXPECT_TRUE(cloned->isTypeOf("CmLinkedList"));
    EXPECT_TRUE(cloned->isTypeOf("CmContainer"));
    EXPECT_FALSE(cloned->isTypeOf("CmLinkedList", false));
    EXPECT_EQ(cloned->getMetaClass(), ClassFactory::instance()->findClass("CmStack"));
    cloned->release();
}

} // namespace
} // namespace Korvane::CollectionsTests
