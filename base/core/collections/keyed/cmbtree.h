// The B-tree of CmObject pointers and its in-order iterator.
#pragma once

#include "base/core/collections/cmcontainer.h"

namespace Korvane {

// Keeps its elements in a B-tree ordered by their compare, with nodes of at most order-1 elements
// (order 3, the default, makes a 2-3 tree). Duplicates are allowed: an element equal to stored ones
// goes behind them, so iteration shows equal elements in insertion order. The tree's own operations
// never call equals: equality is compare == 0, identity is pointer comparison. The size word is the
// element count.
class CmBTree : public CmContainer {
    KR_DECLARE_CMOBJECT(CmBTree, CmContainer)

    // A node: up to order-1 keys (one spare slot holds the overflow before a split) and, in an inner
    // node, keyCount+1 children. Slots beyond the counts are null.
    struct Node {
        int32 keyCount;
        Node* parent;
        CmObject** keys; // order slots
        Node** children; // order+1 slots, all null in a leaf
    };

    // An order below 3 is taken as 3.
    explicit CmBTree(int32 order = 3);
    // The same order, then addAll (source).
    CmBTree(const CmBTree& source);
    // Order 3, then addAll (source).
    explicit CmBTree(const CmContainer& source);
    // Empties this tree, takes the source's order, then addAll (source).
    CmBTree& operator=(const CmBTree& source);
    ~CmBTree() override;

    int32 size() const override { return sizeWord; }
    int32 count() const override { return sizeWord; }
    bool isEmpty() const override { return sizeWord == 0; }
    // Sorted insertion; false for null or when a node cannot be allocated (the tree is then unchanged).
    bool add(CmObject* object) override;
    // Removes the iterator's current element itself (found by identity).
    bool remove(CmIterator* iterator) override;
    // Removes the element the equality search finds for the object (compare == 0).
    bool remove(CmObject* object) override;
    // The element at the index in iteration order, removed by identity.
    bool removeAt(int32 index) override;
    // Frees every node and discards every element by the mode.
    void removeAll() override;
    // An element with compare (key) == 0: the first met on the search path from the root.
    CmObject* findEqual(const CmObject* key) const override;
    bool contains(const CmObject* key) const override;
    // Number of elements with key.compare (element) == 0.
    int32 countEqual(const CmObject* key) const override;
    // In ascending order, from the smallest element.
    CmIterator* newIterator() const override;

    // Number of levels (0 for an empty tree).
    int32 height() const;
    int32 getOrder() const { return order; }
    const Node* getRoot() const { return root; }

protected:
    // The node and key index of an element that compares equal to the key; null when none.
    Node* findEqualNode(const CmObject* key, int32& index) const;
    // The node and key index of that very object; null when it is not stored.
    Node* findIdenticalNode(const CmObject* object, int32& index) const;
    // Takes the key at index out of the node, rebalances, and discards the element by the mode.
    bool removeKeyAt(Node* node, int32 index);

private:
    int32 minKeys() const { return (order - 1) / 2; }
    Node* newNode() const;
    static void freeNode(Node* node);
    // Frees a subtree; its elements are discarded by the mode when the flag is set.
    void freeSubtree(Node* node, bool discardElements);

    // Where an element goes in a node: behind every key it compares at least equal to.
    static int32 position(const Node* node, const CmObject* element);
    // Index of the first key with key.compare (that key) == 0 (-1), of the very object (-1), of a child (-1).
    static int32 indexOfEqualKey(const Node* node, const CmObject* key);
    static int32 indexOfKey(const Node* node, const CmObject* object);
    static int32 indexOfChild(const Node* node, const Node* child);
    // Puts the key at index with the given child right of it.
    static void insertKey(Node* node, int32 index, CmObject* key, Node* rightChild);
    // Takes the key at index out together with its right child (rightSide) or its left child.
    static bool removeKey(Node* node, int32 index, bool rightSide);
    // Appends the separator (with right's first child) and then right's keys and children to left, and
    // frees right.
    static void mergeNodes(Node* left, CmObject* separator, Node* right);
    // Identity search below a node, following the branches whose range admits the object.
    static Node* searchIdentical(Node* node, const CmObject* object, int32& index);
    // Identity search through every node.
    static Node* walkIdentical(Node* node, const CmObject* object, int32& index);

    int32 order;
    Node* root = nullptr;

    friend class CmBTreeIterator;
};

// Walks a CmBTree in ascending order; done when the node is null.
class CmBTreeIterator : public CmIterator {
public:
    // Starts on the smallest element.
    explicit CmBTreeIterator(const CmBTree* tree) noexcept;
    ~CmBTreeIterator() override;

    bool isDone() const override { return node == nullptr; }
    // The element, then the in-order successor.
    CmObject* next() override;
    // The element, then the in-order predecessor.
    CmObject* previous() override;
    CmObject* current() const override;
    // The leftmost leaf, index 0.
    void first() override;
    // The rightmost leaf, its last key.
    void last() override;

private:
    using Node = CmBTree::Node;
    const CmBTree* tree() const { return static_cast<const CmBTree*>(container); }
    void toSuccessor();
    void toPredecessor();
    // Moves to the parent and answers the index of the child it came from; at the root the iterator
    // becomes done and the answer is -1.
    int32 toParent();

    Node* node = nullptr;
    int32 index = 0;
};

} // namespace Korvane
