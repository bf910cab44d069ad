// The accessor: reads and writes any audio stream in the format its client asks for.
#include "base/audiofiles/accessor/audioaccessor.h"

#include "base/audiofiles/access/audiobuffer.h"
#include "base/audiofiles/access/audiobufferpool.h"
#include "base/audiofiles/conversion/alsamplerateconverter.h"
#include "base/audiofiles/conversion/audioconverter.h"
#include "base/audiofiles/streams/audioaccessstream.h"
#include "base/audiofiles/streams/audiostream.h"
#include "base/core/startup/onetimeprocedure.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace Korvane {

namespace {

// Positions answered without source.
constexpr int64 kNoPosition = static_cast<int64>(std::numeric_limits<int32>::min());

// A double truncated toward zero into 64 bits, clamped instead of overflowing.
int64 truncToInt64(double value) {
    if (std::isnan(value)) return 0;
    if (value >= 9.2e18) return std::numeric_limits<int64>::max();
    if (value <= -9.2e18) return std::numeric_limits<int64>::min();
    return static_cast<int64>(value);
}

bool usableRate(double rate) {
    return std::isfinite(rate) && rate > 0.0;
}

AudioBufferPool* conversionPool = nullptr;

bool startConversionPool() {
    AudioAccessor::createConversionPool();
    return true;
}

bool stopConversionPool() {
    AudioAccessor::destroyConversionPool();
    return true;
}

OneTimeProcedure conversionPoolStart(true, &startConversionPool, "AudioAccessor", 50);
OneTimeProcedure conversionPoolStop(false, &stopConversionPool, "AudioAccessor", 50);

} // namespace

AudioBufferPool* AudioAccessor::getConversionPool() {
    return conversionPool;
}

void AudioAccessor::createConversionPool() {
    if (!conversionPool) conversionPool = new (std::nothrow) AudioBufferPool(kPoolSpares);
}

void AudioAccessor::destroyConversionPool() {
    delete conversionPool;
    conversionPool = nullptr;
}

AudioAccessor::AudioAccessor(AudioStream* stream, int32 mode, bool quality) : quality(quality) {
    if (!stream) return;
    if (stream->refusesWriteAccess() && (mode & kWriteMode) != 0) return;
    if (AudioAccessStream* readStream = stream->createReadStream(mode)) attach(readStream);
}

AudioAccessor::AudioAccessor(AudioAccessStream* source, bool quality, bool ownsSource)
    : ownsSource(ownsSource), quality(quality) {
    if (source) attach(source);
}

AudioAccessor::AudioAccessor(const AudioAccessor& other)
    : CmObject(other), IAudioStreamAccessor(), gain(other.gain), ownsSource(false), quality(other.quality) {
    copyFormat(other);
}

AudioAccessor::~AudioAccessor() {
    if (source && ownsSource) {
        source->closeStream();
        source->releaseStream();
    }
    source = nullptr;
    if (owner) owner->release();
    owner = nullptr;
    if (converter) converter->release();
    converter = nullptr;
}

void AudioAccessor::attach(AudioAccessStream* accessStream) {
    source = accessStream;
    owner = accessStream->getOwner();
    if (owner) owner->addRef();
    takeSourceFormat();
}

tresult AudioAccessor::queryInterface(const TUID queryIid, void** obj) {
    KR_QUERY_INTERFACE(queryIid, obj, IAudioStreamAccessor)
    return CmObject::queryInterface(queryIid, obj);
}

CmObject* AudioAccessor::clone() const {
    return new (std::nothrow) AudioAccessor(*this);
}

void AudioAccessor::copyFormat(const AudioAccessor& other) {
    sampleRate = other.sampleRate;
    sampleFormat = other.sampleFormat;
    frameFormat = other.frameFormat;
    sampleSize = other.sampleSize;
    frameSize = other.frameSize;
    channels = other.channels;
    byteOrder = other.byteOrder;
}

AudioStream* AudioAccessor::sourceOwner() const {
    return source ? owner : nullptr;
}

double AudioAccessor::rateRatio() const {
    return static_cast<double>(owner->getSampleRate()) / static_cast<double>(sampleRate);
}

bool AudioAccessor::ratesAgree() const {
    return owner->getSampleRate() == sampleRate;
}

bool AudioAccessor::hasSource() {
    return source != nullptr;
}

void AudioAccessor::takeFormat(AudioStream& stream, bool withByteOrder) {
    sampleRate = stream.getSampleRate();
    frameSize = static_cast<int16>(stream.getFrameSize());
    sampleSize = static_cast<int16>(stream.getSampleSize());
    sampleFormat = stream.getSampleFormat();
    frameFormat = stream.getFrameFormat();
    channels = static_cast<int16>(stream.getChannelCount());
    byteOrder = withByteOrder ? static_cast<int16>(stream.getByteOrder()) : 0;
}

