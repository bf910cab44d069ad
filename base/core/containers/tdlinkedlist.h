// Doubly linked list of values with first and last node, and its iterator.
#pragma once

#include "base/core/containers/tcontainer.h"

#include <utility>

namespace Korvane {

template <class T> class TDLinkedListIterator;

template <class T> class TDLinkedList : public TContainer<T> {
public:
    using TContainer<T>::remove;

    TDLinkedList() = default;
    TDLinkedList(const TDLinkedList& other);
    TDLinkedList& operator=(const TDLinkedList& other);
    ~TDLinkedList() override { removeAll(); }

    TDLinkedList* newInstance() const override { return new (std::nothrow) TDLinkedList(); }
    int32 count() const override { return entryCount; }
    int32 size() const override { return entryCount; }
    bool add(const T& element) override { return append(element); }
    bool remove(const T& element) override;
    bool removeAt(int32 index) override;
    void removeAll() override;
    T& at(int32 index) override;
    T& lookup(const T& element) override;
    bool contains(const T& element) const override { return findNode(element) != nullptr; }
    int32 countEqual(const T& element) const override;
    TIterator<T>* newIterator() override;

    // A new node after the last one; false (list unchanged) when no node can be allocated.
    bool append(const T& element);
    // A new node before the first one; false (list unchanged) when no node can be allocated.
    bool prepend(const T& element);
    // A new node before the first element equal to `before`; false (list unchanged) when there is no such
    // element or no node can be allocated.
    bool insertBefore(const T& before, const T& element);
    // Unlinks the first node and hands back its element; emptyValue when the list is empty.
    T removeFirst();
    // The first and the last element; emptyValue when the list is empty.
    T& getFirst() { return firstNode ? firstNode->element : this->emptyValue; }
    T& getLast() { return lastNode ? lastNode->element : this->emptyValue; }

protected:
    explicit TDLinkedList(const T& empty) : TContainer<T>(empty) {}

    struct Node {
        Node* next;
        Node* previous;
        T element;
    };

    Node* findNode(const T& element) const;
    void unlink(Node* node);
    void copyFrom(const TDLinkedList& other);

    int32 entryCount = 0;
    Node* firstNode = nullptr;
    Node* lastNode = nullptr;

    friend class TDLinkedListIterator<T>;
};

template <class T> class TDLinkedListIterator : public TIterator<T> {
public:
    explicit TDLinkedListIterator(TDLinkedList<T>* list) : list(list), node(list->firstNode) {}

    bool done() const override { return node == nullptr; }
    T& next() override;
    T& previous() override;
    T& current() override { return node ? node->element : list->emptyValue; }
    void first() override { node = list->firstNode; }
    void last() override { node = list->lastNode; }

private:
    using Node = typename TDLinkedList<T>::Node;
    TDLinkedList<T>* list;
    Node* node;
};

template <class T> void TDLinkedList<T>::copyFrom(const TDLinkedList& other) {
    for (Node* n = other.firstNode; n; n = n->next)
        if (!append(n->element)) break;
}

template <class T> TDLinkedList<T>::TDLinkedList(const TDLinkedList& other) : TContainer<T>(other) {
    copyFrom(other);
}

template <class T> TDLinkedList<T>& TDLinkedList<T>::operator=(const TDLinkedList& other) {
    if (this != &other) {
        removeAll();
        TContainer<T>::operator=(other);
        copyFrom(other);
    }
    return *this;
}

template <class T> bool TDLinkedList<T>::append(const T& element) {
    Node* node = new (std::nothrow) Node{nullptr, lastNode, element};
    if (!node) return false;
    if (lastNode)
        lastNode->next = node;
    else
        firstNode = node;
    lastNode = node;
    ++entryCount;
    return true;
}

template <class T> bool TDLinkedList<T>::prepend(const T& element) {
    Node* node = new (std::nothrow) Node{firstNode, nullptr, element};
    if (!node) return false;
    if (firstNode)
        firstNode->previous = node;
    else
        lastNode = node;
    firstNode = node;
    ++entryCount;
    return true;
}

template <class T> bool TDLinkedList<T>::insertBefore(const T& before, const T& element) {
    Node* successor = findNode(before);
    if (!successor) return false;
    Node* node = new (std::nothrow) Node{successor, successor->previous, element};
    if (!node) return false;
    if (successor->previous)
        successor->previous->next = node;
    else
        firstNode = node;
    successor->previous = node;
    ++entryCount;
    return true;
}

template <class T> void TDLinkedList<T>::unlink(Node* node) {
    if (node->previous)
        node->previous->next = node->next;
    else
        firstNode = node->next;
    if (node->next)
        node->next->previous = node->previous;
    else
        lastNode = node->previous;
    --entryCount;
}

template <class T> T TDLinkedList<T>::removeFirst() {
    if (!firstNode) return this->emptyValue;
    Node* node = firstNode;
    unlink(node);
    T element(std::move(node->element));
    delete node;
    return element;
}

template <class T> bool TDLinkedList<T>::remove(const T& element) {
    Node* node = findNode(element);
    if (!node) return false;
    unlink(node);
    delete node;
    return true;
}

template <class T> bool TDLinkedList<T>::removeAt(int32 index) {
    if (index < 0 || index >= entryCount) return false;
    Node* node = firstNode;
    for (int32 i = 0; i < index; ++i)
        node = node->next;
    unlink(node);
    delete node;
    return true;
}

template <class T> void TDLinkedList<T>::removeAll() {
    Node* node = firstNode;
    firstNode = lastNode = nullptr;
    entryCount = 0;
    while (node) {
        Node* following = node->next;
        delete node;
        node = following;
    }
}

template <class T> T& TDLinkedList<T>::at(int32 index) {
    if (index < 0 || index >= entryCount) return this->emptyValue;
    Node* node = firstNode;
    for (int32 i = 0; i < index; ++i)
        node = node->next;
    return node->element;
}

template <class T> typename TDLinkedList<T>::Node* TDLinkedList<T>::findNode(const T& element) const {
    for (Node* n = firstNode; n; n = n->next)
        if (n->element == element) return n;
    return nullptr;
}

template <class T> T& TDLinkedList<T>::lookup(const T& element) {
    Node* node = findNode(element);
    return node ? node->element : this->emptyValue;
}

template <class T> int32 TDLinkedList<T>::countEqual(const T& element) const {
    int32 result = 0;
    for (Node* n = firstNode; n; n = n->next)
        if (n->element == element) ++result;
    return result;
}

template <class T> TIterator<T>* TDLinkedList<T>::newIterator() {
    return new (std::nothrow) TDLinkedListIterator<T>(this);
}

template <class T> T& TDLinkedListIterator<T>::next() {
    if (!node) return list->emptyValue;
    T& element = node->element;
    node = node->next;
    return element;
}

template <class T> T& TDLinkedListIterator<T>::previous() {
    if (!node) return list->emptyValue;
    T& element = node->element;
    node = node->previous;
    return element;
}

} // namespace Korvane
