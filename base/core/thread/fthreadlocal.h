// A thread-local slot holding one reference-counted object per thread.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

// Every allocated slot is registered process-wide, so that an ending FThread can release the
// objects it left in all slots (releaseThreadValues).
class FThreadLocal {
public:
    // No slot yet (index 0); allocate gives it one.
    FThreadLocal() = default;
    // Frees the slot. Objects that threads still hold in it are not released.
    ~FThreadLocal();
    FThreadLocal(const FThreadLocal&) = delete;
    FThreadLocal& operator=(const FThreadLocal&) = delete;

    // A new allocated slot, owned by the caller; null when the system has no free slot.
    static FThreadLocal* create();
    // Gives this object a slot; false when the system has no free slot. True at once when it has one.
    bool allocate();

    // Sets the calling thread's object: the slot takes a reference to the new object (may be null)
    // and releases the thread's previous one. False (nothing changed) without a slot or when the
    // system refuses.
    bool setValue(FUnknown* object);
    // The calling thread's object, no reference added; null when none was set.
    FUnknown* getValue() const;

    // Releases the calling thread's objects in all slots and empties the thread's slots. Called by
    // every FThread when its run has returned. Must not be called from inside such a release.
    static void releaseThreadValues();

private:
    uint32 index = 0;
};

} // namespace Korvane
