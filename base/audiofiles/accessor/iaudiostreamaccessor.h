// The reader and writer through which clients get the frames of an audio stream in a format of their own.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

// Reads and writes the frames of a stream converted to a target format (rate, sample size, frame size,
// channels, sample format, frame format, byte order) and a gain. Positions and counts are in target
// frames. Results are negative on failure (see the kAudioAccess... codes of audioaccessstream.h). The
// slot order is shared with code built apart and must not change.
class IAudioStreamAccessor : public FUnknown {
public:
    static constexpr FUID iid{0x240B1C51, 0xD83E48E9, 0x9E657DB2, 0xC8A5D205};

    // True when the accessor has a source to read and write.
    virtual bool hasSource() = 0;
    // Target format := the source's own format, byte order 0, gain 1.0; nothing without source.
    virtual void takeSourceFormat() = 0;
    // When the object is an AudioAccessor: its target format (gain and quality flag stay).
    virtual void copyFormatFrom(FUnknown* object) = 0;
    // When the object is an AudioStream: its format; its byte order only when withByteOrder is set, else 0.
    virtual void takeFormatOfStream(FUnknown* object, bool withByteOrder) = 0;
    // The source's length in target frames; 0 without source.
    virtual int64 getFrameCount() = 0;
    virtual float getSampleRate() = 0;
    virtual bool setSampleRate(float rate) = 0;
    virtual int32 getFrameFormat() = 0;
    virtual bool setFrameFormat(int32 format) = 0;
    virtual int32 getFrameSize() = 0;
    // Keeps the frame wide enough for its samples (see AudioAccessor).
    virtual bool setFrameSize(int32 size) = 0;
    virtual int32 getSampleSize() = 0;
    virtual bool setSampleSize(int32 size) = 0;
    virtual int32 getSampleFormat() = 0;
    virtual bool setSampleFormat(int32 format) = 0;
    virtual int32 getChannelCount() = 0;
    virtual bool setChannelCount(int32 channels) = 0;
    virtual int32 getByteOrder() = 0;
    virtual void setByteOrder(int32 order) = 0;
    virtual float getGain() = 0;
    virtual void setGain(float gain) = 0;
    // Reads up to count target frames into buffer; the frames delivered or a failure.
    virtual int32 readFrames(int32 count, void* buffer) = 0;
    // Writes count target frames from buffer (null: silence); final flushes what the conversion holds.
    virtual int32 writeFrames(int32 count, const void* buffer, bool final) = 0;
    // Moves to a target frame position; the position reached or a failure.
    virtual int64 seekFrame(int64 position) = 0;
    virtual int64 tellFrame() = 0;
    // True when reads and writes convert (format or rate differs from the source's, or gain is not 1.0).
    virtual bool needsConversion() = 0;

protected:
    ~IAudioStreamAccessor() = default;
};

} // namespace Korvane
