// The element of a doubly linked intrusive list.
#pragma once

#include "base/core/collections/intrusive/cmchainlink.h"

namespace Korvane {

// An object that is its own list node: it carries the forward and backward pointers of the one
// CmIDLinkedList it is in (CmChainLink), so that it can be unlinked in constant time. A link is in at
// most one list at a time. Classes whose objects live in such lists (events, queue entries, history
// entries, buffer blocks) derive from CmIDLink.
class CmIDLink : public CmChainLink<CmIDLink, true> {
    KR_DECLARE_CMOBJECT(CmIDLink, CmObject)

    // Unlinked.
    CmIDLink() noexcept = default;
    // The copy starts unlinked: it is in no list, whatever list the source is in.
    CmIDLink(const CmIDLink& other) noexcept = default;
    // Keeps this link's own place: the object's position in a list is not part of its value.
    CmIDLink& operator=(const CmIDLink& other) noexcept = default;
    ~CmIDLink() override;

    // getNext, getPrevious: the neighbours in the list; null at the ends and for a link in no list.
    // Some removals leave the pointers as they were (see CmIDLinkedList).
};

} // namespace Korvane
