#include "base/core/collections/lists/cmlinkedlist.h"

#include "base/core/collections/lists/cmlinkednodes.h"

#include <new>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(CmLinkedList, CmContainer)

CmLinkedList::CmLinkedList(const CmLinkedList& source) : CmContainer(source) {
    addAll(&source);
}

CmLinkedList::CmLinkedList(const CmContainer& source) : CmContainer(source) {
    addAll(&source);
}

CmLinkedList& CmLinkedList::operator=(const CmLinkedList& source) {
    if (&source == this) return *this;
    removeAll();
    addAll(&source);
    return *this;
}

CmLinkedList::~CmLinkedList() {
    CmLinkedList::removeAll();
}

CmLinkedList::Node* CmLinkedList::findNode(const CmObject* object, Node** predecessor) const {
    Node* before = nullptr;
    for (Node* node = firstNode; node; before = node, node = node->next) {
        if (node->object == object) {
            if (predecessor) *predecessor = before;
            return node;
        }
    }
    return nullptr;
}

CmLinkedList::Node* CmLinkedList::predecessorOf(const Node* node) const {
    if (!node || node == firstNode) return nullptr;
    for (Node* walk = firstNode; walk; walk = walk->next)
        if (walk->next == node) return walk;
    return nullptr;
}

CmLinkedList::Node* CmLinkedList::nodeAt(int32 index) const {
    return LinkedNodes::nodeAt(firstNode, sizeWord, index);
}

bool CmLinkedList::linkAfter(Node* predecessor, CmObject* object) {
    if (!object) return false;
    Node* node = new (std::nothrow) Node{nullptr, object};
    if (!node) return false;
    if (predecessor) {
        node->next = predecessor->next;
        predecessor->next = node;
        if (predecessor == lastNode) lastNode = node;
    } else {
        node->next = firstNode;
        firstNode = node;
        if (!lastNode) lastNode = node;
    }
    ++sizeWord;
    retainElement(object);
    return true;
}

bool CmLinkedList::remove(CmIterator* iterator) {
    if (!iterator) return false;
    CmObject* element = iterator->current();
    return element && remove(element);
}

bool CmLinkedList::remove(CmObject* object) {
    if (!object || !firstNode) return false;
    Node* predecessor = nullptr;
    Node* node = findNode(object, &predecessor);
    if (!node) return false;
    if (predecessor)
        predecessor->next = node->next;
    else
        firstNode = node->next;
    if (node == lastNode) lastNode = predecessor;
    --sizeWord;
    delete node;
    releaseElement(object);
    return true;
}

bool CmLinkedList::removeAt(int32 index) {
    CmObject* element = at(index);
    return element && remove(element);
}

void CmLinkedList::removeAll() {
    Node* node = firstNode;
    firstNode = nullptr;
    lastNode = nullptr;
    sizeWord = 0;
    LinkedNodes::discardChain(*this, node);
}

CmObject* CmLinkedList::at(int32 index) const {
    Node* node = nodeAt(index);
    return node ? node->object : nullptr;
}

CmObject* CmLinkedList::findEqual(const CmObject* key) const {
    Node* node = LinkedNodes::nodeEqualTo(firstNode, key);
    return node ? node->object : nullptr;
}

bool CmLinkedList::contains(const CmObject* key) const {
    return findEqual(key) != nullptr;
}

bool CmLinkedList::containsIdentical(const CmObject* object) const {
    return object && findNode(object, nullptr) != nullptr;
}

int32 CmLinkedList::countEqual(const CmObject* key) const {
    return LinkedNodes::countEqual(firstNode, key);
}

CmIterator* CmLinkedList::newIterator() const {
    return new (std::nothrow) CmLinkedListIterator(this);
}

bool CmLinkedList::append(CmObject* object) {
    return linkAfter(lastNode, object);
}

bool CmLinkedList::prepend(CmObject* object) {
    return linkAfter(nullptr, object);
}

