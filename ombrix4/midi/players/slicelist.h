// SliceList: the slice player's model of a sliced loop: its slices in the order delivered, the loop's tempo
// and the time base of the slices' musical positions. A plain value, copied by value.
#pragma once

#include "base/core/object/ftypes.h"
#include "base/core/text/fstring.h"

#include <vector>

namespace Ombrix {

using Korvane::int32;
using Korvane::int64;

struct Slice {
    int32 start = 0;       // first sample frame of the slice in the loop's audio
    int32 length = 0;      // length in sample frames
    int32 position = 0;    // musical position in ticks of the list's ticks per quarter note
    float sampleRate = 0;  // of the slice's audio, in Hz
    Korvane::FString name; // not part of the stored data
};

class SliceList {
public:
    static constexpr float kDefaultTempo = 120;
    static constexpr int32 kDefaultTicksPerQuarter = 480;

    // No slices, tempo 120, 480 ticks per quarter note.
    SliceList() = default;

    void reset();
    // Copies the slice to the end.
    void append(const Slice& slice);
    // The same from its fields; a null name leaves the slice's name empty.
    void append(const Korvane::char16* name, int32 start, int32 length, int32 position, float sampleRate);

    int32 count() const { return static_cast<int32>(slices.size()); }
    const Slice& at(int32 index) const { return slices.at(static_cast<size_t>(index)); }

    // The loop's length in ticks, a whole number of quarter notes: the last slice's position plus its length
    // (at 44100 frames per second) in ticks, rounded to the nearest quarter note (half a quarter rounds down).
    // 0 without slices or without a positive time base.
    int32 loopLengthInTicks() const;

    float tempo = kDefaultTempo;
    int32 ticksPerQuarter = kDefaultTicksPerQuarter;

private:
    std::vector<Slice> slices;
};

} // namespace Ombrix
