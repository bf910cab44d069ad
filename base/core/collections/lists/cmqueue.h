// The first-in first-out queue of CmObject pointers.
#pragma once

#include "base/core/collections/lists/cmlinkedlist.h"

namespace Korvane {

// A CmLinkedList used from both ends: put appends at the tail, get takes from the head. Unbounded. All
// container operations are the list's.
class CmQueue : public CmLinkedList {
    KR_DECLARE_CMOBJECT(CmQueue, CmLinkedList)

    CmQueue() noexcept = default;
    // The list's copy: takes the source's mode, owns clones when the source owns.
    CmQueue(const CmQueue& source);
    explicit CmQueue(const CmContainer& source);
    // The list's assignment: removeAll, then addAll (source).
    CmQueue& operator=(const CmQueue& source);
    ~CmQueue() override;

    // Appends at the tail; false for null (a reference is added in mode 2).
    bool put(CmObject* object) { return append(object); }
    // Unlinks the head and hands its element over without releasing it (in modes 1 and 2 the caller
    // takes the reference); null when empty.
    CmObject* get() { return removeFirst(); }
    // The head element, the queue unchanged; null when empty.
    CmObject* peek() const { return firstNode ? firstNode->object : nullptr; }
};

} // namespace Korvane
