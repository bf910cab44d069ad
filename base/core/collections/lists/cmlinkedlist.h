// The singly linked list of CmObject pointers and its iterator.
#pragma once

#include "base/core/collections/lists/cmpointerchain.h"

namespace Korvane {

// A chain of nodes, one per element, with O(1) insertion at both ends and removal at the front. The
// same object may be stored more than once. The container protocol is the chain's (CmLinkedChain);
// remove (object) takes out the first node that holds that very object.
class CmLinkedList : public CmPointerChain<LinkedNodes::SingleNode> {
    KR_DECLARE_CMOBJECT(CmLinkedList, CmContainer)

    using Node = LinkedNodes::SingleNode;

    CmLinkedList() noexcept = default;
    // An empty list, then addAll (source): takes the source's mode, owns clones when the source owns.
    CmLinkedList(const CmLinkedList& source);
    explicit CmLinkedList(const CmContainer& source);
    // removeAll, then addAll (source).
    CmLinkedList& operator=(const CmLinkedList& source);
    ~CmLinkedList() override;

    CmIterator* newIterator() const override;

    // Before / after the first node that holds the iterator's current element (any kind of iterator).
    bool insertBefore(const CmIterator* iterator, CmObject* object);
    bool insertAfter(const CmIterator* iterator, CmObject* object);
    // Before / after the first node that holds existing itself.
    bool insertAfterObject(const CmObject* existing, CmObject* object);
    bool insertBeforeObject(const CmObject* existing, CmObject* object);
    // Inserts into a list kept in ascending compare order: behind equal elements, except that an object
    // comparing at most equal to the first element goes to the very front.
    bool insertSorted(CmObject* object);

    // Index of the first node holding that very object, -1 when none.
    int32 indexOfIdentical(const CmObject* object) const { return positionOf(object); }
};

// Walks a CmLinkedList by node; done when the position is null. previous returns the element and moves
// to the node before it, walking from the first (done at the first).
class CmLinkedListIterator : public CmLinkedChainIterator<CmLinkedList::Node> {
public:
    explicit CmLinkedListIterator(const CmLinkedList* list) noexcept : CmLinkedChainIterator(list) {}
    ~CmLinkedListIterator() override;
};

} // namespace Korvane
