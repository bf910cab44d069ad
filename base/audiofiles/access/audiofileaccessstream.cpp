#include "base/audiofiles/access/audiofileaccessstream.h"

#include "base/audiofiles/access/audioblockbuffers.h"
#include "base/audiofiles/file/audiofile.h"
#include "base/audiofiles/file/audiofilekeys.h"
#include "base/audiofiles/handlers/audiofilehandler.h"
#include "base/core/streams/fstream.h"
#include "base/io/files/fnfilesystem.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Korvane {

namespace {

constexpr int64 kNoPosition = static_cast<int64>(std::numeric_limits<int32>::min());
// Flags of the frame count grown by writes.
constexpr int32 kFrameCountFlags = 2;

// data offset + frame * frame size, false for a negative frame or when it does not fit 64 bits.
bool bytePosition(int64 offset, int64 frame, int64 frameSize, int64& result) {
    int64 product = 0;
    if (frame < 0) return false;
    return !__builtin_mul_overflow(frame, frameSize, &product) && !__builtin_add_overflow(offset, product, &result);
}

// The frame at a byte position; a position before the data offset lies in the header and has no frame.
int64 frameAtByte(int64 position, int64 offset, int32 frameSize) {
    if (frameSize <= 0 || position < 0 || position < offset) return kNoPosition;
    return (position - offset) / frameSize;
}

} // namespace

//------------------------------------------------------------------------------------------------------
// AudioFileAccessStream

AudioFileAccessStream::AudioFileAccessStream(AudioFile* file, FStream* stream)
    : AudioAccessStream(file), stream(stream) {}

AudioFileAccessStream::~AudioFileAccessStream() {
    // A stream released without closeStream still gives its byte stream back (the header stays as it is).
    if (stream) FNFileSystem::instance().closeStream(stream);
    stream = nullptr;
}

AudioFile* AudioFileAccessStream::getFile() const {
    return static_cast<AudioFile*>(owner);
}

int32 AudioFileAccessStream::frameSize() const {
    int64 size = 0;
    AudioFile* file = getFile();
    if (!file || !file->getIntAttribute(AudioFileKeys::kFrameSize, size)) return 0;
    // A frame size that does not fit 32 bits, or is negative, is no usable frame size.
    return size > 0 && size <= std::numeric_limits<int32>::max() ? static_cast<int32>(size) : 0;
}

int64 AudioFileAccessStream::dataOffset() const {
    AudioFile* file = getFile();
    AudioFileHandler* handler = file ? file->getHandler() : nullptr;
    return handler ? handler->getDataOffset() : 0;
}

int64 AudioFileAccessStream::frameCount() const {
    int64 count = 0;
    AudioFile* file = getFile();
    if (!file || !file->getIntAttribute(AudioFileKeys::kFrameCount, count)) return 0;
    return count;
}

int32 AudioFileAccessStream::clampToEnd(int32 count, int64 position) const {
    const int64 total = frameCount();
    if (total < 0) return count;
    if (position >= total) return 0;
    return static_cast<int32>(std::min<int64>(count, total - position));
}

int32 AudioFileAccessStream::readFrames(int32 count, void* buffer) {
    const int32 size = frameSize();
    if (!stream || count <= 0 || size == 0 || !buffer) return kAudioAccessFailed;
    const int64 at = tellFrame();
    if (at < 0) return kAudioAccessFailed; // before the frames: header bytes are no audio
    const int32 frames = clampToEnd(count, at);
    if (frames <= 0) return 0;
    const int64 bytes = stream->readRaw(buffer, static_cast<int64>(frames) * size);
    if (bytes <= 0) return static_cast<int32>(std::max<int64>(bytes, kAudioAccessFailed));
    return static_cast<int32>(bytes / size);
}

