// The element of a singly linked intrusive list.
#pragma once

#include "base/core/collections/intrusive/cmchainlink.h"

namespace Korvane {

// An object that is its own list node: it carries the forward pointer of the one CmILinkedList it is
// in (CmChainLink). A link is in at most one list at a time. Classes whose objects live in such lists
// derive from CmILink.
class CmILink : public CmChainLink<CmILink, false> {
    KR_DECLARE_CMOBJECT(CmILink, CmObject)

    // Unlinked.
    CmILink() noexcept = default;
    // The copy starts unlinked: it is in no list, whatever list the source is in.
    CmILink(const CmILink& other) noexcept = default;
    // Keeps this link's own place: the object's position in a list is not part of its value.
    CmILink& operator=(const CmILink& other) noexcept = default;
    ~CmILink() override;

    // getNext: the following link of the list, null for the last link or a link in no list. Links
    // taken out by a list's removeAll or replaceAt keep the pointer they had (see CmILinkedList).
};

} // namespace Korvane
