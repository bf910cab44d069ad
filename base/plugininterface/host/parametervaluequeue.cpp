#include "base/plugininterface/host/parametervaluequeue.h"

namespace Korvane::Qev {

ParameterValueQueue::ParameterValueQueue() {
    points.reserve(kReservedPoints);
}

tresult ParameterValueQueue::queryInterface(const TUID iid, void** obj) {
    if (!obj) return kInvalidArgument;
    if (iidEqual(iid, FUnknown::iid.toTUID()) || iidEqual(iid, IParamValueQueue::iid.toTUID())) {
        addRef();
        *obj = static_cast<IParamValueQueue*>(this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

uint32 ParameterValueQueue::addRef() {
    return static_cast<uint32>(++refCount);
}

uint32 ParameterValueQueue::release() {
    const int32 count = --refCount;
    if (count == 0) delete this;
    return static_cast<uint32>(count);
}

uint32 ParameterValueQueue::getParameterId() {
    return static_cast<uint32>(parameterId);
}

int32 ParameterValueQueue::getPointCount() {
    return static_cast<int32>(points.size());
}

tresult ParameterValueQueue::getPoint(int32 index, int32& sampleOffset, double& value) {
    if (index < 0 || index >= getPointCount()) return kResultFalse;
    sampleOffset = points[static_cast<size_t>(index)].sampleOffset;
    value = points[static_cast<size_t>(index)].value;
    return kResultOk;
}

tresult ParameterValueQueue::addPoint(int32 sampleOffset, double value, int32& index) {
    size_t position = 0;
    while (position < points.size() && points[position].sampleOffset < sampleOffset)
        ++position;
    if (position < points.size() && points[position].sampleOffset == sampleOffset)
        points[position].value = value;
    else
        points.insert(points.begin() + static_cast<std::ptrdiff_t>(position), Point{value, sampleOffset});
    index = static_cast<int32>(position);
    return kResultOk;
}

} // namespace Korvane::Qev
