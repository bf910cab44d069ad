#include "base/core/collections/intrusive/cmilinkedlist.h"

#include <new>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(CmILinkedList, CmContainer)

CmILinkedList::CmILinkedList(const CmILinkedList& source) : CmIntrusiveChain(source) {
    addAll(&source);
}

CmILinkedList::CmILinkedList(const CmContainer& source) : CmIntrusiveChain(source) {
    addAll(&source);
}

CmILinkedList& CmILinkedList::operator=(const CmILinkedList& source) {
    assignFrom(source);
    return *this;
}

CmILinkedList::~CmILinkedList() {
    CmILinkedList::removeAll();
}

CmIterator* CmILinkedList::newIterator() const {
    return new (std::nothrow) CmILinkedListIterator(this);
}

bool CmILinkedList::insertAt(int32 index, CmILink* link) {
    if (!link || index < 0 || index >= sizeWord) return false;
    return linkAfter(index == 0 ? nullptr : nodeAt(index - 1), link);
}

bool CmILinkedList::insertAfterObject(CmILink* existing, CmILink* link) {
    if (!existing || !link || !firstNode) return false;
    return linkAfter(existing, link);
}

bool CmILinkedList::insertBeforeObject(const CmILink* existing, CmILink* link) {
    if (!existing || !link) return false;
    CmILink* predecessor = nullptr;
    return findNode(existing, &predecessor) && linkAfter(predecessor, link);
}

bool CmILinkedList::replaceAt(int32 index, CmILink* link) {
    if (!link || index < 1 || index >= sizeWord) return false;
    CmILink* predecessor = nodeAt(index - 1);
    CmILink* old = predecessor ? predecessor->getNext() : nullptr;
    if (!old) return false;
    // The same link again: releasing it would free a link the list still holds in mode 1.
    if (old == link) return true;
    replaceNode(old, predecessor, link);
    retainElement(link);
    releaseElement(old);
    return true;
}

CmILinkedListIterator::~CmILinkedListIterator() = default;

} // namespace Korvane
