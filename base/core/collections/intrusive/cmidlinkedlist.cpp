#include "base/core/collections/intrusive/cmidlinkedlist.h"

#include "base/core/collections/lists/cmlinkednodes.h"

#include <new>
#include <utility>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(CmIDLinkedList, CmContainer)

CmIDLinkedList::CmIDLinkedList(const CmIDLinkedList& source) : CmContainer(source) {
    addAll(&source);
}

CmIDLinkedList::CmIDLinkedList(const CmContainer& source) : CmContainer(source) {
    addAll(&source);
}

CmIDLinkedList& CmIDLinkedList::operator=(const CmIDLinkedList& source) {
    if (&source == this) return *this;
    removeAll();
    addAll(&source);
    return *this;
}

CmIDLinkedList::~CmIDLinkedList() {
    CmIDLinkedList::removeAll();
}

bool CmIDLinkedList::read(FObjectArchive& archive) {
    return LinkedNodes::whileTakingInput(takingInput, [&] { return CmContainer::read(archive); });
}

bool CmIDLinkedList::restoreAttributes(FAttributes& attributes) {
    return LinkedNodes::whileTakingInput(takingInput, [&] { return CmContainer::restoreAttributes(attributes); });
}

CmIDLink* CmIDLinkedList::currentLink(const CmIterator* iterator) {
    return iterator ? dynamic_cast<CmIDLink*>(iterator->current()) : nullptr;
}

CmIDLink* CmIDLinkedList::linkAt(int32 index) const {
    return LinkedNodes::nodeAt(firstLink, sizeWord, index);
}

bool CmIDLinkedList::linkBetween(CmIDLink* before, CmIDLink* after, CmIDLink* link) {
    link->previous = before;
    link->next = after;
    if (before)
        before->next = link;
    else
        firstLink = link;
    if (after)
        after->previous = link;
    else
        lastLink = link;
    ++sizeWord;
    retainElement(link);
    return true;
}

bool CmIDLinkedList::unlink(CmIDLink* link) {
    if (!link || !firstLink) return false;
    // Constant time: tells only that the link is in some chain, which must be this list's.
    if (!((link == firstLink || link->previous) && (link == lastLink || link->next))) return false;
    if (link == firstLink) firstLink = link->next;
    if (link == lastLink) lastLink = link->previous;
    if (link->previous) link->previous->next = link->next;
    if (link->next) link->next->previous = link->previous;
    link->previous = nullptr;
    link->next = nullptr;
    --sizeWord;
    releaseElement(link);
    return true;
}

void CmIDLinkedList::detachAll() {
    firstLink = nullptr;
    lastLink = nullptr;
    sizeWord = 0;
}

bool CmIDLinkedList::add(CmObject* object) {
    auto* link = dynamic_cast<CmIDLink*>(object);
    if (!link) return false;
    // Every link of this list is its first or has a predecessor, and a link inside any other chain has
    // a neighbour; an object stored twice in a record would otherwise close the chain into a ring.
    if (takingInput && (link == firstLink || link->previous || link->next)) return false;
    return append(link);
}

bool CmIDLinkedList::remove(CmIterator* iterator) {
    return unlink(currentLink(iterator));
}

bool CmIDLinkedList::remove(CmObject* object) {
    auto* link = dynamic_cast<CmIDLink*>(object);
    return link && contains(link) && unlink(link);
}

bool CmIDLinkedList::removeAt(int32 index) {
    return unlink(dynamic_cast<CmIDLink*>(at(index)));
}

void CmIDLinkedList::removeAll() {
    // Detached first, so that code run by a release finds an empty list instead of released links.
    CmIDLink* link = firstLink;
    detachAll();
    LinkedNodes::releaseLinks(*this, link);
}

CmObject* CmIDLinkedList::at(int32 index) const {
    return linkAt(index);
}

CmObject* CmIDLinkedList::findEqual(const CmObject* key) const {
    return LinkedNodes::nodeEqualTo(firstLink, key);
}

bool CmIDLinkedList::contains(const CmObject* key) const {
    return findEqual(key) != nullptr;
}

int32 CmIDLinkedList::countEqual(const CmObject* key) const {
    return LinkedNodes::countEqual(firstLink, key);
}

CmIterator* CmIDLinkedList::newIterator() const {
    return new (std::nothrow) CmIDLinkedListIterator(this);
}

bool CmIDLinkedList::append(CmIDLink* link) {
    return link && linkBetween(lastLink, nullptr, link);
}

bool CmIDLinkedList::prepend(CmIDLink* link) {
    return link && linkBetween(nullptr, firstLink, link);
}

bool CmIDLinkedList::insertAt(int32 index, CmIDLink* link) {
    if (!link || index < 0 || index > sizeWord) return false;
    if (index == 0) return prepend(link);
    if (index == sizeWord) return append(link);
    CmIDLink* following = linkAt(index);
    return following && linkBetween(following->previous, following, link);
}

bool CmIDLinkedList::insertBefore(const CmIterator* iterator, CmIDLink* link) {
    return insertBeforeObject(currentLink(iterator), link);
}

