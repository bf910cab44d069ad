// What the two lists of CmObject pointers share beyond the linked lists' chain.
#pragma once

#include "base/core/collections/lists/cmlinkedchain.h"

#include <memory>

namespace Korvane {

// The chain of a list that allocates a node for each element it stores (LinkedNodes::SingleNode or
// DoubleNode). The same object may be stored more than once; null is never stored.
template <class Node> class CmPointerChain : public CmLinkedChain<Node> {
    using Chain = CmLinkedChain<Node>;

public:
    // append.
    bool add(CmObject* object) override { return append(object); }
    // True when a node holds that very object.
    bool containsIdentical(const CmObject* object) const override { return this->findNode(object, nullptr) != nullptr; }

    bool append(CmObject* object) { return this->linkLast(object); }
    bool prepend(CmObject* object) { return this->linkFirst(object); }
    // index 0..count: count appends, 0 prepends, otherwise inserts before the element at index.
    bool insertAt(int32 index, CmObject* object) {
        if (!object || index < 0 || index > this->sizeWord) return false;
        if (index == this->sizeWord) return append(object);
        if (index == 0) return prepend(object);
        if constexpr (Chain::kDoubly) {
            Node* node = this->nodeAt(index);
            return node && this->linkBetween(node->previous, node, object);
        } else {
            // Linked behind the node before the index itself, so that an object stored more than once
            // does not send the insertion to an earlier occurrence.
            return this->linkAfter(this->nodeAt(index - 1), object);
        }
    }
    // Discards the element at index (0..count-1) and stores the object in its place; false for null.
    bool replaceAt(int32 index, CmObject* object) {
        Node* node = this->nodeAt(index);
        if (!object || !node) return false;
        CmObject* old = node->object;
        // Replacing an element with itself keeps the one reference the list holds.
        if (old == object) return true;
        node->object = object;
        this->retainElement(object);
        this->releaseElement(old);
        return true;
    }
    // Unlink the first / last node and hand its object to the caller (no reference change; in modes 1
    // and 2 the caller takes over the list's reference). Null when empty. A singly linked list's
    // removeLast walks from the first node.
    CmObject* removeFirst() { return this->detachFirst(); }
    CmObject* removeLast() { return this->detachLast(); }
    // Passes every element of the source to add, at most as many as the source held at the start (a
    // list appended to itself doubles once), keeping this list's mode and cloning nothing. False only
    // for a null source.
    bool appendAll(const CmContainer* source) {
        if (!source) return false;
        std::unique_ptr<CmIterator> iterator(source->newIterator());
        if (!iterator) return true;
        int32 remaining = source->count();
        while (remaining-- > 0 && !iterator->isDone())
            add(iterator->next());
        return true;
    }

protected:
    CmPointerChain() noexcept = default;
    // Copy nothing: the lists fill themselves through addAll.
    CmPointerChain(const CmPointerChain& source) noexcept : Chain(source) {}
    explicit CmPointerChain(const CmContainer& source) noexcept : Chain(source) {}
    CmPointerChain& operator=(const CmPointerChain&) = delete;
};

} // namespace Korvane
