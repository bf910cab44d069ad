#include "ombrix4/streaming/compressed/vm3cfileaccessstream.h"

#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/file/audiofilekeys.h"
#include "base/audiofiles/mediaattributes/pattributes.h"
#include "base/audiofiles/streams/audioaccessstream.h"
#include "base/core/streams/fstream.h"

#include <limits>

namespace Ombrix {

using namespace Korvane;

namespace {

// Flags of the frame count that writing grows.
constexpr int32 kFrameCountFlags = 2;

} // namespace

VM3CFileAccessStream::VM3CFileAccessStream(AudioFile* file, FStream* blockStream, int32 openMode)
    : AudioFileAccessStream(file, blockStream), openMode(openMode) {
    int64 size = 0;
    if (file && file->getIntAttribute(AudioFileKeys::kFrameSize, size) && size > 0 &&
        size <= std::numeric_limits<int32>::max() / kVM3FramesPerBlock)
        frameBytes = static_cast<int32>(size);
}

int32 VM3CFileAccessStream::readFrames(int32 count, void* buffer) {
    if (openMode != kReadMode || frameBytes == 0 || !stream) return kAudioAccessFailed;
    if (count <= 0) return count;
    if (!buffer) return kAudioAccessFailed;
    const int64 bytes = stream->readRaw(buffer, static_cast<int64>(count) * frameBytes);
    if (bytes <= 0) return 0;
    const int32 frames = static_cast<int32>(bytes / frameBytes);
    position += frames;
    return frames;
}

int32 VM3CFileAccessStream::writeFrames(int32 count, const void* buffer) {
    if (openMode != kWriteMode || frameBytes == 0 || !stream || !buffer) return kAudioAccessFailed;
    if (count <= 0) return 0;
    const int64 bytes = stream->writeRaw(buffer, static_cast<int64>(count) * frameBytes);
    const int32 frames = bytes > 0 ? static_cast<int32>(bytes / frameBytes) : 0;
    if (frames == 0) return kAudioAccessFailed;
    position += frames;
    written |= 1;
    if (AudioFile* file = getFile())
        file->attributeSet().setInt(AudioFileKeys::kFrameCount, position, kFrameCountFlags);
    return frames;
}

int64 VM3CFileAccessStream::seekFrame(int64 frame) {
    if (frame == position) return position;
    if (openMode != kReadMode || frameBytes == 0 || !stream) return kAudioAccessFailed;
    int64 target = 0;
    if (frame < 0 || __builtin_mul_overflow(frame, static_cast<int64>(frameBytes), &target)) return position;
    const int64 reached = stream->seek(target, FStreamer::kSeekSet);
    if (reached < 0) return position;
    position = reached / frameBytes;
    return position;
}

} // namespace Ombrix
