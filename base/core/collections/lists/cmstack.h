// The last-in-first-out stack of CmObject pointers.
#pragma once

#include "base/core/collections/lists/cmlinkedlist.h"

namespace Korvane {

// A CmLinkedList whose first node is the top. Iteration runs from the top down; note that the
// protocol's add appends, so it puts the object at the bottom.
class CmStack : public CmLinkedList {
    KR_DECLARE_CMOBJECT(CmStack, CmLinkedList)

    CmStack() noexcept = default;
    CmStack(const CmStack& source) : CmLinkedList(source) {}
    // The source's elements through addAll; its first element becomes the top.
    explicit CmStack(const CmContainer& source) : CmLinkedList(source) {}
    CmStack& operator=(const CmStack& source) {
        CmLinkedList::operator=(source);
        return *this;
    }
    ~CmStack() override;

    // The object becomes the top; false for null.
    bool push(CmObject* object) { return prepend(object); }
    // Unlinks and returns the top, null when empty; no reference change (the caller takes it over).
    CmObject* pop() { return removeFirst(); }
    // The top without unlinking it, null when empty.
    CmObject* top() const { return firstNode ? firstNode->object : nullptr; }
    // Unlinks and returns the bottom, null when empty; no reference change. O(n).
    CmObject* removeBottom() { return removeLast(); }
};

} // namespace Korvane
