// The accessor: reads and writes any audio stream in the format its client asks for.
#pragma once

#include "base/audiofiles/accessor/iaudiostreamaccessor.h"
#include "base/core/object/cmobject.h"

namespace Korvane {

class AudioAccessStream;
class AudioBufferPool;
class AudioConverter;
class AudioStream;

// Wraps one access stream of a stream and converts between the stream's format and a target format on
// every read and write; when they agree and the gain is 1.0 the frames pass straight through. Positions
// seen by the client are counted at the target rate; the accessor keeps its position in source frames.
// One thread at a time uses an accessor; the conversion buffers come from one shared pool.
class AudioAccessor : public CmObject, public IAudioStreamAccessor {
public:
    KR_DECLARE_CLASS(AudioAccessor, CmObject)

    // The access-mode bit that asks for writing.
    static constexpr int32 kWriteMode = 2;
    // Spare buffers the conversion pool keeps.
    static constexpr int32 kPoolSpares = 15;

    // On a stream: asks it for a read stream in the given mode (unless it refuses write access and the
    // mode asks for writing) and takes its format. Without a read stream the accessor has no source.
    AudioAccessor(AudioStream* stream, int32 mode, bool quality);
    // On an access stream: takes its owner's format; ownsSource makes the accessor close and release it.
    AudioAccessor(AudioAccessStream* source, bool quality, bool ownsSource);
    ~AudioAccessor() override;

    tresult queryInterface(const TUID queryIid, void** obj) override;
    KR_DELEGATE_REFCOUNT(CmObject)

    // A copy with the same target format, gain and quality flag and no source.
    CmObject* clone() const override;

    // Copies the target format of another accessor (gain stays).
    void copyFormat(const AudioAccessor& other);

    // --- IAudioStreamAccessor ---
    bool hasSource() override;
    void takeSourceFormat() override;
    void copyFormatFrom(FUnknown* object) override;
    void takeFormatOfStream(FUnknown* object, bool withByteOrder) override;
    int64 getFrameCount() override;
    float getSampleRate() override;
    bool setSampleRate(float rate) override;
    int32 getFrameFormat() override;
    bool setFrameFormat(int32 format) override;
    int32 getFrameSize() override;
    bool setFrameSize(int32 size) override;
    int32 getSampleSize() override;
    bool setSampleSize(int32 size) override;
    int32 getSampleFormat() override;
    bool setSampleFormat(int32 format) override;
    int32 getChannelCount() override;
    bool setChannelCount(int32 channels) override;
    int32 getByteOrder() override;
    void setByteOrder(int32 order) override;
    float getGain() override;
    void setGain(float gain) override;
    int32 readFrames(int32 count, void* buffer) override;
    int32 writeFrames(int32 count, const void* buffer, bool final) override;
    int64 seekFrame(int64 position) override;
    int64 tellFrame() override;
    bool needsConversion() override;

    // The access stream read and written, or null.
    AudioAccessStream* getSource() const { return source; }
    // The position in source frames.
    int64 getSourcePosition() const { return position; }
    bool getQuality() const { return quality; }

    // The process-wide pool lending conversion buffers (null before start-up and after shut-down).
    static AudioBufferPool* getConversionPool();
    // Start-up and shut-down of the pool (the procedures named "AudioAccessor").
    static void createConversionPool();
    static void destroyConversionPool();

private:
    AudioAccessor(const AudioAccessor& other);

    void attach(AudioAccessStream* accessStream);
    // Takes the stream's format as the target (byte order 0 unless withByteOrder); the gain stays.
    void takeFormat(AudioStream& stream, bool withByteOrder);
    AudioStream* sourceOwner() const;
    // Source rate divided by target rate.
    double rateRatio() const;
    bool ratesAgree() const;
    // Grows the frame size to the sample size times the channels (a 24-bit sample may sit in a wider slot).
    void fitFrameSize();
    bool ensureConverter();
    int32 convertRead(int32 count, void* buffer);
    int32 convertWrite(int32 count, const void* buffer, bool final);

    AudioConverter* converter = nullptr;
    AudioAccessStream* source = nullptr;
    int64 position = 0;
    float sampleRate = 44100.0f;
    float gain = 1.0f;
    int32 sampleFormat = 1;
    int32 frameFormat = 0;
    int16 sampleSize = 1;
    int16 frameSize = 1;
    int16 channels = 1;
    int16 byteOrder = 0;
    bool ownsSource = true;
    bool quality = false;
    // The source's owner, referenced while the accessor lives.
    AudioStream* owner = nullptr;
};

} // namespace Korvane
