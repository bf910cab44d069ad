// The frame access stream of a compressed sample file: frames go to and come from a block stream that cuts
// them into blocks of 128 frames in front of the encoder or decoder stream. It either reads or writes.
#pragma once

#include "base/audiofiles/access/audiofileaccessstream.h"
#include "ombrix4/streaming/compressed/vm3codec.h"

namespace Ombrix {

class VM3CFileAccessStream : public Korvane::AudioFileAccessStream {
public:
    // The open modes: reading, and writing a new file.
    static constexpr int32 kReadMode = 5;
    static constexpr int32 kWriteMode = 15;

    // Takes over the block stream; the frame size comes from the file's "AudioFrameSize" now.
    VM3CFileAccessStream(Korvane::AudioFile* file, Korvane::FStream* blockStream, int32 openMode);

    // Reading only: count frames from the position. Reading goes on past the frame count to the end of the
    // last block (its padding reads as silence). The frames read (count itself for a count of 0 or less).
    int32 readFrames(int32 count, void* buffer) override;
    // Writing only: count frames at the end; "MediaFrameCount" follows the position. The frames written.
    int32 writeFrames(int32 count, const void* buffer) override;
    // Reading only (at the position already, any mode): the position reached; when the byte stream cannot
    // go there the position stays and is answered.
    int64 seekFrame(int64 frame) override;
    int64 tellFrame() override { return position; }

    int32 getOpenMode() const { return openMode; }
    int32 getFrameSize() const { return frameBytes; }
    int32 getFramesPerBlock() const { return framesPerBlock; }

private:
    int32 openMode;
    int64 position = 0;
    int32 frameBytes = 0;
    int32 framesPerBlock = kVM3FramesPerBlock;
};

} // namespace Ombrix
