// The access streams of audio files: plain frame reads and writes on the file's byte stream, and
// block-cached reads shared by every block stream of one file.
#pragma once

#include "base/audiofiles/streams/audioaccessstream.h"

namespace Korvane {

class AudioBlockBuffers;
class AudioFile;
class FStream;

// Moves frames between a caller's buffer and the file's byte stream, which it owns. Frame size, data
// offset and frame count are read from the file at each call. Frames written grow "MediaFrameCount";
// closing a stream that wrote makes the handler rewrite the header on the same byte stream.
class AudioFileAccessStream : public AudioAccessStream {
public:
    AudioFileAccessStream(AudioFile* file, FStream* stream);
    ~AudioFileAccessStream() override;

    int32 readFrames(int32 count, void* buffer) override;
    int32 writeFrames(int32 count, const void* buffer) override;
    int64 seekFrame(int64 frame) override;
    int64 tellFrame() override;
    bool closeStream() override;

    AudioFile* getFile() const;
    FStream* getStream() const { return stream; }
    bool hasWritten() const { return (written & 1) != 0; }

protected:
    int32 frameSize() const;
    int64 dataOffset() const;
    int64 frameCount() const;
    // count limited so that position + count does not pass the frame count (0 at or past the end).
    int32 clampToEnd(int32 count, int64 position) const;

    FStream* stream = nullptr;
    uint32 written = 0;
};

// Reads frames through the file's shared block cache; cannot write.
class AudioBlockAccessStream : public AudioFileAccessStream {
public:
    AudioBlockAccessStream(AudioFile* file, FStream* stream);
    ~AudioBlockAccessStream() override;

    int32 readFrames(int32 count, void* buffer) override;
    int32 writeFrames(int32 count, const void* buffer) override;
    int64 seekFrame(int64 frame) override;
    int64 tellFrame() override;

    AudioBlockBuffers* getCache() const { return cache; }
    int64 getBytePosition() const { return position; }

private:
    int64 position = 0;
    AudioBlockBuffers* cache = nullptr;
};

} // namespace Korvane
