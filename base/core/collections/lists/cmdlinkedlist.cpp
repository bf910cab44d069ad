#include "base/core/collections/lists/cmdlinkedlist.h"

#include "base/core/collections/lists/cmlinkednodes.h"

#include <new>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(CmDLinkedList, CmContainer)

CmDLinkedList::CmDLinkedList(const CmDLinkedList& source) : CmContainer(source) {
    addAll(&source);
}

CmDLinkedList::CmDLinkedList(const CmContainer& source) : CmContainer(source) {
    addAll(&source);
}

CmDLinkedList& CmDLinkedList::operator=(const CmDLinkedList& source) {
    if (&source == this) return *this;
    removeAll();
    addAll(&source);
    return *this;
}

CmDLinkedList::~CmDLinkedList() {
    CmDLinkedList::removeAll();
}

CmDLinkedList::Node* CmDLinkedList::nodeAt(int32 index) const {
    return LinkedNodes::nodeAt(firstNode, sizeWord, index);
}

CmDLinkedList::Node* CmDLinkedList::iteratorNode(const CmIterator* iterator) const {
    auto* own = dynamic_cast<const CmDLinkedListIterator*>(iterator);
    if (!own || own->getContainer() != this) return nullptr;
    return own->position;
}

bool CmDLinkedList::linkBetween(Node* before, Node* after, CmObject* object) {
    if (!object) return false;
    Node* node = new (std::nothrow) Node{after, object, before};
    if (!node) return false;
    if (before)
        before->next = node;
    else
        firstNode = node;
    if (after)
        after->previous = node;
    else
        lastNode = node;
    ++sizeWord;
    retainElement(object);
    return true;
}

void CmDLinkedList::unlink(Node* node) {
    if (node->previous)
        node->previous->next = node->next;
    else
        firstNode = node->next;
    if (node->next)
        node->next->previous = node->previous;
    else
        lastNode = node->previous;
    --sizeWord;
    delete node;
}

bool CmDLinkedList::remove(CmIterator* iterator) {
    if (!iterator) return false;
    CmObject* element = iterator->current();
    return element && remove(element);
}

bool CmDLinkedList::remove(CmObject* object) {
    if (!object || !firstNode) return false;
    Node* node = nullptr;
    if (firstNode->object == object)
        node = firstNode;
    else if (lastNode->object == object)
        node = lastNode;
    else
        node = LinkedNodes::nodeHolding(firstNode, object);
    if (!node) return false;
    unlink(node);
    releaseElement(object);
    return true;
}

bool CmDLinkedList::removeAt(int32 index) {
    CmObject* element = at(index);
    return element && remove(element);
}

void CmDLinkedList::removeAll() {
    // Detached first, so that code run by a release finds an empty list instead of freed nodes.
    Node* node = firstNode;
    firstNode = nullptr;
    lastNode = nullptr;
    sizeWord = 0;
    LinkedNodes::discardChain(*this, node);
}

CmObject* CmDLinkedList::at(int32 index) const {
    Node* node = nodeAt(index);
    return node ? node->object : nullptr;
}

CmObject* CmDLinkedList::findEqual(const CmObject* key) const {
    Node* node = LinkedNodes::nodeEqualTo(firstNode, key);
    return node ? node->object : nullptr;
}

bool CmDLinkedList::contains(const CmObject* key) const {
    return findEqual(key) != nullptr;
}

bool CmDLinkedList::containsIdentical(const CmObject* object) const {
    return LinkedNodes::nodeHolding(firstNode, object) != nullptr;
}

int32 CmDLinkedList::countEqual(const CmObject* key) const {
    return LinkedNodes::countEqual(firstNode, key);
}

CmIterator* CmDLinkedList::newIterator() const {
    return new (std::nothrow) CmDLinkedListIterator(this);
}

bool CmDLinkedList::append(CmObject* object) {
    return linkBetween(lastNode, nullptr, object);
}

bool CmDLinkedList::prepend(CmObject* object) {
    return linkBetween(nullptr, firstNode, object);
}

bool CmDLinkedList::insertAt(int32 index, CmObject* object) {
    if (!object || index < 0 || index > sizeWord) return false;
    if (index == sizeWord) return append(object);
    if (index == 0) return prepend(object);
    Node* node = nodeAt(index);
    return node && linkBetween(node->previous, node, object);
}

bool CmDLinkedList::insertBefore(const CmIterator* iterator, CmObject* object) {
    if (!object || !firstNode) return false;
    Node* node = iteratorNode(iterator);
    return node && linkBetween(node->previous, node, object);
}

bool CmDLinkedList::insertAfter(const CmIterator* iterator, CmObject* object) {
    if (!object || !firstNode) return false;
    Node* node = iteratorNode(iterator);
    return node && linkBetween(node, node->next, object);
}

bool CmDLinkedList::insertAfterObject(const CmObject* existing, CmObject* object) {
    if (!existing || !object || !firstNode) return false;
    Node* node = LinkedNodes::nodeEqualTo(firstNode, existing);
    return node && linkBetween(node, node->next, object);
}

bool CmDLinkedList::insertBeforeObject(const CmObject* existing, CmObject* object) {
    if (!existing || !object || !firstNode) return false;
    Node* node = LinkedNodes::nodeEqualTo(firstNode, existing);
    return node && linkBetween(node->previous, node, object);
}

bool CmDLinkedList::replaceAt(int32 index, CmObject* object) {
    return LinkedNodes::replaceElement(*this, nodeAt(index), object);
}

CmObject* CmDLinkedList::removeFirst() {
    if (!firstNode) return nullptr;
    CmObject* object = firstNode->object;
    unlink(firstNode);
    return object;
}

CmObject* CmDLinkedList::removeLast() {
    if (!lastNode) return nullptr;
    CmObject* object = lastNode->object;
    unlink(lastNode);
    return object;
}

bool CmDLinkedList::appendAll(const CmContainer* source) {
    return LinkedNodes::appendEach(*this, source);
}

int32 CmDLinkedList::indexOf(const CmObject* object) {
    return LinkedNodes::indexOfEqual(firstNode, object);
}

int32 CmDLinkedList::indexOfCurrent(const CmIterator* iterator) const {
    return iterator ? LinkedNodes::indexOfIdentical(firstNode, iterator->current()) : -1;
}

// --- CmDLinkedListIterator ---

CmDLinkedListIterator::CmDLinkedListIterator(const CmDLinkedList* list) noexcept
    : CmIterator(list), position(list ? list->firstNode : nullptr) {}

CmDLinkedListIterator::~CmDLinkedListIterator() = default;

CmObject* CmDLinkedListIterator::next() {
    return LinkedNodes::takeAndMove(position, [](const CmDLinkedList::Node* node) { return node->next; });
}

CmObject* CmDLinkedListIterator::previous() {
    return LinkedNodes::takeAndMove(position, [](const CmDLinkedList::Node* node) { return node->previous; });
}

void CmDLinkedListIterator::first() {
    position = list() ? list()->firstNode : nullptr;
}

void CmDLinkedListIterator::last() {
    position = list() ? list()->lastNode : nullptr;
}

} // namespace Korvane
