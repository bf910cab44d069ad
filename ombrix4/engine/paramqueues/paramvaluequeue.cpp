#include "ombrix4/engine/paramqueues/paramvaluequeue.h"

#include "ombrix4/engine/paramqueues/paramqueuepools.h"

#include <cstddef>
#include <new>

namespace Ombrix {

ParamValueQueue::ParamValueQueue(uint32 parameterId) : parameterId(parameterId) {
    points.prev = points.next = &points;
}

ParamValueQueue::~ParamValueQueue() {
    clearPoints();
}

void ParamValueQueue::clearPoints() {
    auto& pool = ParamQueuePools::points();
    while (pointCount != 0) {
        ParamPoint* p = first();
        points.next = p->next;
        p->next->prev = &points;
        --pointCount;
        p->~ParamPoint();
        pool.free(p);
    }
}

tresult ParamValueQueue::queryInterface(const Korvane::TUID iid, void** obj) {
    if (Korvane::iidEqual(iid, Korvane::FUnknown::iid.toTUID()) ||
        Korvane::iidEqual(iid, Korvane::Qev::IParamValueQueue::iid.toTUID())) {
        addRef();
        *obj = static_cast<Korvane::Qev::IParamValueQueue*>(this);
        return Korvane::kResultOk;
    }
    *obj = nullptr;
    return Korvane::kNoInterface;
}

uint32 ParamValueQueue::addRef() {
    return static_cast<uint32>(Korvane::atomicAdd(refCount, 1));
}

uint32 ParamValueQueue::release() {
    const int32 left = Korvane::atomicAdd(refCount, -1);
    if (left != 0) return static_cast<uint32>(left);
    delete this;
    return 0;
}

uint32 ParamValueQueue::getParameterId() {
    return parameterId;
}

int32 ParamValueQueue::getPointCount() {
    return static_cast<int32>(pointCount);
}

tresult ParamValueQueue::getPoint(int32 index, int32& sampleOffset, double& value) {
    if (index < 0 || static_cast<uint64>(index) >= pointCount) return Korvane::kResultFalse;
    ParamPointLink* at = points.next;
    for (int32 i = 0; i < index; ++i)
        at = at->next;
    auto* p = static_cast<ParamPoint*>(at);
    sampleOffset = p->sampleOffset;
    value = p->value;
    return Korvane::kResultOk;
}

void ParamValueQueue::insertAfter(ParamPointLink* at, ParamPoint* point) {
    point->prev = at;
    point->next = at->next;
    at->next->prev = point;
    at->next = point;
    ++pointCount;
}

tresult ParamValueQueue::addPoint(int32 sampleOffset, double value, int32& index) {
    // A lone point at the same offset only takes the new value.
    if (pointCount == 1 && first()->sampleOffset == sampleOffset) {
        first()->value = value;
        index = 0;
        return Korvane::kResultOk;
    }
    void* storage = ParamQueuePools::points().allocate();
    if (!storage) return Korvane::kResultFalse;
    auto* record = new (storage) ParamPoint;
    record->sampleOffset = sampleOffset;
    record->value = value;

    index = static_cast<int32>(pointCount);
    if (pointCount == 0) {
        insertAfter(&points, record);
        return Korvane::kResultOk;
    }
    // From the last point towards the first: appending in time order stops at once.
    for (ParamPointLink* at = points.prev; at != &points; at = at->prev) {
        auto* visited = static_cast<ParamPoint*>(at);
        if (visited->sampleOffset == sampleOffset) {
            --index;
            visited->value = value;
            record->~ParamPoint();
            ParamQueuePools::points().free(record);
            return Korvane::kResultOk;
        }
        if (visited->sampleOffset < sampleOffset) {
            insertAfter(visited, record);
            return Korvane::kResultOk;
        }
        --index;
    }
    insertAfter(&points, record);
    index = 0;
    return Korvane::kResultOk;
}

void* LinkedParamValueQueue::operator new(size_t size) noexcept {
    if (size > ParamQueuePools::queues().elementSize()) return nullptr;
    return ParamQueuePools::queues().allocate();
}

void LinkedParamValueQueue::operator delete(void* storage) noexcept {
    ParamQueuePools::queues().free(storage);
}

} // namespace Ombrix
