// The cached facts of a zone's sample file together with the file name they belong to, carried as the
// sample oscillator's data-valued parameter "FmtCacheData" and stored with the zone, so that a program
// loads without parsing its samples' headers again.
#pragma once

#include "base/core/text/fstring.h"
#include "ombrix4/engine/parameters/udatavalue.h"
#include "ombrix4/engine/zoneops/samplefilefacts.h"

namespace Ombrix {

// Stored form (little-endian as written here; a non-zero marker means every multi-byte field was
// written in the other byte order):
//   0 marker, 1 version 2, 2..65 the 64 bytes of the facts, 66 n (int32), 70 the file name as n UTF-16
//   units, then one 16-bit zero, then the decoder block when the facts have a compressed kind and a
//   positive extraSize.
// The block is outside input: a block shorter than 70 bytes, of another version or whose length
// disagrees with its name length and decoder size is refused and changes nothing.
class SampleOscFileCacheInfo : public UDataValueBase {
public:
    static constexpr Korvane::uint8 kVersion = 2;
    static constexpr int32 kMinSize = 70;
    static constexpr int32 kHeaderSize = 72; // the fixed bytes around the name

    SampleOscFileCacheInfo() = default;
    ~SampleOscFileCacheInfo() override;

    int32 getDataSize() override;
    bool getData(void* buffer) override;
    bool setData(const void* buffer, int32 size) override;
    UDataValueBase* newInstance() override;

    // Equal facts (all but the decoder block and its size) and equal file names (case-sensitive).
    bool equals(const SampleOscFileCacheInfo& other) const;

    SampleFileFacts facts;
    Korvane::FString fileName;
};

} // namespace Ombrix
