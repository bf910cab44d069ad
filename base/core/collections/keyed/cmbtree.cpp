#include "base/core/collections/keyed/cmbtree.h"

#include <new>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(CmBTree, CmContainer)

namespace {

// The leftmost / rightmost leaf below a node (the node itself when it is a leaf).
CmBTree::Node* leftmostLeaf(CmBTree::Node* node) {
    while (node->children[0])
        node = node->children[0];
    return node;
}

CmBTree::Node* rightmostLeaf(CmBTree::Node* node) {
    while (node->children[node->keyCount])
        node = node->children[node->keyCount];
    return node;
}

} // namespace

CmBTree::CmBTree(int32 order) : order(order < 3 ? 3 : order) {}

CmBTree::CmBTree(const CmBTree& source) : CmContainer(source), order(source.order) {
    addAll(&source);
}

CmBTree::CmBTree(const CmContainer& source) : CmContainer(source), order(3) {
    addAll(&source);
}

CmBTree& CmBTree::operator=(const CmBTree& source) {
    if (this == &source) return *this;
    removeAll();
    order = source.order;
    addAll(&source);
    return *this;
}

CmBTree::~CmBTree() {
    removeAll();
}

// --- nodes ---

CmBTree::Node* CmBTree::newNode() const {
    Node* node = new (std::nothrow) Node{0, nullptr, nullptr, nullptr};
    if (!node) return nullptr;
    node->keys = new (std::nothrow) CmObject*[static_cast<size_t>(order)]();
    node->children = new (std::nothrow) Node*[static_cast<size_t>(order) + 1]();
    if (!node->keys || !node->children) {
        freeNode(node);
        return nullptr;
    }
    return node;
}

void CmBTree::freeNode(Node* node) {
    if (!node) return;
    delete[] node->keys;
    delete[] node->children;
    delete node;
}

void CmBTree::freeSubtree(Node* node, bool discardElements) {
    if (!node) return;
    if (discardElements)
        for (int32 i = 0; i < node->keyCount; ++i)
            releaseElement(node->keys[i]);
    for (int32 i = 0; i <= node->keyCount; ++i)
        freeSubtree(node->children[i], discardElements);
    freeNode(node);
}

int32 CmBTree::position(const Node* node, const CmObject* element) {
    const int32 n = node->keyCount;
    if (n == 0 || element->compare(node->keys[0]) < 0) return 0;
    if (element->compare(node->keys[n - 1]) >= 0) return n;
    for (int32 i = n - 2; i >= 0; --i)
        if (element->compare(node->keys[i]) >= 0) return i + 1;
    return 0;
}

int32 CmBTree::indexOfEqualKey(const Node* node, const CmObject* key) {
    for (int32 i = 0; i < node->keyCount; ++i)
        if (key->compare(node->keys[i]) == 0) return i;
    return -1;
}

int32 CmBTree::indexOfKey(const Node* node, const CmObject* object) {
    for (int32 i = 0; i < node->keyCount; ++i)
        if (node->keys[i] == object) return i;
    return -1;
}

int32 CmBTree::indexOfChild(const Node* node, const Node* child) {
    for (int32 i = 0; i <= node->keyCount; ++i)
        if (node->children[i] == child) return i;
    return -1;
}

void CmBTree::insertKey(Node* node, int32 index, CmObject* key, Node* rightChild) {
    for (int32 i = node->keyCount; i > index; --i) {
        node->keys[i] = node->keys[i - 1];
        node->children[i + 1] = node->children[i];
    }
    node->keys[index] = key;
    node->children[index + 1] = rightChild;
    if (rightChild) rightChild->parent = node;
    ++node->keyCount;
}

bool CmBTree::removeKey(Node* node, int32 index, bool rightSide) {
    if (index < 0 || index >= node->keyCount) return false;
    const int32 n = node->keyCount;
    for (int32 i = index; i < n - 1; ++i)
        node->keys[i] = node->keys[i + 1];
    node->keys[n - 1] = nullptr;
    for (int32 i = rightSide ? index + 1 : index; i < n; ++i)
        node->children[i] = node->children[i + 1];
    node->children[n] = nullptr;
    --node->keyCount;
    return true;
}

