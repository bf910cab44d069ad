// The lists of parameter changes that travel with a processing block: one value queue per changed
// parameter, each holding the block's points (sample offset, normalized value) in time order.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane::Qev {

// The changes of one parameter within a block.
// The slot order is shared with hosts and modules built apart and must not change.
class IParamValueQueue : public FUnknown {
public:
    static constexpr FUID iid{0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA};

    // The parameter the queue belongs to.
    virtual uint32 getParameterId() = 0;
    // The number of points.
    virtual int32 getPointCount() = 0;
    // The point at an index: kResultOk with its sample offset and normalized value, kResultFalse when
    // the index is out of range.
    virtual tresult getPoint(int32 index, int32& sampleOffset, double& value) = 0;
    // Adds a point (a point at the same sample offset takes the new value); index gets its position.
    virtual tresult addPoint(int32 sampleOffset, double value, int32& index) = 0;

protected:
    ~IParamValueQueue() = default;
};

// All parameter changes of a block: one queue per changed parameter.
// The slot order is shared with hosts and modules built apart and must not change.
class IParameterChanges : public FUnknown {
public:
    static constexpr FUID iid{0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D};

    // The number of queues (changed parameters).
    virtual int32 getParameterCount() = 0;
    // The queue at an index, null when the index is out of range. No reference is added.
    virtual IParamValueQueue* getParameterData(int32 index) = 0;
    // The queue of a parameter, made when the parameter has none yet; index gets its position. No
    // reference is added.
    virtual IParamValueQueue* addParameterData(const uint32& id, int32& index) = 0;

protected:
    ~IParameterChanges() = default;
};

} // namespace Korvane::Qev
