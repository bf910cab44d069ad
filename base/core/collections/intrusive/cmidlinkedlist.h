// The doubly linked intrusive list and its iterator.
#pragma once

#include "base/core/collections/intrusive/cmidlink.h"
#include "base/core/collections/intrusive/cmintrusivechain.h"

namespace Korvane {

// A chain of CmIDLink objects that are their own nodes (CmIntrusiveChain): appending, prepending,
// inserting around a known link, unlinking, splicing whole lists and swapping take constant time and
// allocate nothing. Objects that are not CmIDLinks are refused.
//
// A link is in at most one list at a time. Removals check only that the link is linked into some
// chain (it is the first or has a predecessor, and it is the last or has a successor): a link that
// was never inserted is refused, but a link of another list is a caller error the list does not
// detect, as is inserting a link that is still in a list. Every insertion sets both of the inserted
// link's pointers, so links dropped by removeAll (whose pointers are left as they were) may be
// inserted again, but must not be handed to a removal before that.
class CmIDLinkedList : public CmIntrusiveChain<CmIDLink> {
    KR_DECLARE_CMOBJECT(CmIDLinkedList, CmContainer)

    // Empty, mode 0.
    CmIDLinkedList() noexcept = default;
    // An empty list, then addAll (source). An owning source gives clones. A source in mode 0 or 2 gives
    // the source's links themselves: both lists then share one chain and only one of them may be
    // changed afterwards.
    CmIDLinkedList(const CmIDLinkedList& source);
    explicit CmIDLinkedList(const CmContainer& source);
    // removeAll, then addAll (source); nothing for the list itself.
    CmIDLinkedList& operator=(const CmIDLinkedList& source);
    ~CmIDLinkedList() override;

    // A new CmIDLinkedListIterator on the first link.
    CmIterator* newIterator() const override;

    // Behind the last link / in front of the first link.
    bool append(CmIDLink* link) { return linkLast(link); }
    bool prepend(CmIDLink* link) { return linkFirst(link); }
    // 0..count: 0 prepends, count appends, otherwise in front of the link at the index.
    bool insertAt(int32 index, CmIDLink* link);
    // Directly in front of / behind the iterator's current link, which must be a link of this list.
    bool insertBefore(const CmIterator* iterator, CmIDLink* link) {
        return insertBeforeObject(currentLink(iterator), link);
    }
    bool insertAfter(const CmIterator* iterator, CmIDLink* link) {
        return insertAfterObject(currentLink(iterator), link);
    }
    // Directly in front of / behind existing, which must be a link of this list (it is not searched).
    bool insertBeforeObject(CmIDLink* existing, CmIDLink* link);
    bool insertAfterObject(CmIDLink* existing, CmIDLink* link);
    // Ascending by the link's compare (link.compare (element)): into an empty list, or when not below
    // the last link, appended; else, when not above the first link, prepended; else in front of the
    // first link it compares below.
    bool insertSorted(CmIDLink* link);
    // Puts the link in the place of the link at the index (0..count-1); the old link is discarded
    // (releaseElement) with both pointers cleared. Replacing a link by itself changes nothing.
    bool replaceAt(int32 index, CmIDLink* link);
    // Unlink the first / last link and hand it to the caller; no reference change (in modes 1 and 2
    // the caller takes over the list's reference). The returned link keeps its own pointers. Null when
    // empty.
    CmIDLink* removeFirst() { return detachFirst(); }
    CmIDLink* removeLast() { return detachLast(); }

    // The following operations move whole chains in constant time and change no reference: the links
    // keep the references they had, whatever the modes of the two lists (callers use lists of one mode).
    // Each is false when other is this list.

    // removeAll, then takes other's links and ownership mode; other is left empty (its mode kept).
    bool moveFrom(CmIDLinkedList& other);
    // Exchanges the links and the ownership modes of the two lists.
    bool swap(CmIDLinkedList& other);
    // Links other's chain behind this list's last link (in front of its first link); other is left
    // empty and this list keeps its mode. Into an empty list this is moveFrom, which takes other's mode
    // as well.
    bool appendList(CmIDLinkedList& other);
    bool prependList(CmIDLinkedList& other);
};

// Walks a CmIDLinkedList link by link in either direction; its elements are the links themselves.
class CmIDLinkedListIterator : public CmLinkedChainIterator<CmIDLink> {
public:
    explicit CmIDLinkedListIterator(const CmIDLinkedList* list) noexcept : CmLinkedChainIterator(list) {}
    ~CmIDLinkedListIterator() override;

    // Stands on the object itself when it is a CmIDLink (without checking that it is in this list),
    // else is done. Always true.
    bool seek(const CmObject* object) override;
};

} // namespace Korvane
