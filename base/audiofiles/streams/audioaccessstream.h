// The cursor that reads and writes the frames of an audio stream.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {

class AudioStream;

// Failure results of access streams and accessors (32-bit; positions answer the same values as 64-bit).
// A caller tests for failure by the sign of the result.
enum : int32 {
    // The general failure.
    kAudioAccessFailed = static_cast<int32>(0x80000000u),
    // A silent write that would change the length under rate conversion.
    kAudioAccessSilentWriteRefused = static_cast<int32>(0x80000001u),
    // A failed seek that the accessor passes on from its source.
    kAudioAccessSeekRefused = static_cast<int32>(0x80000003u),
};

// Base of every frame cursor of a stream. Not reference counted: whoever creates it owns it and ends it
// with releaseStream. It keeps no reference on its owner; whoever keeps the access stream keeps the
// owner alive, and the access stream is released before its owner goes.
class AudioAccessStream {
public:
    explicit AudioAccessStream(AudioStream* owner) noexcept : owner(owner) {}
    AudioAccessStream(const AudioAccessStream&) = delete;
    AudioAccessStream& operator=(const AudioAccessStream&) = delete;
    virtual ~AudioAccessStream();

    // --- in this order ---

    // Reads up to count frames into buffer (in the owner's format); the frames delivered or a failure.
    virtual int32 readFrames(int32 count, void* buffer) = 0;
    // Writes count frames from buffer; the frames written or a failure.
    virtual int32 writeFrames(int32 count, const void* buffer) = 0;
    // Moves to a frame position; the new position or a failure.
    virtual int64 seekFrame(int64 position) = 0;
    // The current frame position or a failure.
    virtual int64 tellFrame() = 0;
    // Flushes and gives back what the cursor holds. True here.
    virtual bool closeStream();
    // Destroys the access stream (owners call this instead of deleting).
    virtual void releaseStream();

    AudioStream* getOwner() const { return owner; }

protected:
    AudioStream* owner;
};

} // namespace Korvane