void CmBTree::mergeNodes(Node* left, CmObject* separator, Node* right) {
    insertKey(left, left->keyCount, separator, right->children[0]);
    for (int32 k = 0; k < right->keyCount; ++k)
        insertKey(left, left->keyCount, right->keys[k], right->children[k + 1]);
    freeNode(right);
}

// --- searches ---

CmBTree::Node* CmBTree::findEqualNode(const CmObject* key, int32& index) const {
    if (!key) return nullptr;
    Node* node = root;
    while (node) {
        int32 found = indexOfEqualKey(node, key);
        if (found >= 0) {
            index = found;
            return node;
        }
        node = node->children[position(node, key)];
    }
    return nullptr;
}

CmBTree::Node* CmBTree::searchIdentical(Node* node, const CmObject* object, int32& index) {
    if (!node) return nullptr;
    int32 found = indexOfKey(node, object);
    if (found >= 0) {
        index = found;
        return node;
    }
    if (!node->children[0]) return nullptr;
    // Child c lies between keys c-1 and c; with equal keys several children may hold the object.
    bool atLeastLower = true;
    for (int32 c = 0; c <= node->keyCount; ++c) {
        int32 upper = c < node->keyCount ? object->compare(node->keys[c]) : -1;
        if (atLeastLower && upper <= 0) {
            Node* hit = searchIdentical(node->children[c], object, index);
            if (hit) return hit;
        }
        atLeastLower = upper >= 0;
    }
    return nullptr;
}

CmBTree::Node* CmBTree::walkIdentical(Node* node, const CmObject* object, int32& index) {
    if (!node) return nullptr;
    int32 found = indexOfKey(node, object);
    if (found >= 0) {
        index = found;
        return node;
    }
    for (int32 c = 0; c <= node->keyCount; ++c) {
        Node* hit = walkIdentical(node->children[c], object, index);
        if (hit) return hit;
    }
    return nullptr;
}

CmBTree::Node* CmBTree::findIdenticalNode(const CmObject* object, int32& index) const {
    if (!object || !root) return nullptr;
    Node* node = searchIdentical(root, object, index);
    // An element whose compare does not order it consistently may lie off the search path.
    if (!node) node = walkIdentical(root, object, index);
    return node;
}

CmObject* CmBTree::findEqual(const CmObject* key) const {
    int32 index = 0;
    Node* node = findEqualNode(key, index);
    return node ? node->keys[index] : nullptr;
}

bool CmBTree::contains(const CmObject* key) const {
    int32 index = 0;
    return findEqualNode(key, index) != nullptr;
}

int32 CmBTree::countEqual(const CmObject* key) const {
    if (!key) return 0;
    int32 result = 0;
    CmBTreeIterator iterator(this);
    while (!iterator.isDone())
        if (key->compare(iterator.next()) == 0) ++result;
    return result;
}

int32 CmBTree::height() const {
    int32 levels = 0;
    for (const Node* node = root; node; node = node->children[0])
        ++levels;
    return levels;
}

// --- insertion ---