bool CmIDLinkedList::insertAfter(const CmIterator* iterator, CmIDLink* link) {
    return insertAfterObject(currentLink(iterator), link);
}

bool CmIDLinkedList::insertBeforeObject(CmIDLink* existing, CmIDLink* link) {
    if (!existing || !link || !firstLink) return false;
    return linkBetween(existing->previous, existing, link);
}

bool CmIDLinkedList::insertAfterObject(CmIDLink* existing, CmIDLink* link) {
    if (!existing || !link || !firstLink) return false;
    return linkBetween(existing, existing->next, link);
}

bool CmIDLinkedList::insertSorted(CmIDLink* link) {
    if (!link) return false;
    if (!firstLink || link->compare(lastLink) >= 0) return append(link);
    if (link->compare(firstLink) <= 0) return prepend(link);
    for (CmIDLink* walk = firstLink->next; walk; walk = walk->next)
        if (link->compare(walk) < 0) return linkBetween(walk->previous, walk, link);
    // Only an order that contradicts itself gets here.
    return append(link);
}

bool CmIDLinkedList::replaceAt(int32 index, CmIDLink* link) {
    if (!link) return false;
    CmIDLink* old = linkAt(index);
    if (!old) return false;
    // The same link again: clearing and releasing it would lose a link the list still holds.
    if (old == link) return true;
    link->previous = old->previous;
    link->next = old->next;
    if (old->previous)
        old->previous->next = link;
    else
        firstLink = link;
    if (old->next)
        old->next->previous = link;
    else
        lastLink = link;
    old->previous = nullptr;
    old->next = nullptr;
    retainElement(link);
    releaseElement(old);
    return true;
}

bool CmIDLinkedList::removeIdentical(CmIDLink* link) {
    return unlink(link);
}

CmIDLink* CmIDLinkedList::removeFirst() {
    CmIDLink* link = firstLink;
    if (!link) return nullptr;
    firstLink = link->next;
    if (firstLink)
        firstLink->previous = nullptr;
    else
        lastLink = nullptr;
    --sizeWord;
    return link;
}

CmIDLink* CmIDLinkedList::removeLast() {
    CmIDLink* link = lastLink;
    if (!link) return nullptr;
    lastLink = link->previous;
    if (lastLink)
        lastLink->next = nullptr;
    else
        firstLink = nullptr;
    --sizeWord;
    return link;
}

bool CmIDLinkedList::moveFrom(CmIDLinkedList& other) {
    if (&other == this) return false;
    removeAll();
    ownership = other.ownership;
    firstLink = other.firstLink;
    lastLink = other.lastLink;
    sizeWord = other.sizeWord;
    other.detachAll();
    return true;
}

bool CmIDLinkedList::swap(CmIDLinkedList& other) {
    if (&other == this) return false;
    std::swap(firstLink, other.firstLink);
    std::swap(lastLink, other.lastLink);
    std::swap(sizeWord, other.sizeWord);
    std::swap(ownership, other.ownership);
    return true;
}

bool CmIDLinkedList::appendList(CmIDLinkedList& other) {
    if (&other == this) return false;
    if (isEmpty()) return moveFrom(other);
    if (other.isEmpty()) return true;
    lastLink->next = other.firstLink;
    other.firstLink->previous = lastLink;
    lastLink = other.lastLink;
    sizeWord += other.sizeWord;
    other.detachAll();
    return true;
}

bool CmIDLinkedList::prependList(CmIDLinkedList& other) {
    if (&other == this) return false;
    if (isEmpty()) return moveFrom(other);
    if (other.isEmpty()) return true;
    other.lastLink->next = firstLink;
    firstLink->previous = other.lastLink;
    firstLink = other.firstLink;
    sizeWord += other.sizeWord;
    other.detachAll();
    return true;
}

int32 CmIDLinkedList::indexOf(const CmObject* object) {
    return LinkedNodes::indexOfEqual(firstLink, object);
}

int32 CmIDLinkedList::indexOfCurrent(const CmIterator* iterator) const {
    return LinkedNodes::indexOfIdentical(firstLink, currentLink(iterator));
}

// --- CmIDLinkedListIterator ---

CmIDLinkedListIterator::CmIDLinkedListIterator(const CmIDLinkedList* list) noexcept
    : CmIterator(list), position(list ? list->firstLink : nullptr) {}

CmIDLinkedListIterator::~CmIDLinkedListIterator() = default;

CmObject* CmIDLinkedListIterator::next() {
    return LinkedNodes::takeAndMove(position, [](const CmIDLink* link) { return link->getNext(); });
}

CmObject* CmIDLinkedListIterator::previous() {
    return LinkedNodes::takeAndMove(position, [](const CmIDLink* link) { return link->getPrevious(); });
}

void CmIDLinkedListIterator::first() {
    position = list() ? list()->firstLink : nullptr;
}

void CmIDLinkedListIterator::last() {
    position = list() ? list()->lastLink : nullptr;
}

bool CmIDLinkedListIterator::seek(const CmObject* object) {
    position = dynamic_cast<CmIDLink*>(const_cast<CmObject*>(object));
    return true;
}

} // namespace Korvane
