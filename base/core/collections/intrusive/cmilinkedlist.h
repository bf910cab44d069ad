// The singly linked intrusive list and its iterator.
#pragma once

#include "base/core/collections/intrusive/cmilink.h"
#include "base/core/collections/intrusive/cmintrusivechain.h"

namespace Korvane {

// A chain of CmILink objects that are their own nodes: insertion and removal allocate nothing
// (CmIntrusiveChain). Objects that are not CmILinks are refused.
//
// A link is in at most one list at a time. Inserting a link that is still in a list, or passing a
// link of another list, is a caller error the list does not detect. Every insertion sets the inserted
// link's pointer, so links dropped by removeAll (whose pointers are left as they were) may be inserted
// again, but must not be handed to a removal before that.
//
// Removing any link but the first walks from the first link; appending, prepending and inserting
// after a known link take constant time.
class CmILinkedList : public CmIntrusiveChain<CmILink> {
    KR_DECLARE_CMOBJECT(CmILinkedList, CmContainer)

    // Empty, mode 0.
    CmILinkedList() noexcept = default;
    // An empty list, then addAll (source). An owning source gives clones. A source in mode 0 or 2 gives
    // the source's links themselves: both lists then share one chain and only one of them may be
    // changed afterwards.
    CmILinkedList(const CmILinkedList& source);
    explicit CmILinkedList(const CmContainer& source);
    // removeAll, then addAll (source); nothing for the list itself.
    CmILinkedList& operator=(const CmILinkedList& source);
    ~CmILinkedList() override;

    // A new CmILinkedListIterator on the first link.
    CmIterator* newIterator() const override;

    // Behind the last link.
    bool append(CmILink* link) { return linkLast(link); }
    // In front of the first link.
    bool prepend(CmILink* link) { return linkFirst(link); }
    // In front of the link at the index. Only 0..count-1: an index equal to count (and so every index
    // of an empty list) is refused; use append there.
    bool insertAt(int32 index, CmILink* link);
    // In front of the iterator's current link, found by identity from the first link; false when the
    // iterator stands on no link of this list.
    bool insertBefore(const CmIterator* iterator, CmILink* link) {
        return insertBeforeObject(currentLink(iterator), link);
    }
    // Behind the iterator's current link. That link is not searched: it must be a link of this list.
    bool insertAfter(const CmIterator* iterator, CmILink* link) {
        return insertAfterObject(currentLink(iterator), link);
    }
    // Behind existing, which is not searched: it must be a link of this list.
    bool insertAfterObject(CmILink* existing, CmILink* link);
    // In front of existing, found by identity from the first link; false when it is not in the list.
    bool insertBeforeObject(const CmILink* existing, CmILink* link);
    // Puts the link in the place of the link at the index, which is discarded (releaseElement) and
    // keeps its next pointer. Only 1..count-1: index 0 is refused. Replacing a link by itself changes
    // nothing.
    bool replaceAt(int32 index, CmILink* link);
    // Unlink the first / last link and hand it to the caller, with its next pointer null; no reference
    // change (in modes 1 and 2 the caller takes over the list's reference). Null when empty.
    CmILink* removeFirst() { return detachFirst(); }
    CmILink* removeLast() { return detachLast(); }
};

// Walks a CmILinkedList link by link; its elements are the links themselves. previous walks from the
// first link to find the predecessor.
class CmILinkedListIterator : public CmLinkedChainIterator<CmILink> {
public:
    explicit CmILinkedListIterator(const CmILinkedList* list) noexcept : CmLinkedChainIterator(list) {}
    ~CmILinkedListIterator() override;
};

} // namespace Korvane