bool CmBTree::add(CmObject* object) {
    if (!object) return false;
    if (!root) {
        Node* node = newNode();
        if (!node) return false;
        node->keys[0] = object;
        node->keyCount = 1;
        root = node;
        ++sizeWord;
        retainElement(object);
        return true;
    }
    Node* leaf = root;
    while (leaf->children[0])
        leaf = leaf->children[position(leaf, object)];

    // Every node the splits will need is allocated first (one per full node from the leaf up, and a
    // new root when the root is full too), so that a failed allocation leaves the tree unchanged.
    int32 needed = 0;
    Node* walk = leaf;
    while (walk && walk->keyCount == order - 1) {
        ++needed;
        walk = walk->parent;
    }
    if (!walk) ++needed;
    Node* spares = nullptr; // chained through parent
    for (int32 i = 0; i < needed; ++i) {
        Node* spare = newNode();
        if (!spare) {
            while (spares) {
                Node* nextSpare = spares->parent;
                freeNode(spares);
                spares = nextSpare;
            }
            return false;
        }
        spare->parent = spares;
        spares = spare;
    }
    auto takeSpare = [&spares]() {
        Node* spare = spares;
        spares = spare->parent;
        spare->parent = nullptr;
        return spare;
    };

    insertKey(leaf, position(leaf, object), object, nullptr);
    Node* node = leaf;
    while (node->keyCount == order) {
        // The median moves up; a new right sibling takes the keys and children behind it.
        const int32 median = node->keyCount / 2;
        CmObject* medianKey = node->keys[median];
        Node* sibling = takeSpare();
        const int32 moved = node->keyCount - median - 1;
        for (int32 j = 0; j < moved; ++j) {
            sibling->keys[j] = node->keys[median + 1 + j];
            node->keys[median + 1 + j] = nullptr;
        }
        for (int32 j = 0; j <= moved; ++j) {
            Node* child = node->children[median + 1 + j];
            sibling->children[j] = child;
            node->children[median + 1 + j] = nullptr;
            if (child) child->parent = sibling;
        }
        sibling->keyCount = moved;
        node->keys[median] = nullptr;
        node->keyCount = median;

        Node* parent = node->parent;
        if (!parent) {
            Node* newRoot = takeSpare();
            newRoot->keys[0] = medianKey;
            newRoot->children[0] = node;
            newRoot->children[1] = sibling;
            newRoot->keyCount = 1;
            node->parent = newRoot;
            sibling->parent = newRoot;
            root = newRoot;
            break;
        }
        // Right behind the split node: keeps equal keys in insertion order.
        insertKey(parent, indexOfChild(parent, node), medianKey, sibling);
        node = parent;
    }
    ++sizeWord;
    retainElement(object);
    return true;
}

// --- removal ---

bool CmBTree::removeKeyAt(Node* node, int32 index) {
    if (!node || index < 0 || index >= node->keyCount) return false;
    CmObject* element = node->keys[index];
    Node* underflow = node;
    if (node->children[0]) {
        // An inner key gives way to its in-order successor, which leaves its leaf.
        Node* leaf = leftmostLeaf(node->children[index + 1]);
        node->keys[index] = leaf->keys[0];
        removeKey(leaf, 0, false);
        underflow = leaf;
    } else {
        removeKey(node, index, true);
    }
    --sizeWord;

    bool consistent = true;
    const int32 minimum = minKeys();
    while (underflow != root && underflow->keyCount < minimum) {
        Node* parent = underflow->parent;
        int32 i = parent && parent->keyCount > 0 ? indexOfChild(parent, underflow) : -1;
        if (i < 0) {
            consistent = false;
            break;
        }
        if (i < parent->keyCount) {
            Node* sibling = parent->children[i + 1];
            if (sibling->keyCount > minimum) {
                // Borrow through the parent from the right sibling.
                insertKey(underflow, underflow->keyCount, parent->keys[i], sibling->children[0]);
                parent->keys[i] = sibling->keys[0];
                removeKey(sibling, 0, false);
                break;
            }
            // Merge the right sibling into the node, with the parent's key between them.
            mergeNodes(underflow, parent->keys[i], sibling);
            removeKey(parent, i, true);
            underflow = parent;
        } else {
            Node* sibling = parent->children[i - 1];
            if (sibling->keyCount > minimum) {
                // Borrow through the parent from the left sibling.
                for (int32 k = underflow->keyCount; k > 0; --k)
                    underflow->keys[k] = underflow->keys[k - 1];
                for (int32 k = underflow->keyCount + 1; k > 0; --k)
                    underflow->children[k] = underflow->children[k - 1];
                Node* moved = sibling->children[sibling->keyCount];
                underflow->keys[0] = parent->keys[i - 1];
                underflow->children[0] = moved;
                if (moved) moved->parent = underflow;
                ++underflow->keyCount;
                parent->keys[i - 1] = sibling->keys[sibling->keyCount - 1];
                removeKey(sibling, sibling->keyCount - 1, true);
                break;
            }
            // Merge the node into the left sibling.
            mergeNodes(sibling, parent->keys[i - 1], underflow);
            removeKey(parent, i - 1, true);
            underflow = parent;
        }
    }
    if (root && root->keyCount == 0) {
        Node* old = root;
        root = old->children[0];
        if (root) root->parent = nullptr;
        freeNode(old);
    }
    // Discarded once the tree is whole again.
    releaseElement(element);
    return consistent;
}

