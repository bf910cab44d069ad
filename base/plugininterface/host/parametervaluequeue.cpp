#include "base/plugininterface/host/parametervaluequeue.h"

#include <algorithm>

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
    // The first point not before the offset: the points are kept in ascending offset order.
    const auto at = std::lower_bound(points.begin(), points.end(), sampleOffset,
                                     [](const Point& point, int32 offset) { return point.sampleOffset < offset; });
    index = static_cast<int32>(at - points.begin());
    if (at != points.end() && at->sampleOffset == sampleOffset)
        at->value = value;
    else
        points.insert(at, Point{value, sampleOffset});
    return kResultOk;
}

} // namespace Korvane::Qev
