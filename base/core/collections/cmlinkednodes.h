// The node walks the singly and doubly linked lists of CmObject pointers share.
#pragma once

#include "base/core/collections/cmcontainer.h"

#include <memory>

namespace Korvane::LinkedNodes {

// Each operation takes the first node of a null-terminated chain of nodes that have `next` and
// `object` members (the lists' Node types).

// The node at the index (0..count-1) counted from the first; null outside that range.
template <class Node> Node* nodeAt(Node* first, int32 count, int32 index) {
    if (index < 0 || index >= count) return nullptr;
    Node* node = first;
    for (int32 i = 0; node && i < index; ++i)
        node = node->next;
    return node;
}

// The first node whose element satisfies the test, or null.
template <class Node, class Test> Node* firstWhere(Node* first, Test test) {
    for (Node* node = first; node; node = node->next)
        if (test(node->object)) return node;
    return nullptr;
}

// Index of the first node whose element satisfies the test, -1 when none.
template <class Node, class Test> int32 indexWhere(const Node* first, Test test) {
    int32 index = 0;
    for (const Node* node = first; node; node = node->next, ++index)
        if (test(node->object)) return index;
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
    for (const Node* node = first; node; node = node->next)
        if (node->object->equals(key)) ++result;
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
    CmObject* object = position->object;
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
