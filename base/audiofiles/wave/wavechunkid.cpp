// The chunk id of RIFF wave files.
#include "base/audiofiles/wave/wavechunkid.h"

#include "base/core/streams/fstream.h"

namespace Korvane {

bool WaveChunkID::isSameChunk(const IChunkHeader* other) const {
    const auto* wave = dynamic_cast<const WaveChunkID*>(other);
    return wave && wave->id == id;
}

bool WaveChunkID::writeId(FStream* stream) const {
    return stream && stream->writeInt32u(id);
}

bool WaveChunkID::writeSize(FStream* stream, const int64& size) const {
    return stream && stream->writeInt32u(static_cast<uint32>(static_cast<uint64>(size)));
}

} // namespace Korvane
