// The doubly linked list of CmObject pointers and its iterator.
#pragma once

#include "base/core/collections/lists/cmpointerchain.h"

namespace Korvane {

class CmDLinkedListIterator;

// A chain of doubly linked nodes: O(1) insertion and removal at both ends and next to an iterator's
// node. The same object may be stored more than once. The container protocol is the chain's
// (CmLinkedChain); remove (object) takes out, by identity, the first node when it holds the object, else
// the last when it does, else the first node from the front that does.
class CmDLinkedList : public CmPointerChain<LinkedNodes::DoubleNode> {
    KR_DECLARE_CMOBJECT(CmDLinkedList, CmContainer)

    using Node = LinkedNodes::DoubleNode;

    CmDLinkedList() noexcept = default;
    // An empty list, then addAll (source): takes the source's mode, owns clones when the source owns.
    CmDLinkedList(const CmDLinkedList& source);
    explicit CmDLinkedList(const CmContainer& source);
    // removeAll, then addAll (source).
    CmDLinkedList& operator=(const CmDLinkedList& source);
    ~CmDLinkedList() override;

    CmIterator* newIterator() const override;

    // Before / after the node the iterator stands on; the iterator must be a CmDLinkedListIterator of
    // this list (false otherwise).
    bool insertBefore(const CmIterator* iterator, CmObject* object);
    bool insertAfter(const CmIterator* iterator, CmObject* object);
    // Before / after the first node whose element equals (existing).
    bool insertAfterObject(const CmObject* existing, CmObject* object);
    bool insertBeforeObject(const CmObject* existing, CmObject* object);

protected:
    // The node of an iterator of this list, or null.
    Node* iteratorNode(const CmIterator* iterator) const;
};

// Walks a CmDLinkedList by node in either direction; done when the position is null.
class CmDLinkedListIterator : public CmLinkedChainIterator<CmDLinkedList::Node> {
public:
    explicit CmDLinkedListIterator(const CmDLinkedList* list) noexcept : CmLinkedChainIterator(list) {}
    ~CmDLinkedListIterator() override;

private:
    friend class CmDLinkedList;
};

} // namespace Korvane
