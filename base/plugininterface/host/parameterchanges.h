// The host side of a block's parameter changes: a list of value queues, one per changed parameter.
#pragma once

#include <atomic>
#include <vector>

#include "base/plugininterface/host/parametervaluequeue.h"

namespace Korvane::Qev {

// Keeps a pool of queues: the first getParameterCount() are in use, the rest wait for reuse with their
// point storage, so that clearing and refilling the changes block after block allocates nothing.
class ParameterChanges : public IParameterChanges {
public:
    // Reference count 1; a pool of maxParameters queues (none when negative), none in use.
    explicit ParameterChanges(int32 maxParameters = 0);
    virtual ~ParameterChanges();

    // FUnknown: FUnknown and IParameterChanges with the list itself.
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;

    // IParameterChanges
    int32 getParameterCount() override;
    IParamValueQueue* getParameterData(int32 index) override;
    // A queue in use with that id, or the next pooled queue (a new one when the pool is exhausted)
    // given the id and no points; it is then the last in use.
    IParamValueQueue* addParameterData(const uint32& id, int32& index) override;

    // Sizes the pool: new queues (no parameter) are added up to n, queues beyond n are released; the
    // count in use is limited to n. Negative n changes nothing.
    void setMaxParameters(int32 n);
    // No queue in use; pooled queues keep their points until they are reused.
    void clearChanges() { usedCount = 0; }

private:
    std::atomic<int32> refCount{1};
    std::vector<ParameterValueQueue*> queues; // owned references
    int32 usedCount = 0;
};

} // namespace Korvane::Qev