bool CmLinkedList::insertAt(int32 index, CmObject* object) {
    if (!object || index < 0 || index > sizeWord) return false;
    if (index == sizeWord) return append(object);
    if (index == 0) return prepend(object);
    // Linked behind the node before the index itself, so that an object stored more than once does
    // not send the insertion to an earlier occurrence.
    return linkAfter(nodeAt(index - 1), object);
}

bool CmLinkedList::insertBefore(const CmIterator* iterator, CmObject* object) {
    if (!object || !iterator || !firstNode) return false;
    const CmObject* element = iterator->current();
    if (!element) return false;
    Node* predecessor = nullptr;
    if (!findNode(element, &predecessor)) return false;
    return linkAfter(predecessor, object);
}

bool CmLinkedList::insertAfter(const CmIterator* iterator, CmObject* object) {
    if (!object || !iterator || !firstNode) return false;
    const CmObject* element = iterator->current();
    if (!element) return false;
    Node* node = findNode(element, nullptr);
    return node && linkAfter(node, object);
}

bool CmLinkedList::insertAfterObject(const CmObject* existing, CmObject* object) {
    if (!existing || !object || !firstNode) return false;
    Node* node = findNode(existing, nullptr);
    return node && linkAfter(node, object);
}

bool CmLinkedList::insertBeforeObject(const CmObject* existing, CmObject* object) {
    if (!existing || !object || !firstNode) return false;
    Node* predecessor = nullptr;
    if (!findNode(existing, &predecessor)) return false;
    return linkAfter(predecessor, object);
}

bool CmLinkedList::insertSorted(CmObject* object) {
    if (!object) return false;
    if (!firstNode) return add(object);
    if (object->compare(lastNode->object) >= 0) return append(object);
    if (object->compare(firstNode->object) <= 0) return prepend(object);
    Node* predecessor = firstNode;
    for (Node* node = firstNode->next; node; predecessor = node, node = node->next)
        if (object->compare(node->object) < 0) break;
    return linkAfter(predecessor, object);
}

bool CmLinkedList::replaceAt(int32 index, CmObject* object) {
    return LinkedNodes::replaceElement(*this, nodeAt(index), object);
}

CmObject* CmLinkedList::removeFirst() {
    Node* node = firstNode;
    if (!node) return nullptr;
    firstNode = node->next;
    if (!firstNode) lastNode = nullptr;
    --sizeWord;
    CmObject* object = node->object;
    delete node;
    return object;
}

CmObject* CmLinkedList::removeLast() {
    Node* node = lastNode;
    if (!node) return nullptr;
    Node* predecessor = predecessorOf(node);
    if (predecessor)
        predecessor->next = nullptr;
    else
        firstNode = nullptr;
    lastNode = predecessor;
    --sizeWord;
    CmObject* object = node->object;
    delete node;
    return object;
}

bool CmLinkedList::appendAll(const CmContainer* source) {
    return LinkedNodes::appendEach(*this, source);
}

int32 CmLinkedList::indexOf(const CmObject* object) {
    return LinkedNodes::indexOfEqual(firstNode, object);
}

int32 CmLinkedList::indexOfCurrent(const CmIterator* iterator) const {
    return iterator ? indexOfIdentical(iterator->current()) : -1;
}

int32 CmLinkedList::indexOfIdentical(const CmObject* object) const {
    return LinkedNodes::indexOfIdentical(firstNode, object);
}

// --- CmLinkedListIterator ---

CmLinkedListIterator::CmLinkedListIterator(const CmLinkedList* list) noexcept
    : CmIterator(list), position(list ? list->firstNode : nullptr) {}

CmLinkedListIterator::~CmLinkedListIterator() = default;

CmObject* CmLinkedListIterator::next() {
    return LinkedNodes::takeAndMove(position, [](const CmLinkedList::Node* node) { return node->next; });
}

CmObject* CmLinkedListIterator::previous() {
    return LinkedNodes::takeAndMove(position,
                                    [this](const CmLinkedList::Node* node) { return list()->predecessorOf(node); });
}

void CmLinkedListIterator::first() {
    position = list() ? list()->firstNode : nullptr;
}

void CmLinkedListIterator::last() {
    position = list() ? list()->lastNode : nullptr;
}

} // namespace Korvane
