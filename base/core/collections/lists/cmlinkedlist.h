// The singly linked list of CmObject pointers and its iterator.
#pragma once

#include "base/core/collections/cmcontainer.h"

namespace Korvane {

class CmLinkedListIterator;

// A chain of nodes, one per element, with O(1) insertion at both ends and removal at the front. The
// same object may be stored more than once. The container's size word is the node count.
class CmLinkedList : public CmContainer {
    KR_DECLARE_CMOBJECT(CmLinkedList, CmContainer)

    CmLinkedList() noexcept = default;
    // An empty list, then addAll (source): takes the source's mode, owns clones when the source owns.
    CmLinkedList(const CmLinkedList& source);
    explicit CmLinkedList(const CmContainer& source);
    // removeAll, then addAll (source).
    CmLinkedList& operator=(const CmLinkedList& source);
    ~CmLinkedList() override;

    int32 size() const override { return sizeWord; }
    int32 count() const override { return sizeWord; }
    bool isEmpty() const override { return sizeWord == 0; }
    bool add(CmObject* object) override { return append(object); }
    // Removes the occurrence of the iterator's current element that remove (object) would remove.
    bool remove(CmIterator* iterator) override;
    // Removes the first node that holds that very object.
    bool remove(CmObject* object) override;
    // Takes the object at the index and removes it as remove (object) does (its first occurrence).
    bool removeAt(int32 index) override;
    // Empties the list before any element is released: code run by a release sees an empty list.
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
    // Before / after the first node that holds the iterator's current element (any kind of iterator).
    bool insertBefore(const CmIterator* iterator, CmObject* object);
    bool insertAfter(const CmIterator* iterator, CmObject* object);
    // Before / after the first node that holds existing itself.
    bool insertAfterObject(const CmObject* existing, CmObject* object);
    bool insertBeforeObject(const CmObject* existing, CmObject* object);
    // Inserts into a list kept in ascending compare order: behind equal elements, except that an object
    // comparing at most equal to the first element goes to the very front.
    bool insertSorted(CmObject* object);
    // Discards the element at index (0..count-1) and stores the object in its place.
    bool replaceAt(int32 index, CmObject* object);
    // Unlink the first / last node and hand its object to the caller (no reference change; in modes 1
    // and 2 the caller takes over the list's reference). Null when empty. removeLast is O(n).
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
    // Index of the first node holding that very object, -1 when none.
    int32 indexOfIdentical(const CmObject* object) const;

    struct Node {
        Node* next;
        CmObject* object;
    };

protected:
    // The first node holding that very object (null when none), with its predecessor (null for the
    // first node).
    Node* findNode(const CmObject* object, Node** predecessor) const;
    // The node before the given one, walking from the first; null for the first node.
    Node* predecessorOf(const Node* node) const;
    Node* nodeAt(int32 index) const;
    // Puts a new node behind the predecessor (in front of the first when it is null).
    bool linkAfter(Node* predecessor, CmObject* object);

    Node* firstNode = nullptr;
    Node* lastNode = nullptr;

    friend class CmLinkedListIterator;
};

// Walks a CmLinkedList by node; done when the position is null.
class CmLinkedListIterator : public CmIterator {
public:
    explicit CmLinkedListIterator(const CmLinkedList* list) noexcept;
    ~CmLinkedListIterator() override;

    bool isDone() const override { return position == nullptr; }
    CmObject* next() override;
    // Returns the element and moves to the node before it, walking from the first (done at the first).
    CmObject* previous() override;
    CmObject* current() const override { return position ? position->object : nullptr; }
    void first() override;
    void last() override;

private:
    const CmLinkedList* list() const { return static_cast<const CmLinkedList*>(container); }

    CmLinkedList::Node* position;
};

} // namespace Korvane
