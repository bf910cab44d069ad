// Test streams: audio frames held in memory, with counters of what the access streams were asked.
#pragma once

#include "base/audiofiles/streams/audioaccessstream.h"
#include "base/audiofiles/streams/audiostream.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Korvane::AfTest {

// Counts per stream of the calls its access streams received.
struct AccessLog {
    int32 opened = 0;
    int32 closed = 0;
    int32 released = 0;
    int32 reads = 0;
    int64 framesRead = 0;
};

// Frames in a byte vector; the format is whatever the test sets. Access streams read and write the
// vector at their own positions; reads stop at the end.
class MemoryAudioStream : public AudioStream {
public:
    KR_DECLARE_CMOBJECT(MemoryAudioStream, AudioStream)

    MemoryAudioStream() = default;
    MemoryAudioStream(const MemoryAudioStream& other)
        : AudioStream(other), data(other.data), rate(other.rate), frameSize(other.frameSize), channels(other.channels),
          sampleFormat(other.sampleFormat), sampleSize(other.sampleSize) {}

    // Archive form: the format and the bytes.
    bool read(FObjectArchive& archive) override;
    bool write(FObjectArchive& archive) override;

    // A 16-bit signed interleaved stream whose sample i of channel c holds value(i, c).
    static MemoryAudioStream* make16(int32 frames, int32 channels = 1, float rate = 44100.0f) {
        auto* stream = new MemoryAudioStream;
        stream->channels = channels;
        stream->frameSize = 2 * channels;
        stream->sampleSize = 16;
        stream->rate = rate;
        stream->data.resize(static_cast<size_t>(frames) * stream->frameSize);
        auto* samples = reinterpret_cast<int16*>(stream->data.data());
        for (int32 i = 0; i < frames; ++i)
            for (int32 c = 0; c < channels; ++c)
                samples[i * channels + c] = value(i, c);
        return stream;
    }
    static int16 value(int64 frame, int32 channel) { return static_cast<int16>(frame * 4 + channel + 1); }

    bool isValid() const override { return valid; }
    AudioAccessStream* createWriteStream(int32 mode) override;
    AudioAccessStream* createReadStream(int32 mode) override;
    bool refusesWriteAccess() const override { return refuseWrite; }

    int32 getFrameFormat() override { return frameFormat; }
    int32 getFrameSize() override { return frameSize; }
    int32 getByteOrder() override { return byteOrder; }
    int32 getChannelCount() override { return channels; }
    float getSampleRate() override { return rate; }
    int64 getFrameCount() override { return frameSize > 0 ? static_cast<int64>(data.size()) / frameSize : 0; }
    int32 getSampleFormat() override { return sampleFormat; }
    int32 getSampleSize() override { return sampleSize; }

    std::vector<uint8> data;
    AccessLog log;
    float rate = 44100.0f;
    int32 frameFormat = 0;
    int32 frameSize = 2;
    int32 byteOrder = 0;
    int32 channels = 1;
    int32 sampleFormat = 1;
    int32 sampleSize = 16;
    bool valid = true;
    bool failOpen = false;
    bool refuseWrite = false;
};

class MemoryAccessStream : public AudioAccessStream {
public:
    explicit MemoryAccessStream(MemoryAudioStream* stream) : AudioAccessStream(stream) { memory()->log.opened++; }
    ~MemoryAccessStream() override { memory()->log.released++; }

    int32 readFrames(int32 count, void* buffer) override {
        MemoryAudioStream* stream = memory();
        stream->log.reads++;
        int64 frames = std::max<int64>(0, std::min<int64>(count, stream->getFrameCount() - position));
        if (frames == 0) return 0;
        const uint8* from = stream->data.data() + position * stream->frameSize;
        if (stream->frameFormat == 2) {
            // One buffer per channel: the samples of the stored interleaved frames go to their planes.
            auto** planes = static_cast<uint8**>(buffer);
            const int32 bytes = stream->frameSize / stream->channels;
            for (int64 i = 0; i < frames; ++i)
                for (int32 c = 0; c < stream->channels; ++c)
                    std::memcpy(planes[c] + i * bytes, from + i * stream->frameSize + c * bytes, bytes);
        } else {
            std::memcpy(buffer, from, static_cast<size_t>(frames * stream->frameSize));
        }
        position += frames;
        stream->log.framesRead += frames;
        return static_cast<int32>(frames);
    }
    int32 writeFrames(int32 count, const void* buffer) override {
        MemoryAudioStream* stream = memory();
        if (count <= 0) return 0;
        size_t end = static_cast<size_t>((position + count) * stream->frameSize);
        if (stream->data.size() < end) stream->data.resize(end);
        uint8* at = stream->data.data() + position * stream->frameSize;
        if (buffer)
            std::memcpy(at, buffer, static_cast<size_t>(count) * stream->frameSize);
        else
            std::memset(at, 0, static_cast<size_t>(count) * stream->frameSize);
        position += count;
        return count;
    }
    int64 seekFrame(int64 frame) override {
        if (frame < 0) return kAudioAccessFailed;
        position = frame;
        return frame;
    }
    int64 tellFrame() override { return position; }
    bool closeStream() override {
        memory()->log.closed++;
        return true;
    }

private:
    MemoryAudioStream* memory() const { return static_cast<MemoryAudioStream*>(owner); }
    int64 position = 0;
};

inline AudioAccessStream* MemoryAudioStream::createReadStream(int32) {
    return failOpen ? nullptr : new MemoryAccessStream(this);
}

inline AudioAccessStream* MemoryAudioStream::createWriteStream(int32) {
    return failOpen ? nullptr : new MemoryAccessStream(this);
}

} // namespace Korvane::AfTest
