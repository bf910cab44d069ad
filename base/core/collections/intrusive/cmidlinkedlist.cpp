#include "base/core/collections/intrusive/cmidlinkedlist.h"

#include <new>
#include <utility>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(CmIDLinkedList, CmContainer)

CmIDLinkedList::CmIDLinkedList(const CmIDLinkedList& source) : CmIntrusiveChain(source) {
    addAll(&source);
}

CmIDLinkedList::CmIDLinkedList(const CmContainer& source) : CmIntrusiveChain(source) {
    addAll(&source);
}

CmIDLinkedList& CmIDLinkedList::operator=(const CmIDLinkedList& source) {
    assignFrom(source);
    return *this;
}

CmIDLinkedList::~CmIDLinkedList() {
    CmIDLinkedList::removeAll();
}

CmIterator* CmIDLinkedList::newIterator() const {
    return new (std::nothrow) CmIDLinkedListIterator(this);
}

bool CmIDLinkedList::insertAt(int32 index, CmIDLink* link) {
    if (!link || index < 0 || index > sizeWord) return false;
    if (index == 0) return prepend(link);
    if (index == sizeWord) return append(link);
    CmIDLink* following = nodeAt(index);
    return following && linkBetween(following->getPrevious(), following, link);
}

bool CmIDLinkedList::insertBeforeObject(CmIDLink* existing, CmIDLink* link) {
    if (!existing || !link || !firstNode) return false;
    return linkBetween(existing->getPrevious(), existing, link);
}

bool CmIDLinkedList::insertAfterObject(CmIDLink* existing, CmIDLink* link) {
    if (!existing || !link || !firstNode) return false;
    return linkBetween(existing, existing->getNext(), link);
}

bool CmIDLinkedList::insertSorted(CmIDLink* link) {
    if (!link) return false;
    if (!firstNode || link->compare(lastNode) >= 0) return append(link);
    if (link->compare(firstNode) <= 0) return prepend(link);
    for (CmIDLink* walk = firstNode->getNext(); walk; walk = walk->getNext())
        if (link->compare(walk) < 0) return linkBetween(walk->getPrevious(), walk, link);
    // Only an order that contradicts itself gets here.
    return append(link);
}

bool CmIDLinkedList::replaceAt(int32 index, CmIDLink* link) {
    if (!link) return false;
    CmIDLink* old = nodeAt(index);
    if (!old) return false;
    // The same link again: clearing and releasing it would lose a link the list still holds.
    if (old == link) return true;
    replaceNode(old, nullptr, link);
    clearLinks(old);
    retainElement(link);
    releaseElement(old);
    return true;
}

bool CmIDLinkedList::moveFrom(CmIDLinkedList& other) {
    if (&other == this) return false;
    removeAll();
    ownership = other.ownership;
    firstNode = other.firstNode;
    lastNode = other.lastNode;
    sizeWord = other.sizeWord;
    other.detachAll();
    return true;
}

bool CmIDLinkedList::swap(CmIDLinkedList& other) {
    if (&other == this) return false;
    std::swap(firstNode, other.firstNode);
    std::swap(lastNode, other.lastNode);
    std::swap(sizeWord, other.sizeWord);
    std::swap(ownership, other.ownership);
    return true;
}

bool CmIDLinkedList::appendList(CmIDLinkedList& other) {
    if (&other == this) return false;
    if (isEmpty()) return moveFrom(other);
    if (other.isEmpty()) return true;
    join(lastNode, other.firstNode);
    lastNode = other.lastNode;
    sizeWord += other.sizeWord;
    other.detachAll();
    return true;
}

bool CmIDLinkedList::prependList(CmIDLinkedList& other) {
    if (&other == this) return false;
    if (isEmpty()) return moveFrom(other);
    if (other.isEmpty()) return true;
    join(other.lastNode, firstNode);
    firstNode = other.firstNode;
    sizeWord += other.sizeWord;
    other.detachAll();
    return true;
}

// --- CmIDLinkedListIterator ---

CmIDLinkedListIterator::~CmIDLinkedListIterator() = default;

bool CmIDLinkedListIterator::seek(const CmObject* object) {
    position = dynamic_cast<CmIDLink*>(const_cast<CmObject*>(object));
    return true;
}

} // namespace Korvane
