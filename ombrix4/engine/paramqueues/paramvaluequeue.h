// The changes of one parameter within a processing block: points of (sample offset, normalized value)
// kept in ascending offset order, one point per offset. Point records come from a process-wide
// lock-free pool, so filling and clearing queues on the audio threads never touches the heap.
#pragma once

#include "base/core/object/atomic.h"
#include "base/plugininterface/interfaces/iparameterchanges.h"

namespace Ombrix {

using Korvane::int32;
using Korvane::tresult;
using Korvane::uint32;
using Korvane::uint64;

// Links of a circular doubly linked list with a sentinel.
struct ParamPointLink {
    ParamPointLink* prev = nullptr;
    ParamPointLink* next = nullptr;
};

// One point of a queue; an element of the point pool.
struct ParamPoint : ParamPointLink {
    int32 sampleOffset = -1;
    double value = 0.0;
};

class ParamValueQueue : public Korvane::Qev::IParamValueQueue {
public:
    explicit ParamValueQueue(uint32 parameterId);
    // Gives every point back to the point pool.
    virtual ~ParamValueQueue();
    ParamValueQueue(const ParamValueQueue&) = delete;
    ParamValueQueue& operator=(const ParamValueQueue&) = delete;

    // FUnknown: answers FUnknown and IParamValueQueue with the queue itself.
    tresult queryInterface(const Korvane::TUID iid, void** obj) override;
    uint32 addRef() override;
    // The last release destroys the queue.
    uint32 release() override;

    // IParamValueQueue
    uint32 getParameterId() override;
    int32 getPointCount() override;
    // kResultFalse with the outputs untouched when the index is out of range.
    tresult getPoint(int32 index, int32& sampleOffset, double& value) override;
    // Inserts in offset order (searching from the last point, so appending in time order is constant
    // time); a point at an offset already present takes the new value. kResultFalse when no point
    // record can be had; the queue is then unchanged.
    tresult addPoint(int32 sampleOffset, double value, int32& index) override;

protected:
    // Unlinks every point from the front and gives it back to the point pool.
    void clearPoints();

private:
    void insertAfter(ParamPointLink* at, ParamPoint* point);
    ParamPoint* first() const { return static_cast<ParamPoint*>(points.next); }
    ParamPoint* last() const { return static_cast<ParamPoint*>(points.prev); }

    Korvane::AtomicCounter refCount{1};
    uint32 parameterId;
    ParamPointLink points; // sentinel
    uint64 pointCount = 0;
};

// A queue that a change list chains through its own link. Its storage comes from the process-wide
// queue pool (also when made with new), never from the heap.
class LinkedParamValueQueue : public ParamValueQueue {
public:
    explicit LinkedParamValueQueue(uint32 parameterId) : ParamValueQueue(parameterId) { link.queue = this; }
    ~LinkedParamValueQueue() override = default;

    // Pool storage; null (and no construction) when the pool gives nothing.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* storage) noexcept;

    // The change list's links (a circular doubly linked list with a sentinel, whose queue is null).
    struct ListLink {
        ListLink* prev = nullptr;
        ListLink* next = nullptr;
        LinkedParamValueQueue* queue = nullptr;
    };
    ListLink link;
};

} // namespace Ombrix
