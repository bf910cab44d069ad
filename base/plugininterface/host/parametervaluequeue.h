// The host side of one parameter's changes within a block.
#pragma once

#include <atomic>
#include <vector>

#include "base/plugininterface/interfaces/iparameterchanges.h"

namespace Korvane::Qev {

// The points of one parameter, kept in ascending sample-offset order (one point per offset). Room for a
// few points is reserved up front so that filling a block's changes usually allocates nothing.
class ParameterValueQueue : public IParamValueQueue {
public:
    static constexpr int32 kReservedPoints = 5;

    // Reference count 1, no parameter (id -1), no points.
    ParameterValueQueue();
    virtual ~ParameterValueQueue() = default;

    // FUnknown: FUnknown and IParamValueQueue with the queue itself.
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;

    // IParamValueQueue
    uint32 getParameterId() override;
    int32 getPointCount() override;
    tresult getPoint(int32 index, int32& sampleOffset, double& value) override;
    tresult addPoint(int32 sampleOffset, double value, int32& index) override;

    void setParameterId(int32 id) { parameterId = id; }
    // Removes every point; the reserved room stays.
    void clearPoints() { points.clear(); }

private:
    struct Point {
        double value;
        int32 sampleOffset;
    };

    std::atomic<int32> refCount{1};
    int32 parameterId = -1;
    std::vector<Point> points;
};

} // namespace Korvane::Qev