void AudioAccessor::takeSourceFormat() {
    AudioStream* stream = sourceOwner();
    if (!stream) return;
    takeFormat(*stream, false);
    gain = 1.0f;
}

void AudioAccessor::copyFormatFrom(FUnknown* object) {
    CmObject* other = CmObject::fromUnknown(object);
    if (!other || !other->isTypeOf(AudioAccessor::staticClassName(), true)) return;
    copyFormat(*static_cast<AudioAccessor*>(other));
}

void AudioAccessor::takeFormatOfStream(FUnknown* object, bool withByteOrder) {
    CmObject* other = CmObject::fromUnknown(object);
    if (!other || !other->isTypeOf(AudioStream::staticClassName(), true)) return;
    takeFormat(*static_cast<AudioStream*>(other), withByteOrder);
}

int64 AudioAccessor::getFrameCount() {
    AudioStream* stream = sourceOwner();
    if (!stream) return 0;
    int64 frames = stream->getFrameCount();
    if (ratesAgree()) return frames;
    double ownerRate = stream->getSampleRate();
    if (!usableRate(ownerRate) || !usableRate(sampleRate) || frames <= 0) return 0;
    return truncToInt64(static_cast<double>(frames) * static_cast<double>(sampleRate) / ownerRate);
}

float AudioAccessor::getSampleRate() {
    return sampleRate;
}

bool AudioAccessor::setSampleRate(float rate) {
    sampleRate = rate;
    return true;
}

int32 AudioAccessor::getFrameFormat() {
    return frameFormat;
}

bool AudioAccessor::setFrameFormat(int32 format) {
    frameFormat = format;
    return true;
}

int32 AudioAccessor::getFrameSize() {
    return frameSize;
}

// The size rules divide by the channel count; a target without channels keeps the sizes it is given.
bool AudioAccessor::setFrameSize(int32 size) {
    frameSize = static_cast<int16>(size);
    if (channels < 1) return true;
    if (frameSize < (sampleSize / 8) * channels || (sampleSize < (frameSize / channels) * 8 && sampleSize != 24))
        sampleSize = static_cast<int16>(frameSize * 8 / channels);
    return true;
}

void AudioAccessor::fitFrameSize() {
    if (channels < 1) return;
    int32 needed = (sampleSize / 8) * channels;
    if (frameSize < needed || (sampleSize < (frameSize / channels) * 8 && sampleSize != 24))
        frameSize = static_cast<int16>(needed);
}

int32 AudioAccessor::getSampleSize() {
    return sampleSize;
}

bool AudioAccessor::setSampleSize(int32 size) {
    sampleSize = static_cast<int16>(size);
    fitFrameSize();
    return true;
}

int32 AudioAccessor::getSampleFormat() {
    return sampleFormat;
}

bool AudioAccessor::setSampleFormat(int32 format) {
    sampleFormat = format;
    return true;
}

int32 AudioAccessor::getChannelCount() {
    return channels;
}

bool AudioAccessor::setChannelCount(int32 count) {
    channels = static_cast<int16>(count);
    fitFrameSize();
    return true;
}

int32 AudioAccessor::getByteOrder() {
    return byteOrder;
}

void AudioAccessor::setByteOrder(int32 order) {
    byteOrder = static_cast<int16>(order);
}

float AudioAccessor::getGain() {
    return gain;
}

void AudioAccessor::setGain(float value) {
    gain = value;
}

bool AudioAccessor::needsConversion() {
    AudioStream* stream = sourceOwner();
    if (!stream) return false;
    return stream->getSampleRate() != sampleRate || stream->getSampleSize() != sampleSize ||
           stream->getFrameSize() != frameSize || stream->getSampleFormat() != sampleFormat ||
           stream->getFrameFormat() != frameFormat || stream->getChannelCount() != channels ||
           stream->getByteOrder() != byteOrder || gain != 1.0f;
}

int64 AudioAccessor::seekFrame(int64 target) {
    if (!source || !owner) return kNoPosition;
    if (ratesAgree()) {
        position = target;
        return target;
    }
    double ratio = rateRatio();
    if (!usableRate(ratio)) return kAudioAccessFailed;
    position = truncToInt64(static_cast<double>(target) * ratio);
    return truncToInt64(static_cast<double>(position) / ratio);
}

int64 AudioAccessor::tellFrame() {
    if (!source || !owner) return kNoPosition;
    if (ratesAgree()) return position;
    double ratio = rateRatio();
    if (!usableRate(ratio)) return kAudioAccessFailed;
    return truncToInt64(static_cast<double>(position) / ratio);
}

