// What the elements of the intrusive lists share: an object that is its own list node.
#pragma once

#include "base/core/object/cmobject.h"

#include <type_traits>

namespace Korvane {

template <class Node> class CmLinkedChain;

// Carries the pointers of the one intrusive list the object is in, so that lists of links allocate
// nothing: the following link and, when doubly linked, the link before. Only the list sets them, on
// every insertion. The object's position in a list is not part of its value: a copy starts unlinked
// and an assignment keeps the target's own place.
template <class Link, bool kDoubly> class CmChainLink : public CmObject {
public:
    static constexpr bool kDoublyLinked = kDoubly;

    CmChainLink() noexcept = default;
    CmChainLink(const CmChainLink& other) noexcept : CmObject(other) {}
    CmChainLink& operator=(const CmChainLink& other) noexcept {
        CmObject::operator=(other);
        return *this;
    }

    // The neighbours in the list; null at the ends and for a link in no list.
    Link* getNext() const { return next; }
    Link* getPrevious() const requires kDoubly { return previous; }

private:
    struct NoPrevious {};

    Link* next = nullptr;
    // Takes no room in a singly linked link.
    [[no_unique_address]] std::conditional_t<kDoubly, Link*, NoPrevious> previous{};

    template <class Node> friend class CmLinkedChain;
};

} // namespace Korvane
