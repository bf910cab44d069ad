// The doubly linked list of CmObject pointers and its iterator.
#pragma once

#include "base/core/collections/cmcontainer.h"

namespace Korvane {

class CmDLinkedListIterator;

// A chain of doubly linked nodes: O(1) insertion and removal at both ends and next to an iterator's
// node. The same object may be stored more than once. The container's size word is the node count.
class CmDLinkedList : public CmContainer {
    KR_DECLARE_CMOBJECT(CmDLinkedList, CmContainer)

    CmDLinkedList() noexcept = default;
    // An empty list, then addAll (source): takes the source's mode, owns clones when the source owns.
    CmDLinkedList(const CmDLinkedList& source);
    explicit CmDLinkedList(const CmContainer& source);
    // removeAll, then addAll (source).
    CmDLinkedList& operator=(const CmDLinkedList& source);
    ~CmDLinkedList() override;

    int32 size() const override { return sizeWord; }
    int32 count() const override { return sizeWord; }
    bool isEmpty() const override { return sizeWord == 0; }
    bool add(CmObject* object) override { return append(object); }
    // Removes the occurrence of the iterator's current element that remove (object) would remove.
    bool remove(CmIterator* iterator) override;
    // By identity: the first node when it holds the object, else the last when it does, else the first
    // node from the front that does.
    bool remove(CmObject* object) override;
    // Takes the object at the index and removes it as remove (object) does.
    bool removeAt(int32 index) override;
    // Releases the elements from the first on, then empties the list; a release must not use the list.
    void removeAll() override;
    CmObject* at(int32 index) const override;
    CmObject* findEqual(const CmObject* key) const override;
    bool contains(const CmObject* key) const override;
    bool containsIdentical(const CmObject* object) const override;
    int32 countEqual(const CmObject* key) const override;
    CmIterator* newIterator() const override;

    bool append(CmObject* object);
    bool prepend(CmObject* object);
    // index 0..count: count appends, 0 prepends, otherwise inserts before the element at index.
    bool insertAt(int32 index, CmObject* object);
    // Before / after the node the iterator stands on; the iterator must be a CmDLinkedListIterator of
    // this list (false otherwise).
    bool insertBefore(const CmIterator* iterator, CmObject* object);
    bool insertAfter(const CmIterator* iterator, CmObject* object);
    // Before / after the first node whose element equals (existing).
    bool insertAfterObject(const CmObject* existing, CmObject* object);
    bool insertBeforeObject(const CmObject* existing, CmObject* object);
    // Discards the element at index (0..count-1) and stores the object in its place.
    bool replaceAt(int32 index, CmObject* object);
    // Unlink the first / last node and hand its object to the caller (no reference change; in modes 1
    // and 2 the caller takes over the list's reference). Null when empty.
    CmObject* removeFirst();
    CmObject* removeLast();
    // Passes every element of the source to add, keeping this list's mode and cloning nothing.
    bool appendAll(const CmContainer* source);

    // Index of the first element whose equals (object) holds, -1 when none. Called on a list directly;
    // through the container protocol (or on a const list) indexOf is the container default.
    using CmContainer::indexOf;
    int32 indexOf(const CmObject* object);
    // Index of the first node holding the iterator's current element, -1 when none.
    int32 indexOfCurrent(const CmIterator* iterator) const;

    struct Node {
        Node* next;
        CmObject* object;
        Node* previous;
    };

protected:
    Node* nodeAt(int32 index) const;
    // The node of an iterator of this list, or null.
    Node* iteratorNode(const CmIterator* iterator) const;
    // Puts a new node between two neighbours (either may be null at an end).
    bool linkBetween(Node* before, Node* after, CmObject* object);
    // Takes the node out of the chain and frees it; the element is left to the caller.
    void unlink(Node* node);

    Node* firstNode = nullptr;
    Node* lastNode = nullptr;

    friend class CmDLinkedListIterator;
};

// Walks a CmDLinkedList by node; done when the position is null.
class CmDLinkedListIterator : public CmIterator {
public:
    explicit CmDLinkedListIterator(const CmDLinkedList* list) noexcept;
    ~CmDLinkedListIterator() override;

    bool isDone() const override { return position == nullptr; }
    CmObject* next() override;
    CmObject* previous() override;
    CmObject* current() const override { return position ? position->object : nullptr; }
    void first() override;
    void last() override;

private:
    const CmDLinkedList* list() const { return static_cast<const CmDLinkedList*>(container); }

    CmDLinkedList::Node* position;

    friend class CmDLinkedList;
};

} // namespace Korvane
