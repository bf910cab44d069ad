// The node walks the linked lists share: the lists of CmObject pointers and the intrusive lists.
#pragma once

#include "base/core/collections/cmcontainer.h"

#include <memory>
#include <type_traits>

namespace Korvane::LinkedNodes {

// Each operation takes the first node of a null-terminated chain. A node is either a list's Node, with
// `next` and `object` members, or an intrusive link: an object that is its own element and gives the
// following link through getNext.

template <class Node> constexpr bool isLink = std::is_base_of_v<CmObject, Node>;

// The element the node stands for.
template <class Node> auto* elementOf(Node* node) {
    if constexpr (isLink<Node>)
        return node;
    else
        return node->object;
}

// The node behind it, null for the last.
template <class Node> Node* nextOf(Node* node) {
    if constexpr (isLink<Node>)
        return node->getNext();
    else
        return node->next;
}

// The node at the index (0..count-1) counted from the first; null outside that range.
template <class Node> Node* nodeAt(Node* first, int32 count, int32 index) {
    if (index < 0 || index >= count) return nullptr;
    Node* node = first;
    for (int32 i = 0; node && i < index; ++i)
        node = nextOf(node);
    return node;
}

// The first node whose element satisfies the test, or null.
template <class Node, class Test> Node* firstWhere(Node* first, Test test) {
    for (Node* node = first; node; node = nextOf(node))
        if (test(elementOf(node))) return node;
    return nullptr;
}

// Index of the first node whose element satisfies the test, -1 when none.
template <class Node, class Test> int32 indexWhere(const Node* first, Test test) {
    int32 index = 0;
    for (const Node* node = first; node; node = nextOf(node), ++index)
        if (test(elementOf(node))) return index;
    return -1;
}

// The first node whose element's equals (key) holds; null when none or for a null key.
template <class Node> Node* nodeEqualTo(Node* first, const CmObject* key) {
    if (!key) return nullptr;
    return firstWhere(first, [key](const CmObject* element) { return element->equals(key); });
}

// The first node holding that very object; null when none or for null.
template <class Node> Node* nodeHolding(Node* first, const CmObject* object) {
    if (!object) return nullptr;
    return firstWhere(first, [object](const CmObject* element) { return element == object; });
}

// Index of the first element whose equals (key) holds; -1 when none or for a null key.
template <class Node> int32 indexOfEqual(const Node* first, const CmObject* key) {
    if (!key) return -1;
    return indexWhere(first, [key](const CmObject* element) { return element->equals(key); });
}

// Index of the first node holding that very object; -1 when none or for null.
template <class Node> int32 indexOfIdentical(const Node* first, const CmObject* object) {
    if (!object) return -1;
    return indexWhere(first, [object](const CmObject* element) { return element == object; });
}

// Number of elements whose equals (key) holds; 0 for a null key.
template <class Node> int32 countEqual(const Node* first, const CmObject* key) {
    if (!key) return 0;
    int32 result = 0;
    for (const Node* node = first; node; node = nextOf(node))
        if (elementOf(node)->equals(key)) ++result;
    return result;
}

// Frees a chain already detached from its list, discarding each element by the list's mode.
template <class Node> void discardChain(const CmContainer& list, Node* node) {
    while (node) {
        Node* following = node->next;
        list.releaseElement(node->object);
        delete node;
        node = following;
    }
}

// Releases, by the list's mode, a chain of links already detached from it. In mode 0 the links may be
// gone already: nothing is to be released, so none is touched.
template <class Link> void releaseLinks(const CmContainer& list, Link* link) {
    if (list.getOwnership() == CmContainer::kOwnNone) return;
    while (link) {
        Link* following = link->getNext();
        list.releaseElement(link);
        link = following;
    }
}

// Runs a read of a list's elements (read, restoreAttributes) with the list's flag for elements that
// come from outside set.
template <class Read> bool whileTakingInput(bool& takingInput, Read read) {
    takingInput = true;
    const bool result = read();
    takingInput = false;
    return result;
}

// Discards the node's element by the list's mode and stores the object in its place; false for a null
// node or object.
template <class Node> bool replaceElement(const CmContainer& list, Node* node, CmObject* object) {
    if (!object || !node) return false;
    CmObject* old = node->object;
    // Replacing an element with itself keeps the one reference the list holds.
    if (old == object) return true;
    node->object = object;
    list.retainElement(object);
    list.releaseElement(old);
    return true;
}

// An iterator's step: the element at the position, then the position moves to where `move` leads from
// it; null when the position is null.
template <class Node, class Move> CmObject* takeAndMove(Node*& position, Move move) {
    if (!position) return nullptr;
    CmObject* object = elementOf(position);
    position = move(position);
    return object;
}

// Passes every element of the source to the list's add, at most as many as the source held at the
// start (a list appended to itself doubles once). False only for a null source.
inline bool appendEach(CmContainer& list, const CmContainer* source) {
    if (!source) return false;
    std::unique_ptr<CmIterator> iterator(source->newIterator());
    if (!iterator) return true;
    int32 remaining = source->count();
    while (remaining-- > 0 && !iterator->isDone())
        list.add(iterator->next());
    return true;
}

} // namespace Korvane::LinkedNodes
