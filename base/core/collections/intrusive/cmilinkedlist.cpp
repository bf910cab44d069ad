#include "base/core/collections/intrusive/cmilinkedlist.h"

#include "base/core/collections/lists/cmlinkednodes.h"

#include <new>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(CmILinkedList, CmContainer)

CmILinkedList::CmILinkedList(const CmILinkedList& source) : CmContainer(source) {
    addAll(&source);
}

CmILinkedList::CmILinkedList(const CmContainer& source) : CmContainer(source) {
    addAll(&source);
}

CmILinkedList& CmILinkedList::operator=(const CmILinkedList& source) {
    if (&source == this) return *this;
    removeAll();
    addAll(&source);
    return *this;
}

CmILinkedList::~CmILinkedList() {
    CmILinkedList::removeAll();
}

bool CmILinkedList::read(FObjectArchive& archive) {
    return LinkedNodes::whileTakingInput(takingInput, [&] { return CmContainer::read(archive); });
}

bool CmILinkedList::restoreAttributes(FAttributes& attributes) {
    return LinkedNodes::whileTakingInput(takingInput, [&] { return CmContainer::restoreAttributes(attributes); });
}

CmILink* CmILinkedList::currentLink(const CmIterator* iterator) {
    return iterator ? dynamic_cast<CmILink*>(iterator->current()) : nullptr;
}

CmILink* CmILinkedList::linkAt(int32 index) const {
    return LinkedNodes::nodeAt(firstLink, sizeWord, index);
}

CmILink* CmILinkedList::predecessorOf(const CmILink* link, bool& found) const {
    found = false;
    CmILink* predecessor = nullptr;
    for (CmILink* walk = firstLink; walk; predecessor = walk, walk = walk->next)
        if (walk == link) {
            found = true;
            return predecessor;
        }
    return nullptr;
}

bool CmILinkedList::linkBehind(CmILink* predecessor, CmILink* link) {
    if (predecessor) {
        link->next = predecessor->next;
        predecessor->next = link;
    } else {
        link->next = firstLink;
        firstLink = link;
    }
    if (!link->next) lastLink = link;
    ++sizeWord;
    retainElement(link);
    return true;
}

bool CmILinkedList::unlink(CmILink* link) {
    if (!link || !firstLink) return false;
    bool found = false;
    CmILink* predecessor = predecessorOf(link, found);
    if (!found) return false;
    if (predecessor)
        predecessor->next = link->next;
    else
        firstLink = link->next;
    if (link == lastLink) lastLink = predecessor;
    link->next = nullptr;
    --sizeWord;
    releaseElement(link);
    return true;
}

bool CmILinkedList::add(CmObject* object) {
    auto* link = dynamic_cast<CmILink*>(object);
    if (!link) return false;
    // Every link of this list is its last or has a successor, and so does a link inside any other
    // chain; an object stored twice in a record would otherwise close the chain into a ring.
    if (takingInput && (link == lastLink || link->next)) return false;
    return append(link);
}

bool CmILinkedList::remove(CmIterator* iterator) {
    return unlink(currentLink(iterator));
}

bool CmILinkedList::remove(CmObject* object) {
    auto* link = dynamic_cast<CmILink*>(object);
    return link && contains(link) && unlink(link);
}

bool CmILinkedList::removeAt(int32 index) {
    return unlink(dynamic_cast<CmILink*>(at(index)));
}

void CmILinkedList::removeAll() {
    // Detached first, so that code run by a release finds an empty list instead of released links.
    CmILink* link = firstLink;
    firstLink = nullptr;
    lastLink = nullptr;
    sizeWord = 0;
    LinkedNodes::releaseLinks(*this, link);
}

CmObject* CmILinkedList::at(int32 index) const {
    return linkAt(index);
}

CmObject* CmILinkedList::findEqual(const CmObject* key) const {
    return LinkedNodes::nodeEqualTo(firstLink, key);
}

bool CmILinkedList::contains(const CmObject* key) const {
    return findEqual(key) != nullptr;
}

