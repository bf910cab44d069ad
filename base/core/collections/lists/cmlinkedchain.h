// The chain of nodes the four linked lists are built on (the lists of CmObject pointers and the
// intrusive lists), and its iterator.
#pragma once

#include "base/core/collections/cmcontainer.h"

#include <new>
#include <type_traits>

namespace Korvane {

namespace LinkedNodes {

// The nodes a list of CmObject pointers allocates, one per stored element.
struct SingleNode {
    static constexpr bool kDoublyLinked = false;
    SingleNode* next;
    CmObject* object;
};

struct DoubleNode {
    static constexpr bool kDoublyLinked = true;
    DoubleNode* next;
    CmObject* object;
    DoubleNode* previous;
};

} // namespace LinkedNodes

template <class Node> class CmLinkedChainIterator;

// A null-terminated chain of nodes from firstNode to lastNode; the container's size word is the node
// count. A node is either a list's own node, which points to its element (LinkedNodes::SingleNode or
// DoubleNode), or an intrusive link: an object that is its own element and node (CmILink, CmIDLink).
// Node::kDoublyLinked tells whether the nodes point back as well.
//
// Holds the part of the container protocol the linked lists answer alike, and the node walks,
// insertions and removals their own operations are made of. Searches for an element "itself" compare
// pointers; searches for an equal element ask the stored element's equals (key).
template <class Node> class CmLinkedChain : public CmContainer {
public:
    // Links are their own elements; a list's nodes point to theirs.
    static constexpr bool kIntrusive = std::is_base_of_v<CmObject, Node>;
    static constexpr bool kDoubly = Node::kDoublyLinked;
    using Element = std::conditional_t<kIntrusive, Node, CmObject>;

    // --- what the lists answer alike: queries ---

    int32 size() const override { return sizeWord; }
    int32 count() const override { return sizeWord; }
    bool isEmpty() const override { return sizeWord == 0; }
    // The element at the index; null outside 0..count-1.
    CmObject* at(int32 index) const override;
    // The first element whose equals (key) holds; null when none or for a null key.
    CmObject* findEqual(const CmObject* key) const override;
    bool contains(const CmObject* key) const override;
    // How many elements' equals (key) holds; 0 for a null key.
    int32 countEqual(const CmObject* key) const override;

    // --- removals, by the kind of list ---

    // Lists of pointers: removes the occurrence of the iterator's current element that remove (object)
    // would remove. Intrusive lists: unlinks the iterator's current link (see unlinkLink); the iterator
    // stays on it.
    bool remove(CmIterator* iterator) override;
    // Lists of pointers, by identity: a singly linked list the first node holding the object; a doubly
    // linked list the first node when it holds it, else the last when it does, else the first from the
    // front that does. Intrusive lists: false unless some link of the list equals (object) (the link's
    // equals); then unlinks the object itself (see unlinkLink).
    bool remove(CmObject* object) override;
    // The element at the index, removed as remove (object) (lists of pointers) or unlinkLink does.
    bool removeAt(int32 index) override;
    // Empties the list before any element is released, so that code run by a release sees an empty
    // list; then discards the elements from the first on. Intrusive lists release their links in modes 1
    // and 2 only (in mode 0 the links may be gone already and none is touched) and leave the links' own
    // pointers as they were.
    void removeAll() override;

    // Index of the first element whose equals (object) holds, -1 when none. Called on a list directly;
    // through the container protocol (or on a const list) indexOf is the container default.
    using CmContainer::indexOf;
    int32 indexOf(const CmObject* object) {
        if (!object) return -1;
        return indexWhere([object](const CmObject* element) { return element->equals(object); });
    }
    // Index of the first node holding the iterator's current element (by identity), -1 when none.
    int32 indexOfCurrent(const CmIterator* iterator) const { return iterator ? positionOf(iterator->current()) : -1; }

protected:
    CmLinkedChain() noexcept = default;
    // Copy nothing: the lists fill themselves through addAll.
    CmLinkedChain(const CmLinkedChain& source) noexcept : CmContainer(source) {}
    explicit CmLinkedChain(const CmContainer& source) noexcept : CmContainer(source) {}
    CmLinkedChain& operator=(const CmLinkedChain&) = delete;

    // A list's assignment: removeAll, then addAll (source); nothing for the list itself.
    void assignFrom(const CmContainer& source) {
        if (&source == this) return;
        removeAll();
        addAll(&source);
    }

    // The element the node stands for.
    static Element* elementOf(Node* node) {
        if constexpr (kIntrusive)
            return node;
        else
            return node->object;
    }

    // The node at the index (0..count-1) counted from the first; null outside that range.
    Node* nodeAt(int32 index) const {
        if (index < 0 || index >= sizeWord) return nullptr;
        Node* node = firstNode;
        for (int32 i = 0; node && i < index; ++i)
            node = node->next;
        return node;
    }

    // The first node holding that very object (null when none), with its predecessor (null for the first
    // node) when asked for.
    Node* findNode(const CmObject* object, Node** predecessor) const {
        Node* before = nullptr;
        for (Node* node = firstNode; node; before = node, node = node->next) {
            if (elementOf(node) == object) {
                if (predecessor) *predecessor = before;
                return node;
            }
        }
        return nullptr;
    }

    // The first node whose element's equals (key) holds; null when none or for a null key.
    Node* nodeEqualTo(const CmObject* key) const {
        if (!key) return nullptr;
        for (Node* node = firstNode; node; node = node->next)
            if (elementOf(node)->equals(key)) return node;
        return nullptr;
    }

    // Index of the first node holding that very object; -1 when none or for null.
    int32 positionOf(const CmObject* object) const {
        if (!object) return -1;
        return indexWhere([object](const CmObject* element) { return element == object; });
    }

    // The node before the given one: its back pointer, or in a singly linked chain the node found
    // walking from the first (null for the first node and for a node not in the chain).
    Node* previousOf(const Node* node) const {
        if constexpr (kDoubly) {
            return node->previous;
        } else {
            if (!node || node == firstNode) return nullptr;
            for (Node* walk = firstNode; walk; walk = walk->next)
                if (walk->next == node) return walk;
            return nullptr;
        }
    }

    // Links the element in behind the predecessor (null: in front of the first node) of a singly linked
    // chain; a list of pointers allocates its node. Then count + 1 and retainElement. False for a null
    // element or without memory.
    bool linkAfter(Node* predecessor, Element* element) requires(!kDoubly) {
        Node* node = makeNode(element);
        if (!node) return false;
        Node*& slot = predecessor ? predecessor->next : firstNode;
        node->next = slot;
        slot = node;
        if (!node->next) lastNode = node;
        return counted(element);
    }

    // The same between two neighbours (either null at an end) of a doubly linked chain.
    bool linkBetween(Node* before, Node* after, Element* element) requires kDoubly {
        Node* node = makeNode(element);
        if (!node) return false;
        node->previous = before;
        node->next = after;
        if (before)
            before->next = node;
        else
            firstNode = node;
        if (after)
            after->previous = node;
        else
            lastNode = node;
        return counted(element);
    }

    // Behind the last node / in front of the first.
    bool linkLast(Element* element) {
        if constexpr (kDoubly)
            return linkBetween(lastNode, nullptr, element);
        else
            return linkAfter(lastNode, element);
    }
    bool linkFirst(Element* element) {
        if constexpr (kDoubly)
            return linkBetween(nullptr, firstNode, element);
        else
            return linkAfter(nullptr, element);
    }

    // Takes the node out of the chain (a singly linked chain needs its predecessor, null for the first)
    // and counts it off. The node keeps its element and its own pointers.
    void detach(Node* node, Node* predecessor) {
        if constexpr (kDoubly) {
            if (node == firstNode) firstNode = node->next;
            if (node == lastNode) lastNode = node->previous;
            if (node->previous) node->previous->next = node->next;
            if (node->next) node->next->previous = node->previous;
        } else {
            if (predecessor)
                predecessor->next = node->next;
            else
                firstNode = node->next;
            if (node == lastNode) lastNode = predecessor;
        }
        --sizeWord;
    }

    // Leaves the chain empty without touching a node.
    void detachAll() {
        firstNode = nullptr;
        lastNode = nullptr;
        sizeWord = 0;
    }

    // Take the first / last node out and hand its element to the caller (no reference change; in modes 1
    // and 2 the caller takes over the list's reference); null when empty. A list's node is freed; a
    // singly linked link comes back with its pointer cleared, a doubly linked one with its own pointers.
    Element* detachFirst() { return detachEnd(firstNode); }
    Element* detachLast() { return detachEnd(lastNode); }

    // Puts the node in old's place (a singly linked chain needs old's predecessor); old keeps its own
    // pointers. No count or reference change.
    void replaceNode(Node* old, Node* predecessor, Node* node) {
        node->next = old->next;
        if constexpr (kDoubly) {
            node->previous = old->previous;
            if (old->previous)
                old->previous->next = node;
            else
                firstNode = node;
            if (old->next)
                old->next->previous = node;
            else
                lastNode = node;
        } else {
            if (predecessor)
                predecessor->next = node;
            else
                firstNode = node;
            if (old == lastNode) lastNode = node;
        }
    }

    // Clears a link's own pointers.
    static void clearLinks(Node* link) {
        link->next = nullptr;
        if constexpr (kDoubly) link->previous = nullptr;
    }

    // Joins two doubly linked chains: the first's last node and the second's first node.
    static void join(Node* tail, Node* head) requires kDoubly {
        tail->next = head;
        head->previous = tail;
    }

    // Intrusive lists: takes that very link out of the chain, clears its pointers and releases it; false
    // for null or a link not in the list. A singly linked list walks from the first link to find it. A
    // doubly linked list asks in constant time only that the link is in some chain (it is the first or
    // has a predecessor, and it is the last or has a successor), which must be this list's.
    bool unlinkLink(Node* link) {
        if (!link || !firstNode) return false;
        Node* predecessor = nullptr;
        if constexpr (kDoubly) {
            if (!((link == firstNode || link->previous) && (link == lastNode || link->next))) return false;
        } else if (!findNode(link, &predecessor)) {
            return false;
        }
        detach(link, predecessor);
        clearLinks(link);
        releaseElement(link);
        return true;
    }

    Node* firstNode = nullptr;
    Node* lastNode = nullptr;

private:
    // A list's new node for the element, or the link itself; null for a null element or without memory.
    static Node* makeNode(Element* element) {
        if (!element) return nullptr;
        if constexpr (kIntrusive) {
            return element;
        } else {
            Node* node = new (std::nothrow) Node{};
            if (node) node->object = element;
            return node;
        }
    }

    // The end of a linking: the node counted and its element retained.
    bool counted(Element* element) {
        ++sizeWord;
        retainElement(element);
        return true;
    }

    Element* detachEnd(Node* node) {
        if (!node) return nullptr;
        detach(node, previousOf(node));
        if constexpr (kIntrusive) {
            if constexpr (!kDoubly) node->next = nullptr;
            return node;
        } else {
            CmObject* object = node->object;
            delete node;
            return object;
        }
    }

    // Index of the first node whose element passes the test; -1 when none.
    template <class Test> int32 indexWhere(Test test) const {
        int32 index = 0;
        for (Node* node = firstNode; node; node = node->next, ++index)
            if (test(elementOf(node))) return index;
        return -1;
    }

    // The node behind the given one (for the iterator, which cannot reach a link's pointers).
    static Node* nextOf(const Node* node) { return node->next; }

    friend class CmLinkedChainIterator<Node>;
};

template <class Node> bool CmLinkedChain<Node>::remove(CmIterator* iterator) {
    if constexpr (kIntrusive) {
        return unlinkLink(iterator ? dynamic_cast<Node*>(iterator->current()) : nullptr);
    } else {
        if (!iterator) return false;
        CmObject* element = iterator->current();
        return element && remove(element);
    }
}

template <class Node> bool CmLinkedChain<Node>::remove(CmObject* object) {
    if constexpr (kIntrusive) {
        auto* link = dynamic_cast<Node*>(object);
        return link && contains(link) && unlinkLink(link);
    } else {
        if (!object || !firstNode) return false;
        Node* predecessor = nullptr;
        Node* node = nullptr;
        if constexpr (kDoubly) {
            if (firstNode->object == object)
                node = firstNode;
            else if (lastNode->object == object)
                node = lastNode;
            else
                node = findNode(object, nullptr);
        } else {
            node = findNode(object, &predecessor);
        }
        if (!node) return false;
        detach(node, predecessor);
        delete node;
        releaseElement(object);
        return true;
    }
}

template <class Node> bool CmLinkedChain<Node>::removeAt(int32 index) {
    if constexpr (kIntrusive) {
        return unlinkLink(dynamic_cast<Node*>(at(index)));
    } else {
        CmObject* element = at(index);
        return element && remove(element);
    }
}

template <class Node> void CmLinkedChain<Node>::removeAll() {
    Node* node = firstNode;
    detachAll();
    // Links in mode 0 may be gone already: nothing is to be released, so none is touched.
    if constexpr (kIntrusive) {
        if (ownership == kOwnNone) return;
    }
    while (node) {
        Node* following = node->next;
        releaseElement(elementOf(node));
        if constexpr (!kIntrusive) delete node;
        node = following;
    }
}

template <class Node> CmObject* CmLinkedChain<Node>::at(int32 index) const {
    Node* node = nodeAt(index);
    return node ? elementOf(node) : nullptr;
}

template <class Node> CmObject* CmLinkedChain<Node>::findEqual(const CmObject* key) const {
    Node* node = nodeEqualTo(key);
    return node ? elementOf(node) : nullptr;
}

template <class Node> bool CmLinkedChain<Node>::contains(const CmObject* key) const {
    return findEqual(key) != nullptr;
}

template <class Node> int32 CmLinkedChain<Node>::countEqual(const CmObject* key) const {
    if (!key) return 0;
    int32 result = 0;
    for (Node* node = firstNode; node; node = node->next)
        if (elementOf(node)->equals(key)) ++result;
    return result;
}

// Walks a linked list node by node; done when the position is null. previous follows the back
// pointers of a doubly linked chain and walks from the first node in a singly linked one.
template <class Node> class CmLinkedChainIterator : public CmIterator {
public:
    bool isDone() const override { return position == nullptr; }
    CmObject* next() override { return step(position ? Chain::nextOf(position) : nullptr); }
    CmObject* previous() override { return step(position ? chain()->previousOf(position) : nullptr); }
    CmObject* current() const override { return position ? Chain::elementOf(position) : nullptr; }
    void first() override { position = chain() ? chain()->firstNode : nullptr; }
    void last() override { position = chain() ? chain()->lastNode : nullptr; }

protected:
    using Chain = CmLinkedChain<Node>;

    explicit CmLinkedChainIterator(const Chain* chain) noexcept
        : CmIterator(chain), position(chain ? chain->firstNode : nullptr) {}

    const Chain* chain() const { return static_cast<const Chain*>(container); }

    Node* position;

private:
    // The element at the position, then the position moves on to the given node; null when done.
    CmObject* step(Node* to) {
        if (!position) return nullptr;
        CmObject* object = Chain::elementOf(position);
        position = to;
        return object;
    }
};

} // namespace Korvane
