// Singly linked list of values with first and last node, and its iterator.
#pragma once

#include "base/core/containers/tcontainer.h"

#include <utility>

namespace Korvane {

template <class T> class TLinkedListIterator;

template <class T> class TLinkedList : public TContainer<T> {
public:
    using TContainer<T>::remove;

    TLinkedList() = default;
    TLinkedList(const TLinkedList& other);
    TLinkedList& operator=(const TLinkedList& other);
    ~TLinkedList() override { removeAll(); }

    TLinkedList* newInstance() const override { return new (std::nothrow) TLinkedList(); }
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
    // Unlinks the first node and hands back its element; emptyValue when the list is empty.
    T removeFirst();

protected:
    struct Node {
        Node* next;
        T element;
    };

    Node* findNode(const T& element) const;

    int32 entryCount = 0;
    Node* firstNode = nullptr;
    Node* lastNode = nullptr;

    friend class TLinkedListIterator<T>;
};

template <class T> class TLinkedListIterator : public TIterator<T> {
public:
    explicit TLinkedListIterator(TLinkedList<T>* list) : list(list), node(list->firstNode) {}

    bool done() const override { return node == nullptr; }
    T& next() override;
    T& previous() override;
    T& current() override { return node ? node->element : list->emptyValue; }
    void first() override { node = list->firstNode; }
    void last() override { node = list->lastNode; }

private:
    using Node = typename TLinkedList<T>::Node;
    TLinkedList<T>* list;
    Node* node;
};

template <class T> TLinkedList<T>::TLinkedList(const TLinkedList& other) : TContainer<T>(other) {
    for (Node* n = other.firstNode; n; n = n->next)
        if (!append(n->element)) break;
}

template <class T> TLinkedList<T>& TLinkedList<T>::operator=(const TLinkedList& other) {
    if (this != &other) {
        removeAll();
        TContainer<T>::operator=(other);
        for (Node* n = other.firstNode; n; n = n->next)
            if (!append(n->element)) break;
    }
    return *this;
}

template <class T> bool TLinkedList<T>::append(const T& element) {
    Node* node = new (std::nothrow) Node{nullptr, element};
    if (!node) return false;
    if (lastNode)
        lastNode->next = node;
    else
        firstNode = node;
    lastNode = node;
    ++entryCount;
    return true;
}

template <class T> bool TLinkedList<T>::prepend(const T& element) {
    Node* node = new (std::nothrow) Node{firstNode, element};
    if (!node) return false;
    firstNode = node;
    if (!lastNode) lastNode = node;
    ++entryCount;
    return true;
}

template <class T> T TLinkedList<T>::removeFirst() {
    if (!firstNode) return this->emptyValue;
    Node* node = firstNode;
    firstNode = node->next;
    if (!firstNode) lastNode = nullptr;
    --entryCount;
    T element(std::move(node->element));
    delete node;
    return element;
}

template <class T> bool TLinkedList<T>::remove(const T& element) {
    int32 index = 0;
    for (Node* n = firstNode; n; n = n->next, ++index)
        if (n->element == element) return removeAt(index);
    return false;
}

template <class T> bool TLinkedList<T>::removeAt(int32 index) {
    if (index < 0 || index >= entryCount) return false;
    Node* node;
    if (index == 0) {
        node = firstNode;
        firstNode = node->next;
        if (!firstNode) lastNode = nullptr;
    } else {
        Node* before = firstNode;
        for (int32 i = 1; i < index; ++i)
            before = before->next;
        node = before->next;
        before->next = node->next;
        if (node == lastNode) lastNode = before;
    }
    delete node;
    --entryCount;
    return true;
}

template <class T> void TLinkedList<T>::removeAll() {
    Node* node = firstNode;
    firstNode = lastNode = nullptr;
    entryCount = 0;
    while (node) {
        Node* following = node->next;
        delete node;
        node = following;
    }
}

template <class T> T& TLinkedList<T>::at(int32 index) {
    if (index < 0 || index >= entryCount) return this->emptyValue;
    Node* node = firstNode;
    for (int32 i = 0; i < index; ++i)
        node = node->next;
    return node->element;
}

template <class T> typename TLinkedList<T>::Node* TLinkedList<T>::findNode(const T& element) const {
    for (Node* n = firstNode; n; n = n->next)
        if (n->element == element) return n;
    return nullptr;
}

template <class T> T& TLinkedList<T>::lookup(const T& element) {
    Node* node = findNode(element);
    return node ? node->element : this->emptyValue;
}

template <class T> int32 TLinkedList<T>::countEqual(const T& element) const {
    int32 result = 0;
    for (Node* n = firstNode; n; n = n->next)
        if (n->element == element) ++result;
    return result;
}

template <class T> TIterator<T>* TLinkedList<T>::newIterator() {
    return new (std::nothrow) TLinkedListIterator<T>(this);
}

template <class T> T& TLinkedListIterator<T>::next() {
    if (!node) return list->emptyValue;
    T& element = node->element;
    node = node->next;
    return element;
}

template <class T> T& TLinkedListIterator<T>::previous() {
    if (!node) return list->emptyValue;
    T& element = node->element;
    Node* before = nullptr;
    for (Node* n = list->firstNode; n && n != node; n = n->next)
        before = n;
    node = before;
    return element;
}

} // namespace Korvane
