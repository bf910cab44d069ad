// The process-wide context that answers interface queries for the objects placed in it.
#pragma once

#include "base/core/object/funknown.h"
#include "base/core/thread/flock.h"

#include <vector>

namespace Korvane {

// Loaded plug-in factories and services receive this object as their host context. A query asks each
// listed object in the order they were added and answers with the first that has the interface. The
// listed objects are not reference counted: whoever adds one removes it before it goes away.
// One object per process, made on first use and never destroyed; its reference counting does nothing.
class DefaultServiceContext final : public FUnknown {
public:
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }

    void add(FUnknown* object);
    void remove(FUnknown* object);
    // True when the object is listed.
    bool contains(FUnknown* object);

private:
    friend FUnknown* getDefaultServiceContext();
    DefaultServiceContext() = default;
    ~DefaultServiceContext() = default;

    FLock lock;
    std::vector<FUnknown*> objects;
};

// The default service context, made on the first call.
FUnknown* getDefaultServiceContext();
// Appends the object to the context's list (a null object or one already listed is ignored).
void addToDefaultServiceContext(FUnknown* object);
// Removes the object from the context's list.
void removeFromDefaultServiceContext(FUnknown* object);

} // namespace Korvane
