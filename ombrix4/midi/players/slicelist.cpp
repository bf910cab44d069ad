#include "ombrix4/midi/players/slicelist.h"

#include "base/core/values/truncation.h"

#include <algorithm>
#include <limits>

namespace Ombrix {

void SliceList::reset() {
    slices.clear();
    tempo = kDefaultTempo;
    ticksPerQuarter = kDefaultTicksPerQuarter;
}

void SliceList::append(const Slice& slice) {
    slices.push_back(slice);
}

void SliceList::append(const Korvane::char16* name, int32 start, int32 length, int32 position, float sampleRate) {
    Slice slice;
    if (name) slice.name = Korvane::FString(name);
    slice.start = start;
    slice.length = length;
    slice.position = position;
    slice.sampleRate = sampleRate;
    slices.push_back(slice);
}

int32 SliceList::loopLengthInTicks() const {
    if (slices.empty() || ticksPerQuarter <= 0) return 0;
    const Slice& last = slices.back();
    // A fixed 44100 frames per second: the slice's own rate is not used here.
    const double ticks = last.position + last.length / 44100.0 * (static_cast<double>(tempo) / 60.0) * ticksPerQuarter;
    const int64 n = Korvane::truncateToInt32(ticks);
    const int64 r = n % ticksPerQuarter;
    const int64 result = r > ticksPerQuarter * 0.5 ? n - r + ticksPerQuarter : n - r;
    return static_cast<int32>(std::min<int64>(result, std::numeric_limits<int32>::max()));
}

} // namespace Ombrix
