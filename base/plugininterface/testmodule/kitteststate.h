// The test processor's state as both the processor and its controller read it.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {
class IBStream;
}

namespace KitTestModule {

struct ProcessorState {
    static constexpr Korvane::int32 kVersion = 1;

    double gain = 0.5; // normalized; the processor applies 2 x gain
    double mode = 0.;
    double bypass = 0.;
    double transpose = 0.5; // normalized; 0.5 is no shift
    Korvane::int32 noteCount = 0;

    // Little-endian: version, the four values, the note count. False when the stream failed.
    bool write(Korvane::IBStream* stream) const;
    // False (and nothing changed) for a stream that is short or of another version.
    bool read(Korvane::IBStream* stream);
};

} // namespace KitTestModule
