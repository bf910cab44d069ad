// The singly linked intrusive list and its iterator.
#pragma once

#include "base/core/collections/cmcontainer.h"
#include "base/core/collections/intrusive/cmilink.h"

namespace Korvane {

// A chain of CmILink objects that are their own nodes: insertion and removal allocate nothing. The
// list never makes or frees a link; references follow the ownership mode (CmContainer). The container
// protocol takes CmObject pointers: objects that are not CmILinks are refused.
//
// A link is in at most one list at a time. Inserting a link that is still in a list, or passing a
// link of another list, is a caller error the list does not detect. Every insertion sets the inserted
// link's pointer, so links dropped by removeAll (whose pointers are left as they were) may be inserted
// again, but must not be handed to a removal before that.
//
// Removing any link but the first walks from the first link; appending, prepending and inserting
// after a known link take constant time.
class CmILinkedList : public CmContainer {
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

    // The container record and attribute form. Objects read from outside that are not links, or
    // links already in sight in a chain (an object stored twice), are refused and end the read.
    bool read(FObjectArchive& archive) override;
    bool restoreAttributes(FAttributes& attributes) override;

    int32 size() const override { return sizeWord; }
    int32 count() const override { return sizeWord; }
    bool isEmpty() const override { return sizeWord == 0; }
    // append; false for anything but a CmILink.
    bool add(CmObject* object) override;
    // Unlinks the iterator's current link, found by identity from the first link; false when there is
    // none or it is not in the list. The iterator stays on the removed link, which is now unlinked.
    bool remove(CmIterator* iterator) override;
    // False unless some link of the list equals (object) (the link's equals); then unlinks the object
    // itself as removeIdentical does.
    bool remove(CmObject* object) override;
    // The link at the index, unlinked as by removeIdentical.
    bool removeAt(int32 index) override;
    // Releases the links by the ownership mode (in mode 0 no link is touched) and empties the list.
    // The links' own pointers are not reset.
    void removeAll() override;
    // The link at the index; null outside 0..count-1.
    CmObject* at(int32 index) const override;
    // The first link whose equals (key) holds; null when none or for a null key.
    CmObject* findEqual(const CmObject* key) const override;
    bool contains(const CmObject* key) const override;
    // How many links' equals (key) holds; 0 for a null key.
    int32 countEqual(const CmObject* key) const override;
    // A new CmILinkedListIterator on the first link.
    CmIterator* newIterator() const override;

    // Behind the last link.
    bool append(CmILink* link);
    // In front of the first link.
    bool prepend(CmILink* link);
    // In front of the link at the index. Only 0..count-1: an index equal to count (and so every index
    // of an empty list) is refused; use append there.
    bool insertAt(int32 index, CmILink* link);
    // In front of the iterator's current link, found by identity from the first link; false when the
    // iterator stands on no link of this list.
    bool insertBefore(const CmIterator* iterator, CmILink* link);
    // Behind the iterator's current link. That link is not searched: it must be a link of this list.
    bool insertAfter(const CmIterator* iterator, CmILink* link);
    // Behind existing, which is not searched: it must be a link of this list.
    bool insertAfterObject(CmILink* existing, CmILink* link);
    // In front of existing, found by identity from the first link; false when it is not in the list.
    bool insertBeforeObject(const CmILink* existing, CmILink* link);
    // Puts the link in the place of the link at the index, which is discarded (releaseElement) and
    // keeps its next pointer. Only 1..count-1: index 0 is refused. Replacing a link by itself changes
    // nothing.
    bool replaceAt(int32 index, CmILink* link);
    // Unlinks that very link (no equality test); false when it is not in the list.
    bool removeIdentical(CmILink* link);
    // Unlink the first / last link and hand it to the caller, with its next pointer null; no reference
    // change (in modes 1 and 2 the caller takes over the list's reference). Null when empty.
    CmILink* removeFirst();
    CmILink* removeLast();

    // Index of the first link whose equals (object) holds, -1 when none. Called on a list directly;
    // through the container protocol (or on a const list) indexOf is the container default.
    using CmContainer::indexOf;
    int32 indexOf(const CmObject* object);
    // Index of the iterator's current link (by identity), -1 when none.
    int32 indexOfCurrent(const CmIterator* iterator) const;

    CmILink* getFirst() const { return firstLink; }
    CmILink* getLast() const { return lastLink; }

private:
    // The link at the index (0..count-1), or null.
    CmILink* linkAt(int32 index) const;
    // The link before that very link, null when it is the first or not in the list (found tells which).
    CmILink* predecessorOf(const CmILink* link, bool& found) const;
    // Puts the link behind predecessor (null: in front of the first link).
    bool linkBehind(CmILink* predecessor, CmILink* link);
    // Takes that very link out of the chain and releases it; false when it is not in the list.
    bool unlink(CmILink* link);
    // The current link of an iterator, or null.
    static CmILink* currentLink(const CmIterator* iterator);

    CmILink* firstLink = nullptr;
    CmILink* lastLink = nullptr;
    // Set while elements come from outside (read, restoreAttributes).
    bool takingInput = false;

    friend class CmILinkedListIterator;
};

// Walks a CmILinkedList link by link; its elements are the links themselves. previous walks from the
// first link to find the predecessor.
class CmILinkedListIterator : public CmIterator {
public:
    explicit CmILinkedListIterator(const CmILinkedList* list) noexcept;
    ~CmILinkedListIterator() override;

    bool isDone() const override { return position == nullptr; }
    CmObject* next() override;
    CmObject* previous() override;
    CmObject* current() const override { return position; }
    void first() override;
    void last() override;

private:
    const CmILinkedList* list() const { return static_cast<const CmILinkedList*>(container); }

    CmILink* position;
};

} // namespace Korvane