int32 AudioAccessor::readFrames(int32 count, void* buffer) {
    if (!source || !owner || count < 0) return kAudioAccessFailed;
    int64 reached = source->seekFrame(position);
    if (reached != position) return reached == kAudioAccessSeekRefused ? kAudioAccessSeekRefused : kAudioAccessFailed;
    if (!needsConversion()) {
        int32 frames = source->readFrames(count, buffer);
        if (frames > 0) position += frames;
        return frames;
    }
    return convertRead(count, buffer);
}

int32 AudioAccessor::writeFrames(int32 count, const void* buffer, bool final) {
    if (!source || !owner || count < 0) return kAudioAccessFailed;
    if (source->seekFrame(position) < 0) return kAudioAccessFailed;
    if (!needsConversion()) {
        // Nothing to write and nothing held back: the end of writing needs no call.
        if (count == 0) return 0;
        int32 frames = source->writeFrames(count, buffer);
        if (frames > 0) position += frames;
        return frames;
    }
    return convertWrite(count, buffer, final);
}

namespace {

// The largest conversion buffer one call may ask for.
constexpr uint64 kMaxConversionBytes = uint64(1) << 31;

// A scratch buffer lent by the conversion pool (or allocated for the call when there is no pool), given
// back on every path.
class PoolBuffer {
public:
    explicit PoolBuffer(uint64 bytes) {
        if (bytes == 0 || bytes > kMaxConversionBytes) return;
        if (AudioBufferPool* pool = AudioAccessor::getConversionPool())
            pool->acquire(buffer, static_cast<uint32>(bytes));
        else
            buffer.ensureCapacity(static_cast<uint32>(bytes));
        ok = buffer.hasMemory() && buffer.getCapacity() >= bytes;
    }
    PoolBuffer(const PoolBuffer&) = delete;
    PoolBuffer& operator=(const PoolBuffer&) = delete;
    ~PoolBuffer() {
        if (AudioBufferPool* pool = AudioAccessor::getConversionPool(); pool && buffer.hasMemory())
            pool->release(buffer);
    }
    bool valid() const { return ok; }
    uint8* data() const { return buffer.getData(); }

private:
    AudioBuffer buffer;
    bool ok = false;
};

// The buffer argument of a stream in a frame format: the bytes themselves, or for one buffer per channel
// an array of channel pointers into them (planes of frames * bytesPerSample bytes one after the other).
class FrameBuffers {
public:
    FrameBuffers(uint8* data, int32 frameFormat, int32 channels, int32 frameSize, int64 frames) : data(data) {
        if (frameFormat != AudioFormatCode::kBufferPerChannel || channels < 1) return;
        const int64 plane = frames * (frameSize / channels);
        if (channels > kInline) more.resize(static_cast<size_t>(channels));
        void** table = channels > kInline ? more.data() : inline_;
        for (int32 c = 0; c < channels; ++c)
            table[c] = data + c * plane;
        planes = table;
    }
    void* argument() const { return planes ? static_cast<void*>(planes) : static_cast<void*>(data); }
    void** channelTable() const { return planes; }

private:
    static constexpr int32 kInline = 16;
    uint8* data;
    void* inline_[kInline] = {};
    std::vector<void*> more;
    void** planes = nullptr;
};

} // namespace

bool AudioAccessor::ensureConverter() {
    if (!converter) converter = new (std::nothrow) AudioConverter(quality);
    return converter != nullptr;
}

