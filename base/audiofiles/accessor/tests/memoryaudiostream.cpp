#include "base/audiofiles/accessor/tests/memoryaudiostream.h"

#include "base/core/archive/fobjectarchive.h"
#include "base/core/streamer/fstreamer.h"

namespace Korvane::AfTest {

KR_IMPLEMENT_CMOBJECT(MemoryAudioStream, AudioStream)

bool MemoryAudioStream::write(FObjectArchive& archive) {
    FStreamer* streamer = archive.getStreamer();
    int32 size = static_cast<int32>(data.size());
    return streamer && streamer->writeFloat(rate) && streamer->writeInt32(channels) &&
           streamer->writeInt32(frameSize) && streamer->writeInt32(sampleSize) && streamer->writeInt32(size) &&
           streamer->writeRaw(data.data(), size) == size;
}

bool MemoryAudioStream::read(FObjectArchive& archive) {
    FStreamer* streamer = archive.getStreamer();
    int32 size = 0;
    if (!streamer || !streamer->readFloat(rate) || !streamer->readInt32(channels) || !streamer->readInt32(frameSize) ||
        !streamer->readInt32(sampleSize) || !streamer->readInt32(size) || size < 0 || size > (1 << 20))
        return false;
    if (channels < 1 || channels > 8 || frameSize < 1 || frameSize > 64) return false;
    data.resize(static_cast<size_t>(size));
    return streamer->readRaw(data.data(), size) == size;
}

} // namespace Korvane::AfTest
