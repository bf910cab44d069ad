#include "base/plugininterface/host/parameterchanges.h"

#include <algorithm>

namespace Korvane::Qev {

ParameterChanges::ParameterChanges(int32 maxParameters) {
    setMaxParameters(maxParameters);
}

ParameterChanges::~ParameterChanges() {
    for (ParameterValueQueue* queue : queues)
        queue->release();
}

tresult ParameterChanges::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    if (iidEqual(iid, FUnknown::iid.toTUID()) || iidEqual(iid, IParameterChanges::iid.toTUID())) {
        addRef();
        *obj = static_cast<IParameterChanges*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 ParameterChanges::addRef() {
    return static_cast<uint32>(++refCount);
}

uint32 ParameterChanges::release() {
    const int32 count = --refCount;
    if (count == 0) delete this;
    return static_cast<uint32>(count);
}

int32 ParameterChanges::getParameterCount() {
    return usedCount;
}

IParamValueQueue* ParameterChanges::getParameterData(int32 index) {
    if (index < 0 || index >= usedCount) return nullptr;
    return queues[static_cast<size_t>(index)];
}

IParamValueQueue* ParameterChanges::addParameterData(const uint32& id, int32& index) {
    for (int32 i = 0; i < usedCount; ++i) {
        if (queues[static_cast<size_t>(i)]->getParameterId() == id) {
            index = i;
            return queues[static_cast<size_t>(i)];
        }
    }
    ParameterValueQueue* queue = nullptr;
    if (static_cast<size_t>(usedCount) < queues.size()) {
        queue = queues[static_cast<size_t>(usedCount)];
    } else {
        queue = new ParameterValueQueue;
        queues.push_back(queue);
    }
    queue->setParameterId(static_cast<int32>(id));
    queue->clearPoints();
    index = usedCount++;
    return queue;
}

void ParameterChanges::setMaxParameters(int32 n) {
    if (n < 0) return;
    const size_t wanted = static_cast<size_t>(n);
    while (queues.size() > wanted) {
        queues.back()->release();
        queues.pop_back();
    }
    queues.reserve(wanted);
    while (queues.size() < wanted)
        queues.push_back(new ParameterValueQueue);
    usedCount = std::min(usedCount, n);
}

} // namespace Korvane::Qev
