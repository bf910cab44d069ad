// Small shared utilities of the engine: snapping of sample positions to a grid with a catch window, and
// a scoped override of one pointer-sized field.
#pragma once

#include "base/core/object/ftypes.h"

namespace Ombrix {

struct GridSnap {
    float window = 0; // catch window, a fraction of the step
    float step = 0;   // samples
};

// The grid line below or above the position when the position lies within half the window of it (a
// position in the middle of a window of 1 or more goes down); else the position unchanged. Computed in
// single precision. A step that is not above zero leaves every position unchanged.
Korvane::int32 snapToGrid(const GridSnap& grid, Korvane::int32 position);

// Writes a new value into a pointer-sized field for the lifetime of the object and writes the restore
// value back at its end.
template <class T> class ScopedOverride {
public:
    static_assert(sizeof(T) == sizeof(void*), "a pointer-sized field");

    ScopedOverride(T* field, T newValue, T restoreValue) : field(field), restoreValue(restoreValue) {
        *field = newValue;
    }
    ~ScopedOverride() { *field = restoreValue; }
    ScopedOverride(const ScopedOverride&) = delete;
    ScopedOverride& operator=(const ScopedOverride&) = delete;

private:
    T* field;
    T restoreValue;
};

} // namespace Ombrix
