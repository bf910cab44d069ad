#include "base/core/collections/lists/cmdlinkedlist.h"

#include <new>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(CmDLinkedList, CmContainer)

CmDLinkedList::CmDLinkedList(const CmDLinkedList& source) : CmPointerChain(source) {
    addAll(&source);
}

CmDLinkedList::CmDLinkedList(const CmContainer& source) : CmPointerChain(source) {
    addAll(&source);
}

CmDLinkedList& CmDLinkedList::operator=(const CmDLinkedList& source) {
    assignFrom(source);
    return *this;
}

CmDLinkedList::~CmDLinkedList() {
    CmDLinkedList::removeAll();
}

CmDLinkedList::Node* CmDLinkedList::iteratorNode(const CmIterator* iterator) const {
    auto* own = dynamic_cast<const CmDLinkedListIterator*>(iterator);
    if (!own || own->getContainer() != this) return nullptr;
    return own->position;
}

CmIterator* CmDLinkedList::newIterator() const {
    return new (std::nothrow) CmDLinkedListIterator(this);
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
    Node* node = nodeEqualTo(existing);
    return node && linkBetween(node, node->next, object);
}

bool CmDLinkedList::insertBeforeObject(const CmObject* existing, CmObject* object) {
    if (!existing || !object || !firstNode) return false;
    Node* node = nodeEqualTo(existing);
    return node && linkBetween(node->previous, node, object);
}

CmDLinkedListIterator::~CmDLinkedListIterator() = default;

} // namespace Korvane
