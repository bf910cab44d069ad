#include "base/core/collections/keyed/cmbtree.h"

#include "base/core/collections/arrays/cmarray.h"
#include "base/core/collections/keyed/tests/sortedhashtesthelpers.h"
#include "base/core/object/classfactory.h"

#include <gtest/gtest.h>

namespace Korvane::CollectionsTests {
namespace {

using Node = CmBTree::Node;

// The values of a node's keys.
std::vector<int32> keysOf(const Node* node) {
    std::vector<int32> result;
    for (int32 i = 0; i < node->keyCount; ++i)
        result.push_back(valueOf(node->keys[i]));
    return result;
}

// Checks the B-tree invariants below a node; answers the depth of its leaves and counts its keys.
int32 checkNode(const CmBTree& tree, const Node* node, const Node* parent, int32& keys) {
    const int32 order = tree.getOrder();
    EXPECT_EQ(node->parent, parent);
    EXPECT_LE(node->keyCount, order - 1);
    EXPECT_GE(node->keyCount, parent ? (order - 1) / 2 : 1);
    for (int32 i = node->keyCount; i < order; ++i)
        EXPECT_EQ(node->keys[i], nullptr);
    for (int32 i = node->keyCount + 1; i <= order; ++i)
        EXPECT_EQ(node->children[i], nullptr);
    keys += node->keyCount;
    if (!node->children[0]) {
        for (int32 i = 0; i <= node->keyCount; ++i)
            EXPECT_EQ(node->children[i], nullptr);
        return 1;
    }
    int32 depth = -1;
    for (int32 i = 0; i <= node->keyCount; ++i) {
        const Node* child = node->children[i];
        EXPECT_NE(child, nullptr);
        if (!child) return depth;
        // Child i holds elements not greater than key i and not less than key i-1.
        if (i < node->keyCount) {
            EXPECT_LE(child->keys[child->keyCount - 1]->compare(node->keys[i]), 0);
        }
        if (i > 0) {
            EXPECT_GE(child->keys[0]->compare(node->keys[i - 1]), 0);
        }
        int32 childDepth = checkNode(tree, child, node, keys);
        if (depth < 0) depth = childDepth;
        EXPECT_EQ(childDepth, depth) << "leaves at different depths";
    }
    return depth + 1;
}

void checkTree(const CmBTree& tree) {
    const Node* root = tree.getRoot();
    if (!root) {
        EXPECT_EQ(tree.count(), 0);
        EXPECT_EQ(tree.height(), 0);
        return;
    }
    int32 keys = 0;
    int32 depth = checkNode(tree, root, nullptr, keys);
    EXPECT_EQ(keys, tree.count());
    EXPECT_EQ(depth, tree.height());
}

TEST(CollectionsSortedBTree, OrderThreeSplitsOnTheThirdElement) {
    ItemPool pool;
    CmBTree tree;
    EXPECT_EQ(tree.getOrder(), 3);
    for (int32 value : {1, 2, 3})
        ASSERT_TRUE(tree.add(pool.make(value)));
    const Node* root = tree.getRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(keysOf(root), (std::vector<int32>{2}));
    EXPECT_EQ(keysOf(root->children[0]), (std::vector<int32>{1}));
    EXPECT_EQ(keysOf(root->children[1]), (std::vector<int32>{3}));
    for (int32 value : {4, 5})
        ASSERT_TRUE(tree.add(pool.make(value)));
    root = tree.getRoot();
    EXPECT_EQ(keysOf(root), (std::vector<int32>{2, 4}));
    EXPECT_EQ(keysOf(root->children[0]), (std::vector<int32>{1}));
    EXPECT_EQ(keysOf(root->children[1]), (std::vector<int32>{3}));
    EXPECT_EQ(keysOf(root->children[2]), (std::vector<int32>{5}));
    EXPECT_EQ(tree.height(), 2);
    EXPECT_EQ(tree.count(), 5);
    EXPECT_EQ(tree.size(), 5);
    checkTree(tree);
}

TEST(CollectionsSortedBTree, OrderBelowThreeIsThree) {
    for (int32 order : {-5, 0, 1, 2, 3}) {
        CmBTree tree(order);
        EXPECT_EQ(tree.getOrder(), 3) << order;
    }
    EXPECT_EQ(CmBTree(7).getOrder(), 7);
}

TEST(CollectionsSortedBTree, EqualElementsGoBehindAndFindReturnsTheFirstOnThePath) {
    ItemPool pool;
    CmBTree tree;
    for (int32 value : {1, 2, 3})
        tree.add(pool.make(value));
    CollectionsItem* secondTwo = pool.make(2);
    tree.add(secondTwo);
    // The new 2 lands behind the stored one in iteration order.
    EXPECT_EQ(elementsOf(tree), (std::vector<CmObject*>{pool.items[0], pool.items[1], secondTwo, pool.items[2]}));
    // The root holds the first 2, which the search meets before the second one in a leaf.
    CollectionsItem two(2);
    EXPECT_EQ(tree.findEqual(&two), pool.items[1]);
    EXPECT_EQ(tree.countEqual(&two), 2);
    EXPECT_TRUE(tree.contains(&two));
    CollectionsItem nine(9);
    EXPECT_EQ(tree.findEqual(&nine), nullptr);
    EXPECT_FALSE(tree.contains(&nine));
    EXPECT_EQ(tree.findEqual(nullptr), nullptr);
    EXPECT_EQ(tree.countEqual(nullptr), 0);
    // compare-equal removal takes the one the search finds.
    EXPECT_TRUE(tree.remove(&two));
    EXPECT_EQ(elementsOf(tree), (std::vector<CmObject*>{pool.items[0], secondTwo, pool.items[2]}));
    checkTree(tree);
}

TEST(CollectionsSortedBTree, IdentityRemovalFindsAnElementLeftOfAnEqualKey) {
    // Order 4 keeps two equal keys in the left node of a split, left of the equal median.
    ItemPool pool;
    CmBTree tree(4);
    for (int32 i = 0; i < 4; ++i)
        tree.add(pool.make(5));
    const Node* root = tree.getRoot();
    ASSERT_EQ(root->keyCount, 1);
    ASSERT_EQ(root->keys[0], pool.items[2]);
    EXPECT_EQ(root->children[0]->keys[0], pool.items[0]);
    // The first 5 lies left of the equal root key, off the path of the element's own descent.
    std::unique_ptr<CmIterator> iterator(tree.newIterator());
    ASSERT_EQ(iterator->current(), pool.items[0]);
    EXPECT_TRUE(tree.remove(iterator.get()));
    EXPECT_EQ(elementsOf(tree), (std::vector<CmObject*>{pool.items[1], pool.items[2], pool.items[3]}));
    EXPECT_TRUE(tree.removeAt(0));
    EXPECT_EQ(elementsOf(tree), (std::vector<CmObject*>{pool.items[2], pool.items[3]}));
    EXPECT_FALSE(tree.removeAt(2));
    EXPECT_FALSE(tree.remove(static_cast<CmIterator*>(nullptr)));
    checkTree(tree);
}

TEST(CollectionsSortedBTree, RemovalCases) {
    ItemPool pool;
    {
        CmBTree single;
        single.add(pool.make(1));
        EXPECT_TRUE(single.remove(pool.items[0]));
        EXPECT_EQ(single.getRoot(), nullptr);
        EXPECT_EQ(single.count(), 0);
        EXPECT_EQ(single.height(), 0);
        EXPECT_FALSE(single.remove(pool.items[0]));
        EXPECT_FALSE(single.remove(static_cast<CmObject*>(nullptr)));
    }
    // Removing an inner key puts its in-order successor in its place.
    CmBTree tree;
    for (int32 value : {1, 2, 3, 4, 5})
        tree.add(pool.make(value));
    ASSERT_EQ(keysOf(tree.getRoot()), (std::vector<int32>{2, 4}));
    CollectionsItem two(2);
    EXPECT_TRUE(tree.remove(&two));
    checkTree(tree);
    EXPECT_EQ(values(tree), (std::vector<int32>{1, 3, 4, 5}));
    EXPECT_EQ(valueOf(tree.getRoot()->keys[0]), 3);
    // Down to nothing, in an order that borrows and merges on both sides.
    for (int32 value : {4, 1, 5, 3}) {
        CollectionsItem probe(value);
        EXPECT_TRUE(tree.remove(&probe)) << value;
        checkTree(tree);
    }
    EXPECT_EQ(tree.getRoot(), nullptr);
}

TEST(CollectionsSortedBTree, IteratorWalksInOrderBothWays) {
    expectEmptyIteration(CmBTree());

    ItemPool pool;
    CmBTree tree(5);
    std::vector<int32> expected;
    for (int32 i = 0; i < 60; ++i) {
        int32 value = (i * 37) % 61;
        tree.add(pool.make(value));
        expected.push_back(value);
    }
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(values(tree), expected);
    EXPECT_EQ(valuesBack(tree), std::vector<int32>(expected.rbegin(), expected.rend()));
    std::unique_ptr<CmIterator> iterator(tree.newIterator());
    EXPECT_EQ(valueOf(iterator->advance(10)), expected[10]);
    EXPECT_EQ(valueOf(iterator->goBack(4)), expected[6]);
    EXPECT_EQ(valueOf(iterator->previous()), expected[6]);
    EXPECT_EQ(valueOf(iterator->next()), expected[5]);
    iterator->first();
    EXPECT_EQ(valueOf(iterator->current()), expected.front());
    iterator->last();
    EXPECT_EQ(valueOf(iterator->current()), expected.back());
    iterator->next();
    EXPECT_TRUE(iterator->isDone());
    EXPECT_EQ(valueOf(tree.at(59)), expected.back());
    EXPECT_EQ(tree.at(60), nullptr);
    checkTree(tree);
}

TEST(CollectionsSortedBTree, RemoveAllDiscardsEveryElementByTheMode) {
    const int32 baseline = CollectionsItem::live;
    {
        CmBTree owning;
        owning.setOwnership(true);
        for (int32 i = 0; i < 50; ++i)
            owning.add(new CollectionsItem(i % 7));
        owning.removeAll();
        EXPECT_EQ(CollectionsItem::live, baseline);
        EXPECT_EQ(owning.getRoot(), nullptr);
        owning.add(new CollectionsItem(1)); // destroyed with the tree
    }
    EXPECT_EQ(CollectionsItem::live, baseline);

    ItemPool pool;
    for (int32 i = 0; i < 20; ++i)
        pool.make(i);
    {
        CmBTree shared;
        shared.setShared(true);
        for (CollectionsItem* item : pool.items)
            shared.add(item);
        EXPECT_EQ(refCountOf(pool.items[7]), 2u);
        shared.removeAll();
        for (CollectionsItem* item : pool.items)
            EXPECT_EQ(refCountOf(item), 1u);
        shared.add(pool.items[0]);
    }
    EXPECT_EQ(refCountOf(pool.items[0]), 1u);
    {
        CmBTree none;
        for (CollectionsItem* item : pool.items)
            none.add(item);
    }
    for (CollectionsItem* item : pool.items)
        EXPECT_EQ(refCountOf(item), 1u);
}

TEST(CollectionsSortedBTree, ClassRecordCopiesAndConstructionFromAnyContainer) {
    FObject* made = ClassFactory::instance()->createInstanceByName("CmBTree");
    ASSERT_NE(made, nullptr);
    auto* fromFactory = static_cast<CmBTree*>(made);
    EXPECT_EQ(fromFactory->getOrder(), 3);
    fromFactory->release();

    const int32 baseline = CollectionsItem::live;
    CmBTree owning(6);
    owning.setOwnership(true);
    for (int32 value : {4, 2, 9, 2})
        owning.add(new CollectionsItem(value));
    CmBTree copy(owning);
    EXPECT_EQ(copy.getOrder(), 6);
    EXPECT_EQ(copy.getOwnership(), CmContainer::kOwnOwning);
    EXPECT_EQ(values(copy), (std::vector<int32>{2, 2, 4, 9}));
    EXPECT_NE(copy.at(0), owning.at(0));
    EXPECT_EQ(CollectionsItem::live - baseline, 8);
    CmObject* cloned = copy.clone();
    ASSERT_NE(cloned, nullptr);
    EXPECT_EQ(values(*static_cast<CmBTree*>(cloned)), (std::vector<int32>{2, 2, 4, 9}));
    cloned->release();

    ItemPool pool;
    CmArray array;
    for (int32 value : {3, 1, 2})
        array.add(pool.make(value));
    CmBTree fromArray(array);
    EXPECT_EQ(fromArray.getOrder(), 3);
    EXPECT_EQ(values(fromArray), (std::vector<int32>{1, 2, 3}));
    copy = fromArray;
    EXPECT_EQ(copy.getOrder(), 3);
    EXPECT_EQ(copy.getOwnership(), CmContainer::kOwnNone);
    EXPECT_EQ(values(copy), (std::vector<int32>{1, 2, 3}));
    EXPECT_EQ(CollectionsItem::live - baseline, 4 + 3);
}

struct TreeRun {
    int16 mode;
    int32 order;
};

void PrintTo(const TreeRun& run, std::ostream* out) {
    *out << "mode " << run.mode << ", order " << run.order;
}

class CollectionsSortedBTreeModel : public ::testing::TestWithParam<TreeRun> {};

TEST_P(CollectionsSortedBTreeModel, AgreesWithMultimap) {
    const TreeRun run = GetParam();
    for (auto [seed, keyRange] : {std::pair<uint32, int32>{11, 10}, {12, 300}, {13, 2}, {14, 10000}}) {
        CmBTree tree(run.order);
        runSortedModel<CmBTree>(tree, run.mode, seed * 31u + static_cast<uint32>(run.order * 3 + run.mode), 3000,
                                keyRange, false, [](const CmBTree& t) { checkTree(t); });
        if (HasFatalFailure() || HasNonfatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(CollectionsSorted, CollectionsSortedBTreeModel,
                         ::testing::Values(TreeRun{0, 3}, TreeRun{1, 3}, TreeRun{2, 3}, TreeRun{0, 4}, TreeRun{1, 5},
                                           TreeRun{2, 6}, TreeRun{1, 9}),
                         [](const ::testing::TestParamInfo<TreeRun>& info) {
                             return std::string(modeName(info.param.mode)) + "Order" + std::to_string(info.param.order);
                         });

} // namespace
} // namespace Korvane::CollectionsTests
