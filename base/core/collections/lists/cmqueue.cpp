#include "base/core/collections/lists/cmqueue.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(CmQueue, CmLinkedList)

CmQueue::CmQueue(const CmQueue& source) : CmLinkedList(source) {}

CmQueue::CmQueue(const CmContainer& source) : CmLinkedList(source) {}

CmQueue& CmQueue::operator=(const CmQueue& source) {
    CmLinkedList::operator=(source);
    return *this;
}

CmQueue::~CmQueue() = default;

} // namespace Korvane
