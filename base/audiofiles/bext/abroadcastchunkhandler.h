// Maps the broadcast-wave "bext" chunk to and from an audio file's attributes.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {

class FStream;

namespace KrMedia {
class IAttributes;
}

// Attribute keys of the broadcast chunk beyond those of the audio file.
namespace BroadcastKeys {
inline constexpr const char8* kLoudnessValue = "AudioBWFLoudnessValue";
inline constexpr const char8* kLoudnessRange = "AudioBWFLoudnessRange";
inline constexpr const char8* kMaxTruePeakLevel = "AudioBWFMaxTruePeakLevel";
inline constexpr const char8* kMaxMomentaryLoudness = "AudioBWFMaxMomentaryLoudness";
inline constexpr const char8* kMaxShortTermLoudness = "AudioBWFMaxShortTermLoudness";
} // namespace BroadcastKeys

// Reads a "bext" payload into the attribute set and writes one from it. Made on the stack for each
// chunk; holds the attribute set without a reference.
class ABroadcastChunkHandler {
public:
    static constexpr int32 kFixedSize = 602;      // payload bytes before the coding history
    static constexpr int32 kMinHistoryRoom = 200; // coding history room of a new chunk at least
    static constexpr int32 kDescriptionSize = 256;
    static constexpr int32 kOriginatorSize = 32;
    static constexpr int32 kOriginatorRefSize = 32;
    static constexpr int32 kDateSize = 10;
    static constexpr int32 kTimeSize = 8;
    static constexpr int32 kUmidSize = 64;
    static constexpr int32 kReservedSize = 180;
    static constexpr int16 kNoLoudness = 0x7FFF;
    // The largest coding history read; longer chunks are refused.
    static constexpr int64 kMaxHistorySize = 16 * 1024 * 1024;

    explicit ABroadcastChunkHandler(KrMedia::IAttributes* attributes) noexcept : attributes(attributes) {}
    virtual ~ABroadcastChunkHandler() = default;

    // Reads a payload of chunkSize bytes from the stream's position into the attributes. False for a
    // null stream, a payload shorter than the fixed part, one the stream does not hold or one past
    // kMaxHistorySize; the attributes are then untouched.
    bool read(FStream* stream, int64 chunkSize);
    // Writes a payload: chunkSize -1 a new one of chunkSize () bytes, any other value rewrites one of that
    // size in place (at least kFixedSize). False for a null stream, a too small size or a failed write.
    bool write(FStream* stream, int64 chunkSize);
    // Payload size a new chunk needs: kFixedSize + max (kMinHistoryRoom, coding history UTF-8 bytes), the
    // history room rounded up to an even count so that the chunk keeps the chunks behind it word-aligned.
    int64 chunkSize() const;

private:
    KrMedia::IAttributes* attributes;
};

} // namespace Korvane