int32 CmILinkedList::countEqual(const CmObject* key) const {
    return LinkedNodes::countEqual(firstLink, key);
}

CmIterator* CmILinkedList::newIterator() const {
    return new (std::nothrow) CmILinkedListIterator(this);
}

bool CmILinkedList::append(CmILink* link) {
    return link && linkBehind(lastLink, link);
}

bool CmILinkedList::prepend(CmILink* link) {
    return link && linkBehind(nullptr, link);
}

bool CmILinkedList::insertAt(int32 index, CmILink* link) {
    if (!link || index < 0 || index >= sizeWord) return false;
    return linkBehind(index == 0 ? nullptr : linkAt(index - 1), link);
}

bool CmILinkedList::insertBefore(const CmIterator* iterator, CmILink* link) {
    return insertBeforeObject(currentLink(iterator), link);
}

bool CmILinkedList::insertAfter(const CmIterator* iterator, CmILink* link) {
    return insertAfterObject(currentLink(iterator), link);
}

bool CmILinkedList::insertAfterObject(CmILink* existing, CmILink* link) {
    if (!existing || !link || !firstLink) return false;
    return linkBehind(existing, link);
}

bool CmILinkedList::insertBeforeObject(const CmILink* existing, CmILink* link) {
    if (!existing || !link) return false;
    bool found = false;
    CmILink* predecessor = predecessorOf(existing, found);
    return found && linkBehind(predecessor, link);
}

bool CmILinkedList::replaceAt(int32 index, CmILink* link) {
    if (!link || index < 1 || index >= sizeWord) return false;
    CmILink* predecessor = linkAt(index - 1);
    CmILink* old = predecessor ? predecessor->next : nullptr;
    if (!old) return false;
    // The same link again: releasing it would free a link the list still holds in mode 1.
    if (old == link) return true;
    link->next = old->next;
    predecessor->next = link;
    if (old == lastLink) lastLink = link;
    retainElement(link);
    releaseElement(old);
    return true;
}

bool CmILinkedList::removeIdentical(CmILink* link) {
    return unlink(link);
}

CmILink* CmILinkedList::removeFirst() {
    CmILink* link = firstLink;
    if (!link) return nullptr;
    firstLink = link->next;
    if (!firstLink) lastLink = nullptr;
    link->next = nullptr;
    --sizeWord;
    return link;
}

CmILink* CmILinkedList::removeLast() {
    CmILink* link = lastLink;
    if (!link) return nullptr;
    bool found = false;
    CmILink* predecessor = predecessorOf(link, found);
    if (predecessor)
        predecessor->next = nullptr;
    else
        firstLink = nullptr;
    lastLink = predecessor;
    link->next = nullptr;
    --sizeWord;
    return link;
}

int32 CmILinkedList::indexOf(const CmObject* object) {
    return LinkedNodes::indexOfEqual(firstLink, object);
}

int32 CmILinkedList::indexOfCurrent(const CmIterator* iterator) const {
    return LinkedNodes::indexOfIdentical(firstLink, currentLink(iterator));
}

// --- CmILinkedListIterator ---

CmILinkedListIterator::CmILinkedListIterator(const CmILinkedList* list) noexcept
    : CmIterator(list), position(list ? list->firstLink : nullptr) {}

CmILinkedListIterator::~CmILinkedListIterator() = default;

CmObject* CmILinkedListIterator::next() {
    return LinkedNodes::takeAndMove(position, [](const CmILink* link) { return link->getNext(); });
}

CmObject* CmILinkedListIterator::previous() {
    return LinkedNodes::takeAndMove(position, [this](const CmILink* link) {
        bool found = false;
        return list() ? list()->predecessorOf(link, found) : nullptr;
    });
}

void CmILinkedListIterator::first() {
    position = list() ? list()->firstLink : nullptr;
}

void CmILinkedListIterator::last() {
    position = list() ? list()->lastLink : nullptr;
}

} // namespace Korvane