bool CmBTree::remove(CmObject* object) {
    int32 index = 0;
    Node* node = findEqualNode(object, index);
    return node && removeKeyAt(node, index);
}

bool CmBTree::remove(CmIterator* iterator) {
    if (!iterator) return false;
    const CmObject* element = iterator->current();
    int32 index = 0;
    Node* node = findIdenticalNode(element, index);
    return node && removeKeyAt(node, index);
}

bool CmBTree::removeAt(int32 index) {
    const CmObject* element = at(index);
    int32 keyIndex = 0;
    Node* node = findIdenticalNode(element, keyIndex);
    return node && removeKeyAt(node, keyIndex);
}

void CmBTree::removeAll() {
    // The tree is empty before any element is discarded; code run by a release sees it empty.
    Node* old = root;
    root = nullptr;
    sizeWord = 0;
    freeSubtree(old, true);
}

CmIterator* CmBTree::newIterator() const {
    return new (std::nothrow) CmBTreeIterator(this);
}

// --- CmBTreeIterator ---

CmBTreeIterator::CmBTreeIterator(const CmBTree* tree) noexcept : CmIterator(tree) {
    first();
}

CmBTreeIterator::~CmBTreeIterator() = default;

CmObject* CmBTreeIterator::current() const {
    return node ? node->keys[index] : nullptr;
}

void CmBTreeIterator::first() {
    node = tree()->root ? leftmostLeaf(tree()->root) : nullptr;
    index = 0;
}

void CmBTreeIterator::last() {
    node = tree()->root ? rightmostLeaf(tree()->root) : nullptr;
    index = node ? node->keyCount - 1 : 0;
}

CmObject* CmBTreeIterator::next() {
    if (!node) return nullptr;
    CmObject* element = node->keys[index];
    toSuccessor();
    return element;
}

CmObject* CmBTreeIterator::previous() {
    if (!node) return nullptr;
    CmObject* element = node->keys[index];
    toPredecessor();
    return element;
}

int32 CmBTreeIterator::toParent() {
    Node* parent = node->parent;
    const int32 i = parent ? CmBTree::indexOfChild(parent, node) : -1;
    if (i < 0) {
        node = nullptr;
        index = 0;
    } else {
        node = parent;
    }
    return i;
}

void CmBTreeIterator::toSuccessor() {
    if (Node* child = node->children[index + 1]) {
        node = leftmostLeaf(child);
        index = 0;
        return;
    }
    if (index < node->keyCount - 1) {
        ++index;
        return;
    }
    // Up to the first ancestor reached from a child with a key behind it.
    for (int32 i = toParent(); i >= 0; i = toParent()) {
        if (i < node->keyCount) {
            index = i;
            return;
        }
    }
}

void CmBTreeIterator::toPredecessor() {
    if (Node* child = node->children[index]) {
        node = rightmostLeaf(child);
        index = node->keyCount - 1;
        return;
    }
    if (index >= 1) {
        --index;
        return;
    }
    // Up to the first ancestor reached from a child with a key before it.
    for (int32 i = toParent(); i >= 0; i = toParent()) {
        if (i > 0) {
            index = i - 1;
            return;
        }
    }
}

} // namespace Korvane
