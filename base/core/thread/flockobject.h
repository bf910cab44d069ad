// A reference-counted object that is also a lock.
#pragma once

#include "base/core/object/fobject.h"
#include "base/core/thread/flock.h"

namespace Korvane {

// An FObject that carries an FLock and answers the lock interface with it, so that objects sharing
// one lock can hold it by reference count.
class FLockObject : public FObject, public FLock {
    KR_DECLARE_CLASS(FLockObject, FObject)

public:
    FLockObject() : FLock("FLock") {}
};

} // namespace Korvane
