// The doubly linked intrusive list and its iterator.
#pragma once

#include "base/core/collections/cmcontainer.h"
#include "base/core/collections/intrusive/cmidlink.h"

namespace Korvane {

// A chain of CmIDLink objects that are their own nodes: appending, prepending, inserting around a
// known link, unlinking, splicing whole lists and swapping take constant time and allocate nothing.
// The list never makes or frees a link; references follow the ownership mode (CmContainer). The
// container protocol takes CmObject pointers: objects that are not CmIDLinks are refused.
//
// A link is in at most one list at a time. Removals check only that the link is linked into some
// chain (it is the first or has a predecessor, and it is the last or has a successor): a link that
// was never inserted is refused, but a link of another list is a caller error the list does not
// detect, as is inserting a link that is still in a list. Every insertion sets both of the inserted
// link's pointers, so links dropped by removeAll (whose pointers are left as they were) may be
// inserted again, but must not be handed to a removal before that.
class CmIDLinkedList : public CmContainer {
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

    // The container record and attribute form. Objects read from outside that are not links, or
    // links already in sight in a chain (an object stored twice), are refused and end the read.
    bool read(FObjectArchive& archive) override;
    bool restoreAttributes(FAttributes& attributes) override;

    int32 size() const override { return sizeWord; }
    int32 count() const override { return sizeWord; }
    bool isEmpty() const override { return sizeWord == 0; }
    // append; false for anything but a CmIDLink.
    bool add(CmObject* object) override;
    // Unlinks the iterator's current link in constant time (membership test above). The iterator
    // stays on the removed link, which is now unlinked.
    bool remove(CmIterator* iterator) override;
    // False unless some link of the list equals (object) (the link's equals); then unlinks the object
    // itself as removeIdentical does.
    bool remove(CmObject* object) override;
    // The link at the index, unlinked as by removeIdentical.
    bool removeAt(int32 index) override;
    // Releases the links in modes 1 and 2 and empties the list; in mode 0 no link is touched. The
    // links' own pointers are not reset.
    void removeAll() override;
    // The link at the index; null outside 0..count-1.
    CmObject* at(int32 index) const override;
    // The first link whose equals (key) holds; null when none or for a null key.
    CmObject* findEqual(const CmObject* key) const override;
    bool contains(const CmObject* key) const override;
    // How many links' equals (key) holds; 0 for a null key.
    int32 countEqual(const CmObject* key) const override;
    // A new CmIDLinkedListIterator on the first link.
    CmIterator* newIterator() const override;

    // Behind the last link / in front of the first link.
    bool append(CmIDLink* link);
    bool prepend(CmIDLink* link);
    // 0..count: 0 prepends, count appends, otherwise in front of the link at the index.
    bool insertAt(int32 index, CmIDLink* link);
    // Directly in front of / behind the iterator's current link, which must be a link of this list.
    bool insertBefore(const CmIterator* iterator, CmIDLink* link);
    bool insertAfter(const CmIterator* iterator, CmIDLink* link);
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
    // Unlinks that very link (membership test, no equality test).
    bool removeIdentical(CmIDLink* link);
    // Unlink the first / last link and hand it to the caller; no reference change (in modes 1 and 2
    // the caller takes over the list's reference). The returned link keeps its own pointers. Null when
    // empty.
    CmIDLink* removeFirst();
    CmIDLink* removeLast();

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

    // Index of the first link whose equals (object) holds, -1 when none. Called on a list directly;
    // through the container protocol (or on a const list) indexOf is the container default.
    using CmContainer::indexOf;
    int32 indexOf(const CmObject* object);
    // Index of the iterator's current link (by identity), -1 when none.
    int32 indexOfCurrent(const CmIterator* iterator) const;

    CmIDLink* getFirst() const { return firstLink; }
    CmIDLink* getLast() const { return lastLink; }

private:
    // The link at the index (0..count-1), or null.
    CmIDLink* linkAt(int32 index) const;
    // Puts the link between two neighbours (null: an end of the list).
    bool linkBetween(CmIDLink* before, CmIDLink* after, CmIDLink* link);
    // Membership test, then takes the link out of the chain, clears its pointers and releases it.
    bool unlink(CmIDLink* link);
    // Leaves the list empty without touching a link.
    void detachAll();
    // The current link of an iterator, or null.
    static CmIDLink* currentLink(const CmIterator* iterator);

    CmIDLink* firstLink = nullptr;
    CmIDLink* lastLink = nullptr;
    // Set while elements come from outside (read, restoreAttributes).
    bool takingInput = false;

    friend class CmIDLinkedListIterator;
};

// Walks a CmIDLinkedList link by link in either direction; its elements are the links themselves.
class CmIDLinkedListIterator : public CmIterator {
public:
    explicit CmIDLinkedListIterator(const CmIDLinkedList* list) noexcept;
    ~CmIDLinkedListIterator() override;

    bool isDone() const override { return position == nullptr; }
    CmObject* next() override;
    CmObject* previous() override;
    CmObject* current() const override { return position; }
    void first() override;
    void last() override;
    // Stands on the object itself when it is a CmIDLink (without checking that it is in this list),
    // else is done. Always true.
    bool seek(const CmObject* object) override;

private:
    const CmIDLinkedList* list() const { return static_cast<const CmIDLinkedList*>(container); }

    CmIDLink* position;
};

} // namespace Korvane
