#include "ombrix4/engine/paramqueues/parameterchanges.h"

namespace Ombrix {

ParameterChanges::ParameterChanges() {
    queues.prev = queues.next = &queues;
}

ParameterChanges::~ParameterChanges() {
    clearQueues();
}

tresult ParameterChanges::queryInterface(const Korvane::TUID iid, void** obj) {
    if (Korvane::iidEqual(iid, Korvane::FUnknown::iid.toTUID()) ||
        Korvane::iidEqual(iid, Korvane::Qev::IParameterChanges::iid.toTUID())) {
        addRef();
        *obj = static_cast<Korvane::Qev::IParameterChanges*>(this);
        return Korvane::kResultOk;
    }
    *obj = nullptr;
    return Korvane::kNoInterface;
}

uint32 ParameterChanges::addRef() {
    return static_cast<uint32>(Korvane::atomicAdd(refCount, 1));
}

uint32 ParameterChanges::release() {
    const int32 left = Korvane::atomicAdd(refCount, -1);
    if (left != 0) return static_cast<uint32>(left);
    delete this; // the destructor clears the queues
    return 0;
}

int32 ParameterChanges::getParameterCount() {
    return static_cast<int32>(queueCount);
}

Korvane::Qev::IParamValueQueue* ParameterChanges::getParameterData(int32 index) {
    if (index < 0 || static_cast<uint64>(index) >= queueCount) return nullptr;
    LinkedParamValueQueue::ListLink* at = queues.next;
    for (int32 i = 0; i < index; ++i)
        at = at->next;
    return at->queue;
}

Korvane::Qev::IParamValueQueue* ParameterChanges::addParameterData(const uint32& id, int32& index) {
    index = 0;
    for (LinkedParamValueQueue::ListLink* at = queues.next; at != &queues; at = at->next) {
        if (at->queue->getParameterId() == id) return at->queue;
        ++index;
    }
    auto* queue = new LinkedParamValueQueue(id);
    if (!queue) return nullptr;
    LinkedParamValueQueue::ListLink* l = &queue->link;
    l->prev = queues.prev;
    l->next = &queues;
    queues.prev->next = l;
    queues.prev = l;
    ++queueCount;
    index = static_cast<int32>(queueCount - 1);
    return queue;
}

void ParameterChanges::clearQueues() {
    while (queueCount != 0) {
        LinkedParamValueQueue::ListLink* l = queues.next;
        queues.next = l->next;
        l->next->prev = &queues;
        --queueCount;
        delete l->queue; // points back to the point pool, storage back to the queue pool
    }
}

} // namespace Ombrix
