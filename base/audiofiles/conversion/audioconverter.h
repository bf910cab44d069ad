// Conversion of blocks of audio frames between any two audio formats.
#pragma once

#include "base/audiofiles/access/audiobuffer.h"
#include "base/core/object/cmobject.h"

namespace Korvane {

class ALSampleRateConverter;
class IAudioStream;
class IAudioStreamAccessor;

// Turns a block of frames in one format into the same audio in another: sample rate, sample size and
// format, channel count, gain, frame layout and byte order, in any combination. Common conversions into
// and out of float at one rate take a single pass; everything else runs through the steps byte order,
// downsampling, sample format, channels, gain, upsampling, layout, with each step writing the next work
// buffer. The rate step carries its stream state from call to call, so consecutive blocks join.
// Used by one thread at a time; its work buffers come from the accessors' shared conversion pool.
class AudioConverter : public CmObject {
public:
    KR_DECLARE_CLASS(AudioConverter, CmObject)

    // One side of a conversion (codes as in AudioFormatCode).
    struct Format {
        float sampleRate = 0.0f;
        int16 frameSize = 0;  // bytes per frame, all channels
        int16 sampleSize = 0; // bits: 8, 16, 24 (three packed bytes) or 32
        uint32 sampleFormat = 0;
        int16 byteOrder = 0; // 0 little-endian, any other value big-endian
        int16 channels = 0;
        uint32 frameFormat = 0;
    };

    // quality: the rate converter uses the windowed sinc.
    explicit AudioConverter(bool quality = false);
    AudioConverter(const AudioConverter& other);
    AudioConverter& operator=(const AudioConverter&) = delete;
    ~AudioConverter() override;

    // Copies the formats, the gain and the quality; the copy has its own (empty) work buffers.
    CmObject* clone() const override;

    void setSourceFormat(IAudioStream* stream);
    void setSourceFormat(IAudioStreamAccessor* accessor);
    void setSourceFormat(const Format& format) { source = format; }
    void setDestinationFormat(IAudioStream* stream);
    void setDestinationFormat(IAudioStreamAccessor* accessor);
    void setDestinationFormat(const Format& format) { destination = format; }
    const Format& getSourceFormat() const { return source; }
    const Format& getDestinationFormat() const { return destination; }

    void setGain(float value) { gain = value; }
    float getGain() const { return gain; }
    bool getQuality() const { return quality; }

    // Converts frames source frames into destinationBuffer; on return frames holds the destination frames
    // (different only when the rates differ). For frame format 2 the buffer arguments are arrays of
    // channel pointers. With differing rates the destination must hold
    // ALSampleRateConverter::estimateOutputFrames(frames, source rate, destination rate, sinc) frames, sinc
    // being true when the rate step runs the windowed sinc (quality set, or 16-bit audio of three or more
    // channels). The source is never written. False when a step cannot convert (the destination is then
    // undefined).
    bool convert(void* destinationBuffer, const void* sourceBuffer, int32& frames, bool endOfStream);

    // The rate converter, once a rate step has run (null before).
    ALSampleRateConverter* getRateConverter() const { return rateConverter; }

private:
    struct Data;

    bool convertFast(void* destinationBuffer, const void* sourceBuffer, int32 frames);
    bool convertGeneral(void* destinationBuffer, const void* sourceBuffer, int32& frames, bool endOfStream);
    // Resamples data in its representation into direct (the destination, sized by the caller) or, when
    // direct is null, into rateBuffer.
    bool rateStep(Data& data, int32 kind, uint8* direct, bool endOfStream);
    bool acquire(AudioBuffer& buffer, uint64 bytes);

    Format source;
    Format destination;
    float gain = 1.0f;
    bool quality = false;
    ALSampleRateConverter* rateConverter = nullptr;
    AudioBuffer interleaveBuffer;
    AudioBuffer rateBuffer;
    AudioBuffer formatBuffer;
    AudioBuffer channelBuffer;
    AudioBuffer gainBuffer;
    AudioBuffer resampleInputBuffer;
    AudioBuffer resampleOutputBuffer;
};

} // namespace Korvane
