#include "base/core/collections/lists/cmlinkedlist.h"

#include <new>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(CmLinkedList, CmContainer)

CmLinkedList::CmLinkedList(const CmLinkedList& source) : CmPointerChain(source) {
    addAll(&source);
}

CmLinkedList::CmLinkedList(const CmContainer& source) : CmPointerChain(source) {
    addAll(&source);
}

CmLinkedList& CmLinkedList::operator=(const CmLinkedList& source) {
    assignFrom(source);
    return *this;
}

CmLinkedList::~CmLinkedList() {
    CmLinkedList::removeAll();
}

CmIterator* CmLinkedList::newIterator() const {
    return new (std::nothrow) CmLinkedListIterator(this);
}

bool CmLinkedList::insertBefore(const CmIterator* iterator, CmObject* object) {
    if (!object || !iterator || !firstNode) return false;
    return insertBeforeObject(iterator->current(), object);
}

bool CmLinkedList::insertAfter(const CmIterator* iterator, CmObject* object) {
    if (!object || !iterator || !firstNode) return false;
    return insertAfterObject(iterator->current(), object);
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

CmLinkedListIterator::~CmLinkedListIterator() = default;

} // namespace Korvane