int32 AudioFileAccessStream::writeFrames(int32 count, const void* buffer) {
    const int32 size = frameSize();
    if (!stream || count <= 0 || size == 0 || !buffer || tellFrame() < 0) return kAudioAccessFailed;
    const int64 bytes = stream->writeRaw(buffer, static_cast<int64>(count) * size);
    if (bytes <= 0) return kAudioAccessFailed;
    written |= 1;
    const int64 end = tellFrame();
    AudioFile* file = getFile();
    if (file && end >= 0 && end > frameCount())
        file->attributeSet().setInt(AudioFileKeys::kFrameCount, end, kFrameCountFlags);
    return static_cast<int32>(bytes / size);
}

int64 AudioFileAccessStream::seekFrame(int64 frame) {
    if (!stream) return kNoPosition;
    int64 target = 0;
    if (!bytePosition(dataOffset(), frame, frameSize(), target)) return kNoPosition;
    if (stream->seek(target, FStreamer::kSeekSet) < 0) return kNoPosition;
    return frame;
}

int64 AudioFileAccessStream::tellFrame() {
    const int32 size = frameSize();
    if (!stream || size == 0) return kNoPosition;
    return frameAtByte(stream->tell(), dataOffset(), size);
}

bool AudioFileAccessStream::closeStream() {
    if (!stream) return true;
    if (written & 1) {
        AudioFile* file = getFile();
        if (AudioFileHandler* handler = file ? file->getHandler() : nullptr) handler->rewriteHeader(stream);
    }
    FNFileSystem::instance().closeStream(stream);
    stream = nullptr;
    return true;
}

//------------------------------------------------------------------------------------------------------
// AudioBlockAccessStream

AudioBlockAccessStream::AudioBlockAccessStream(AudioFile* file, FStream* stream)
    : AudioFileAccessStream(file, stream), cache(AudioBlockBuffers::acquireBlockCache(file)) {}

AudioBlockAccessStream::~AudioBlockAccessStream() {
    AudioBlockBuffers::releaseBlockCache(cache);
    cache = nullptr;
}

int32 AudioBlockAccessStream::readFrames(int32 count, void* buffer) {
    const int32 size = frameSize();
    if (count <= 0 || size == 0 || !buffer) return kAudioAccessFailed;
    if (!cache) return kAudioAccessFailed;
    const int64 at = tellFrame();
    if (at < 0) return kAudioAccessFailed; // before the frames: header bytes are no audio
    const int32 frames = clampToEnd(count, at);
    int64 remaining = static_cast<int64>(frames) * size;
    const int64 start = position;
    auto* out = static_cast<uint8*>(buffer);
    const int64 blockSize = cache->getBlockSize();
    while (remaining > 0) {
        LockGuard guard(cache->getLock());
        const int64 index = position / blockSize;
        if (position < 0 || index > std::numeric_limits<int32>::max()) return kAudioAccessFailed;
        AudioBlockBuffer* block = cache->getBlock(static_cast<int32>(index), stream);
        if (!block) return kAudioAccessFailed;
        const int64 offset = position % blockSize;
        const int64 available = block->buffer.getUsed() > offset ? block->buffer.getUsed() - offset : 0;
        const int64 piece = std::min(remaining, available);
        if (piece == 0) break;
        std::memcpy(out, block->buffer.getData() + offset, static_cast<size_t>(piece));
        out += piece;
        position += piece;
        remaining -= piece;
    }
    return static_cast<int32>((position - start) / size);
}

int32 AudioBlockAccessStream::writeFrames(int32, const void*) {
    return kAudioAccessFailed;
}

int64 AudioBlockAccessStream::seekFrame(int64 frame) {
    int64 target = 0;
    if (!bytePosition(dataOffset(), frame, frameSize(), target)) return kNoPosition;
    position = target;
    return frame;
}

int64 AudioBlockAccessStream::tellFrame() {
    const int32 size = frameSize();
    return frameAtByte(position, dataOffset(), size);
}

} // namespace Korvane
