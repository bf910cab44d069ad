// The interface through which every audio source tells the format of its frames.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

class IPath;
class IAudioStreamAccessor;

// Format codes shared by streams, accessors and converters.
namespace AudioFormatCode {
// Sample format.
enum : int32 { kUnsignedInteger = 0, kSignedInteger = 1, kFloat = 2 };
// Frame format: interleaved frames in one buffer; all samples of channel 0, then of channel 1 ... in one
// buffer; one buffer per channel (the buffer argument is then an array of channel pointers).
enum : int32 { kInterleaved = 0, kChannelAfterChannel = 1, kBufferPerChannel = 2 };
// Byte order: 0 least significant byte first; any other value most significant byte first.
enum : int32 { kLittleEndian = 0, kBigEndian = 1 };
} // namespace AudioFormatCode

// What a client may know of an audio stream: the layout and rate of its frames and its length. Frames
// are read through the accessor it hands out. The slot order is shared with code built apart and must
// not change.
class IAudioStream : public FUnknown {
public:
    static constexpr FUID iid{0x0251DA1B, 0x82F743B1, 0x9017504B, 0x587B0623};

    // The path interface of the stream's location, or null; no reference added.
    virtual IPath* getLocation() = 0;
    // AudioFormatCode frame format.
    virtual int32 getFrameFormat() = 0;
    // Bytes per frame.
    virtual int32 getFrameSize() = 0;
    // AudioFormatCode byte order.
    virtual int32 getByteOrder() = 0;
    virtual int32 getChannelCount() = 0;
    // Frames per second.
    virtual float getSampleRate() = 0;
    virtual int64 getFrameCount() = 0;
    // AudioFormatCode sample format.
    virtual int32 getSampleFormat() = 0;
    // Bits per sample.
    virtual int32 getSampleSize() = 0;
    // Bits per second.
    virtual float getBitRate() = 0;
    // A new accessor reading this stream (one reference for the caller), or null.
    virtual IAudioStreamAccessor* createAccessor() = 0;

protected:
    ~IAudioStream() = default;
};

} // namespace Korvane
