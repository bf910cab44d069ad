// All parameter changes of a processing block for one module: one queue per changed parameter, in the
// order the parameters first arrived. Queues and their points come from the process-wide lock-free
// pools, so filling and clearing a change list allocates nothing from the heap in the steady state.
//
// A change list and its queues are used by one thread at a time; the pools behind them are shared.
#pragma once

#include "ombrix4/engine/paramqueues/paramvaluequeue.h"

namespace Ombrix {

class ParameterChanges : public Korvane::Qev::IParameterChanges {
public:
    ParameterChanges();
    virtual ~ParameterChanges();
    ParameterChanges(const ParameterChanges&) = delete;
    ParameterChanges& operator=(const ParameterChanges&) = delete;

    // FUnknown: answers FUnknown and IParameterChanges with the list itself.
    tresult queryInterface(const Korvane::TUID iid, void** obj) override;
    uint32 addRef() override;
    // The last release clears the list and destroys it.
    uint32 release() override;

    // IParameterChanges
    int32 getParameterCount() override;
    // Null when the index is out of range. The queue belongs to the list (no reference is added).
    Korvane::Qev::IParamValueQueue* getParameterData(int32 index) override;
    // The queue of the parameter, appended when new (index: its position); null when no queue can be
    // had, the list then unchanged.
    Korvane::Qev::IParamValueQueue* addParameterData(const uint32& id, int32& index) override;

    // Empties the list, giving every queue and point back to the pools. The owner calls it once the
    // changes of a block have been consumed.
    void clearQueues();

private:
    Korvane::AtomicCounter refCount{1};
    LinkedParamValueQueue::ListLink queues; // sentinel
    uint64 queueCount = 0;
};

} // namespace Ombrix
