// The element of a doubly linked intrusive list.
#pragma once

#include "base/core/object/cmobject.h"

namespace Korvane {

class CmIDLinkedList;
class CmIDLinkedListIterator;

// An object that is its own list node: it carries the forward and backward pointers of the one
// CmIDLinkedList it is in, so that it can be unlinked in constant time and lists of links allocate
// nothing. A link is in at most one list at a time; the list sets both pointers on every insertion.
// Classes whose objects live in such lists (events, queue entries, history entries, buffer blocks)
// derive from CmIDLink.
class CmIDLink : public CmObject {
    KR_DECLARE_CMOBJECT(CmIDLink, CmObject)

    // Unlinked.
    CmIDLink() noexcept = default;
    // The copy starts unlinked: it is in no list, whatever list the source is in.
    CmIDLink(const CmIDLink& other) noexcept : CmObject(other) {}
    // Keeps this link's own place: the object's position in a list is not part of its value.
    CmIDLink& operator=(const CmIDLink& other) noexcept {
        CmObject::operator=(other);
        return *this;
    }
    ~CmIDLink() override;

    // The neighbours in the list; null at the ends and for a link in no list. Some removals leave the
    // pointers as they were (see CmIDLinkedList).
    CmIDLink* getNext() const { return next; }
    CmIDLink* getPrevious() const { return previous; }

private:
    CmIDLink* next = nullptr;
    CmIDLink* previous = nullptr;

    friend class CmIDLinkedList;
    friend class CmIDLinkedListIterator;
};

} // namespace Korvane