int32 AudioAccessor::convertRead(int32 count, void* buffer) {
    AudioStream* stream = owner;
    const bool sameRate = ratesAgree();
    const double sourceRate = stream->getSampleRate();
    if (!sameRate && (!usableRate(sourceRate) || !usableRate(sampleRate))) return kAudioAccessFailed;
    const int32 sourceFrames =
        sameRate ? count : ALSampleRateConverter::inputFramesFor(count, sourceRate, static_cast<double>(sampleRate));
    if (sourceFrames < 1) return 0;
    const int32 sourceFrameSize = stream->getFrameSize();
    const int32 sourceChannels = stream->getChannelCount();
    if (sourceFrameSize <= 0 || frameSize <= 0 || channels < 1 || sourceChannels < 1 || (count > 0 && !buffer))
        return kAudioAccessFailed;

    PoolBuffer input(static_cast<uint64>(sourceFrameSize) * static_cast<uint64>(sourceFrames));
    if (!input.valid()) return kAudioAccessFailed;
    FrameBuffers inputFrames(input.data(), stream->getFrameFormat(), sourceChannels, sourceFrameSize, sourceFrames);
    const int32 got = source->readFrames(sourceFrames, inputFrames.argument());
    if (got < 0) return got;
    const bool atEnd = !sameRate && source->tellFrame() >= stream->getFrameCount();

    if (!ensureConverter()) return kAudioAccessFailed;
    converter->setSourceFormat(static_cast<IAudioStream*>(stream));
    converter->setDestinationFormat(static_cast<IAudioStreamAccessor*>(this));
    converter->setGain(gain);

    int32 frames = got;
    if (sameRate) {
        // As many frames come out as go in: the caller's buffer holds them.
        if (got > 0 && !converter->convert(buffer, inputFrames.argument(), frames, false)) return kAudioAccessFailed;
    } else {
        // A rate change may deliver more frames than asked (at the end of the source): convert into a
        // buffer of the largest possible output and hand on no more than the caller has room for.
        const int32 most = ALSampleRateConverter::estimateOutputFrames(got, sourceRate, sampleRate, true) + 16;
        PoolBuffer output(static_cast<uint64>(frameSize) * static_cast<uint64>(std::max(most, 1)));
        if (!output.valid()) return kAudioAccessFailed;
        FrameBuffers outputFrames(output.data(), frameFormat, channels, frameSize, most);
        if (!converter->convert(outputFrames.argument(), inputFrames.argument(), frames, atEnd))
            return kAudioAccessFailed;
        if (frames < 0 || frames > most || (frames > count && !atEnd)) return kAudioAccessFailed;
        const int32 delivered = std::min(frames, count);
        const size_t sampleBytes = static_cast<size_t>(frameSize / channels);
        if (frameFormat == AudioFormatCode::kBufferPerChannel) {
            auto** targets = static_cast<void**>(buffer);
            for (int32 c = 0; c < channels; ++c)
                std::memcpy(targets[c], outputFrames.channelTable()[c], sampleBytes * delivered);
        } else if (frameFormat == AudioFormatCode::kChannelAfterChannel) {
            for (int32 c = 0; c < channels; ++c)
                std::memcpy(static_cast<uint8*>(buffer) + c * sampleBytes * delivered,
                            output.data() + c * sampleBytes * static_cast<size_t>(frames), sampleBytes * delivered);
        } else {
            std::memcpy(buffer, output.data(), static_cast<size_t>(frameSize) * delivered);
        }
        frames = delivered;
    }
    if (got > 0) position += got;
    return frames;
}

int32 AudioAccessor::convertWrite(int32 count, const void* buffer, bool final) {
    AudioStream* stream = owner;
    const bool sameRate = ratesAgree();
    const double sourceRate = stream->getSampleRate();
    if (!sameRate && (!usableRate(sourceRate) || !usableRate(sampleRate))) return kAudioAccessFailed;
    const int32 expected =
        sameRate
            ? count
            : ALSampleRateConverter::estimateOutputFrames(count, static_cast<double>(sampleRate), sourceRate, quality);
    if (!buffer && !final) {
        // Silence of the same length needs no conversion; under a rate change its length is unknown.
        if (expected != count) return kAudioAccessSilentWriteRefused;
        int32 written = source->writeFrames(count, nullptr);
        if (written > 0) position += written;
        return written;
    }
    const int32 sourceFrameSize = stream->getFrameSize();
    const int32 sourceChannels = stream->getChannelCount();
    if (sourceFrameSize <= 0 || channels < 1 || sourceChannels < 1 || expected < 0) return kAudioAccessFailed;

    PoolBuffer output(static_cast<uint64>(sourceFrameSize) * static_cast<uint64>(std::max(expected, 1)));
    if (!output.valid()) return kAudioAccessFailed;
    FrameBuffers outputFrames(output.data(), stream->getFrameFormat(), sourceChannels, sourceFrameSize,
                              std::max(expected, 1));
    if (!ensureConverter()) return kAudioAccessFailed;
    converter->setSourceFormat(static_cast<IAudioStreamAccessor*>(this));
    converter->setDestinationFormat(static_cast<IAudioStream*>(stream));
    converter->setGain(gain);

    // Only the end of writing, without frames: the converter delivers what it still holds.
    int32 frames = buffer ? count : 0;
    static const uint8 kNothing[4] = {};
    std::vector<const void*> emptyPlanes;
    const void* input = buffer;
    if (!buffer) {
        if (frameFormat == AudioFormatCode::kBufferPerChannel) {
            emptyPlanes.assign(static_cast<size_t>(channels), kNothing);
            input = emptyPlanes.data();
        } else {
            input = kNothing;
        }
    }
    if (!converter->convert(outputFrames.argument(), input, frames, final)) return kAudioAccessFailed;
    if (frames <= 0) return 0;
    if (frames > std::max(expected, 1)) return kAudioAccessFailed;
    int32 written = source->writeFrames(frames, outputFrames.argument());
    if (written > 0) position += written;
    return written;
}

} // namespace Korvane
