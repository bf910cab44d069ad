// Conversion of blocks of audio frames between any two audio formats.
#include "base/audiofiles/conversion/audioconverter.h"

#include "base/audiofiles/access/audiobufferpool.h"
#include "base/audiofiles/accessor/audioaccessor.h"
#include "base/audiofiles/accessor/iaudiostreamaccessor.h"
#include "base/audiofiles/conversion/alsamplerateconverter.h"
#include "base/audiofiles/streams/iaudiostream.h"
#include "base/optimaudio/conversion/intfloatconverter.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

namespace Korvane {

namespace {

// Sample representations.
enum Kind : int32 { kU8, kS8, kS16, kS24, kS32, kF32, kBadKind };

int32 bytesOf(int32 kind) {
    switch (kind) {
    case kU8:
    case kS8:
        return 1;
    case kS16:
        return 2;
    case kS24:
        return 3;
    default:
        return 4;
    }
}

int32 kindOf(const AudioConverter::Format& f) {
    switch (f.sampleSize) {
    case 8:
        return f.sampleFormat == 0 ? kU8 : (f.sampleFormat == 1 ? kS8 : kBadKind);
    case 16:
        return f.sampleFormat == 2 ? kBadKind : kS16;
    case 24:
        return f.sampleFormat == 2 ? kBadKind : kS24;
    case 32:
        return f.sampleFormat == 2 ? kF32 : kS32;
    default:
        return kBadKind;
    }
}

// The sample converter takes its float sources writable (it can clear them); these calls never ask it to.
inline float* writable(const float* p) {
    return const_cast<float*>(p);
}

int16 narrow16(int32 value) {
    return value >= std::numeric_limits<int16>::min() && value <= std::numeric_limits<int16>::max()
               ? static_cast<int16>(value)
               : 0;
}

inline int32 load24(const uint8* p) {
    uint32 u = static_cast<uint32>(p[0]) | (static_cast<uint32>(p[1]) << 8) | (static_cast<uint32>(p[2]) << 16);
    return static_cast<int32>(u << 8) >> 8;
}
inline void store24(uint8* p, int32 v) {
    p[0] = static_cast<uint8>(v);
    p[1] = static_cast<uint8>(v >> 8);
    p[2] = static_cast<uint8>(v >> 16);
}
template <typename T> inline T loadAs(const uint8* p) {
    T v;
    std::memcpy(&v, p, sizeof(T));
    return v;
}
template <typename T> inline void storeAs(uint8* p, T v) {
    std::memcpy(p, &v, sizeof(T));
}

// Integer sample as a left-justified 32-bit value.
inline int32 loadJustified(int32 kind, const uint8* p) {
    switch (kind) {
    case kU8:
        return static_cast<int32>(static_cast<uint32>(p[0] ^ 0x80u) << 24);
    case kS8:
        return static_cast<int32>(static_cast<uint32>(p[0]) << 24);
    case kS16:
        return static_cast<int32>(static_cast<uint32>(static_cast<uint16>(loadAs<int16>(p))) << 16);
    case kS24:
        return static_cast<int32>(static_cast<uint32>(load24(p)) << 8);
    default:
        return loadAs<int32>(p);
    }
}

// Keeps the most significant bits of a left-justified value.
inline void storeJustified(int32 kind, uint8* p, int32 v) {
    switch (kind) {
    case kU8:
        p[0] = static_cast<uint8>((static_cast<uint32>(v) >> 24) ^ 0x80u);
        break;
    case kS8:
        p[0] = static_cast<uint8>(static_cast<uint32>(v) >> 24);
        break;
    case kS16:
        storeAs<int16>(p, static_cast<int16>(v >> 16));
        break;
    case kS24:
        store24(p, v >> 8);
        break;
    default:
        storeAs<int32>(p, v);
        break;
    }
}

inline int32 clampToInt32(double v) {
    if (!(v > -2147483648.0)) return v != v ? 0 : std::numeric_limits<int32>::min();
    if (v >= 2147483647.0) return std::numeric_limits<int32>::max();
    return static_cast<int32>(v);
}

// Reverses the bytes of count samples of size bytes in place (false for an unknown size).
bool reverseBytes(uint8* data, int64 count, int32 size) {
    switch (size) {
    case 1:
        return true;
    case 2:
        for (int64 i = 0; i < count; ++i, data += 2)
            std::swap(data[0], data[1]);
        return true;
    case 3:
        for (int64 i = 0; i < count; ++i, data += 3)
            std::swap(data[0], data[2]);
        return true;
    case 4:
        for (int64 i = 0; i < count; ++i, data += 4) {
            std::swap(data[0], data[3]);
            std::swap(data[1], data[2]);
        }
        return true;
    default:
        return false;
    }
}

// Where the samples of one side are: one buffer (frame formats 0 and 1) or a buffer per channel.
struct Place {
    uint8* data = nullptr;
    uint8* const* channels = nullptr;
    uint32 frameFormat = 0;
    int32 channelCount = 0;
    int32 frames = 0;
    int32 bytes = 0;

    uint8* sample(int32 channel, int32 frame) const {
        switch (frameFormat) {
        case 0:
            return data + (static_cast<size_t>(frame) * channelCount + channel) * bytes;
        case 1:
            return data + (static_cast<size_t>(channel) * frames + frame) * bytes;
        default:
            return channels[channel] + static_cast<size_t>(frame) * bytes;
        }
    }
};

// Moves samples from one layout to another (or copies when the layouts agree).
void moveLayout(const Place& from, const Place& to) {
    const size_t bytes = static_cast<size_t>(from.bytes);
    if (from.frameFormat == to.frameFormat && from.frameFormat != 2) {
        std::memmove(to.data, from.data, static_cast<size_t>(from.frames) * from.channelCount * bytes);
        return;
    }
    if (from.frameFormat != 0 && to.frameFormat != 0) {
        // Channel blocks to channel blocks: one copy per channel.
        for (int32 c = 0; c < from.channelCount; ++c)
            std::memmove(to.sample(c, 0), from.sample(c, 0), static_cast<size_t>(from.frames) * bytes);
        return;
    }
    // Interleaved on one side: walk each channel with the frame stride of each side.
    const size_t fromStride = from.frameFormat == 0 ? bytes * from.channelCount : bytes;
    const size_t toStride = to.frameFormat == 0 ? bytes * to.channelCount : bytes;
    for (int32 c = 0; c < from.channelCount; ++c) {
        const uint8* in = from.sample(c, 0);
        uint8* out = to.sample(c, 0);
        for (int32 k = 0; k < from.frames; ++k, in += fromStride, out += toStride)
            std::memcpy(out, in, bytes);
    }
}

} // namespace

// The data between two steps: interleaved or channel after channel, little-endian from step 2 on.
struct AudioConverter::Data {
    const uint8* data = nullptr;
    int32 kind = kBadKind;
    int32 channels = 0;
    uint32 frameFormat = 0;
    int32 frames = 0;
};

AudioConverter::AudioConverter(bool q) : quality(q) {}

AudioConverter::AudioConverter(const AudioConverter& other)
    : CmObject(other), source(other.source), destination(other.destination), gain(other.gain), quality(other.quality) {}

AudioConverter::~AudioConverter() {
    if (AudioBufferPool* pool = AudioAccessor::getConversionPool()) {
        for (AudioBuffer* b : {&interleaveBuffer, &rateBuffer, &formatBuffer, &channelBuffer, &gainBuffer,
                               &resampleInputBuffer, &resampleOutputBuffer})
            if (b->hasMemory()) pool->release(*b);
    }
    if (rateConverter) rateConverter->release();
}

CmObject* AudioConverter::clone() const {
    return new (std::nothrow) AudioConverter(*this);
}

namespace {

template <typename Source> AudioConverter::Format formatOf(Source* s) {
    AudioConverter::Format f;
    if (!s) return f;
    f.sampleRate = s->getSampleRate();
    f.frameSize = narrow16(s->getFrameSize());
    f.sampleSize = narrow16(s->getSampleSize());
    f.sampleFormat = static_cast<uint32>(s->getSampleFormat());
    f.byteOrder = narrow16(s->getByteOrder() != 0 ? 1 : 0);
    f.channels = narrow16(s->getChannelCount());
    f.frameFormat = static_cast<uint32>(s->getFrameFormat());
    return f;
}

} // namespace

void AudioConverter::setSourceFormat(IAudioStream* stream) {
    source = formatOf(stream);
}
void AudioConverter::setSourceFormat(IAudioStreamAccessor* accessor) {
    source = formatOf(accessor);
}
void AudioConverter::setDestinationFormat(IAudioStream* stream) {
    destination = formatOf(stream);
}
void AudioConverter::setDestinationFormat(IAudioStreamAccessor* accessor) {
    destination = formatOf(accessor);
}

bool AudioConverter::acquire(AudioBuffer& buffer, uint64 bytes) {
    if (bytes > std::numeric_limits<uint32>::max()) return false;
    if (bytes == 0) bytes = 1;
    if (buffer.getCapacity() >= bytes) return true;
    if (AudioBufferPool* pool = AudioAccessor::getConversionPool()) {
        if (buffer.hasMemory()) pool->release(buffer);
        pool->acquire(buffer, static_cast<uint32>(bytes));
    } else {
        buffer.ensureCapacity(static_cast<uint32>(bytes));
    }
    return buffer.getCapacity() >= bytes;
}

namespace {

// A side's format as the steps see it, or false when it cannot describe audio.
bool usable(const AudioConverter::Format& f) {
    int32 kind = kindOf(f);
    if (kind == kBadKind || f.channels < 1 || f.frameFormat > 2) return false;
    // Buffers are sized by the frame size: a frame size smaller than the samples would be overrun.
    if (f.frameFormat != 2 && f.frameSize < f.channels * bytesOf(kind)) return false;
    return true;
}

// A side with one channel in frame format 2 is its single buffer.
AudioConverter::Format normalized(const AudioConverter::Format& f) {
    AudioConverter::Format n = f;
    if (n.channels == 1 && n.frameFormat == 2) n.frameFormat = 0;
    return n;
}

uint8* singleBuffer(const AudioConverter::Format& original, const void* buffer) {
    if (original.channels == 1 && original.frameFormat == 2) return static_cast<uint8* const*>(buffer)[0];
    return static_cast<uint8*>(const_cast<void*>(buffer));
}

} // namespace

bool AudioConverter::convert(void* destinationBuffer, const void* sourceBuffer, int32& frames, bool endOfStream) {
    if (frames < 0 || !destinationBuffer || !sourceBuffer) return false;
    if (!usable(source) || !usable(destination)) return false;
    // Sample counts of one call stay within 32 bits.
    const int32 widest = source.channels > destination.channels ? source.channels : destination.channels;
    if (static_cast<uint64>(frames) * widest * 4 > std::numeric_limits<uint32>::max()) return false;
    if (source.sampleRate == destination.sampleRate && convertFast(destinationBuffer, sourceBuffer, frames))
        return true;
    return convertGeneral(destinationBuffer, sourceBuffer, frames, endOfStream);
}

bool AudioConverter::convertFast(void* destinationBuffer, const void* sourceBuffer, int32 frames) {
    const Format s = normalized(source);
    const Format d = normalized(destination);
    const int32 sk = kindOf(s);
    const int32 dk = kindOf(d);
    IntFloatConverter& ifc = getIntFloatConverter();
    const bool sameLayout = s.channels == d.channels && s.frameFormat == d.frameFormat;
    const bool sourceBig = s.byteOrder != 0;
    const bool destinationBig = d.byteOrder != 0;
    const uint8* src = singleBuffer(source, sourceBuffer);
    uint8* dst = singleBuffer(destination, destinationBuffer);
    const int32 buffers = s.frameFormat == 2 ? s.channels : 1;
    const int32 count = s.frameFormat == 2 ? frames : frames * s.channels;
    auto srcAt = [&](int32 b) -> const uint8* {
        return s.frameFormat == 2 ? static_cast<const uint8* const*>(sourceBuffer)[b] : src;
    };
    auto dstAt = [&](int32 b) -> uint8* {
        return d.frameFormat == 2 ? static_cast<uint8* const*>(destinationBuffer)[b] : dst;
    };

    // Into little-endian float with the same channels and layout.
    if (dk == kF32 && !destinationBig && sameLayout) {
        for (int32 b = 0; b < buffers; ++b) {
            const uint8* in = srcAt(b);
            float* out = reinterpret_cast<float*>(dstAt(b));
            switch (sk) {
            case kS8:
                ifc.int8ToFloat(in, out, count, gain);
                break;
            case kU8:
                ifc.uint8ToFloat(in, out, count, gain);
                break;
            case kS16:
                sourceBig ? ifc.int16BEToFloat(in, out, count, gain) : ifc.int16LEToFloat(in, out, count, gain);
                break;
            case kS24:
                sourceBig ? ifc.int24BEToFloat(in, out, count, gain) : ifc.int24LEToFloat(in, out, count, gain);
                break;
            case kS32:
                sourceBig ? ifc.int32BEToFloat(in, out, count, gain, 0) : ifc.int32LEToFloat(in, out, count, gain, 0);
                break;
            default:
                sourceBig ? ifc.floatBEToFloat(in, out, count, gain) : ifc.floatLEToFloat(in, out, count, gain);
                break;
            }
        }
        return true;
    }
    // Interleaved stereo into two float channels.
    if (dk == kF32 && !destinationBig && s.channels == 2 && d.channels == 2 && s.frameFormat == 0 &&
        d.frameFormat != 0 && sk != kS32) {
        float* left = reinterpret_cast<float*>(dstAt(0));
        float* right = d.frameFormat == 2 ? reinterpret_cast<float*>(dstAt(1)) : left + frames;
        switch (sk) {
        case kS8:
            ifc.int8StereoToFloat(src, left, right, frames, gain, gain);
            break;
        case kU8:
            ifc.uint8StereoToFloat(src, left, right, frames, gain, gain);
            break;
        case kS16:
            sourceBig ? ifc.int16BEStereoToFloat(src, left, right, frames, gain, gain)
                      : ifc.int16LEStereoToFloat(src, left, right, frames, gain, gain);
            break;
        case kS24:
            sourceBig ? ifc.int24BEStereoToFloat(src, left, right, frames, gain, gain)
                      : ifc.int24LEStereoToFloat(src, left, right, frames, gain, gain);
            break;
        default:
            sourceBig ? ifc.floatBEStereoToFloat(src, left, right, frames, gain, gain)
                      : ifc.floatLEStereoToFloat(src, left, right, frames, gain, gain);
            break;
        }
        return true;
    }
    // From little-endian float with the same channels and layout.
    if (sk == kF32 && !sourceBig && sameLayout && !(dk == kS32 && destinationBig)) {
        for (int32 b = 0; b < buffers; ++b) {
            const float* in = reinterpret_cast<const float*>(srcAt(b));
            uint8* out = dstAt(b);
            switch (dk) {
            case kS8:
                ifc.floatToInt8(writable(in), out, count, gain, 0.0f, -1.0f, false);
                break;
            case kU8:
                ifc.floatToUint8(writable(in), out, count, gain, 0.0f, -1.0f, false);
                break;
            case kS16:
                destinationBig ? ifc.floatToInt16BE(writable(in), out, count, gain, 0.0f, -1.0f, false)
                               : ifc.floatToInt16LE(writable(in), out, count, gain, 0.0f, -1.0f, false);
                break;
            case kS24:
                destinationBig ? ifc.floatToInt24BE(writable(in), out, count, gain, 0.0f, -1.0f, false)
                               : ifc.floatToInt24LE(writable(in), out, count, gain, 0.0f, -1.0f, false);
                break;
            case kS32:
                ifc.floatToInt32LE(writable(in), out, count, gain, 0.0f, -1.0f, false, 0);
                break;
            default:
                ifc.floatToFloatBE(writable(in), out, count, gain, 0.0f, -1.0f, false);
                break; // big-endian float
            }
        }
        return true;
    }
    // Stereo float channel after channel into interleaved frames.
    if (sk == kF32 && !sourceBig && s.channels == 2 && d.channels == 2 && s.frameFormat == 1 && d.frameFormat == 0 &&
        dk != kS32) {
        const float* left = reinterpret_cast<const float*>(src);
        const float* right = left + frames;
        switch (dk) {
        case kS8:
            ifc.floatStereoToInt8(writable(left), writable(right), dst, frames, gain, gain, 0.0f, 0.0f, nullptr,
                                  nullptr, false);
            break;
        case kU8:
            ifc.floatStereoToUint8(writable(left), writable(right), dst, frames, gain, gain, 0.0f, 0.0f, nullptr,
                                   nullptr, false);
            break;
        case kS16:
            destinationBig ? ifc.floatStereoToInt16BE(writable(left), writable(right), dst, frames, gain, gain, 0.0f,
                                                      0.0f, nullptr, nullptr, false)
                           : ifc.floatStereoToInt16LE(writable(left), writable(right), dst, frames, gain, gain, 0.0f,
                                                      0.0f, nullptr, nullptr, false);
            break;
        case kS24:
            destinationBig ? ifc.floatStereoToInt24BE(writable(left), writable(right), dst, frames, gain, gain, 0.0f,
                                                      0.0f, nullptr, nullptr, false)
                           : ifc.floatStereoToInt24LE(writable(left), writable(right), dst, frames, gain, gain, 0.0f,
                                                      0.0f, nullptr, nullptr, false);
            break;
        default:
            destinationBig ? ifc.floatStereoToFloatBE(writable(left), writable(right), dst, frames, gain, gain, 0.0f,
                                                      0.0f, nullptr, nullptr, false)
                           : ifc.floatStereoToFloatLE(writable(left), writable(right), dst, frames, gain, gain, 0.0f,
                                                      0.0f, nullptr, nullptr, false);
            break;
        }
        return true;
    }
    return false;
}

namespace {

// The format step: count samples from one kind into another (false for an unknown pair).
bool convertSamples(const uint8* in, int32 fromKind, uint8* out, int32 toKind, int64 count) {
    IntFloatConverter& ifc = getIntFloatConverter();
    const int32 inBytes = bytesOf(fromKind);
    const int32 outBytes = bytesOf(toKind);
    const int32 n = static_cast<int32>(count);
    if (fromKind == kF32) {
        const float* f = reinterpret_cast<const float*>(in);
        switch (toKind) {
        case kS8:
            ifc.floatToInt8(writable(f), out, n, 1.0f, 0.0f, -1.0f, false);
            return true;
        case kU8:
            ifc.floatToUint8(writable(f), out, n, 1.0f, 0.0f, -1.0f, false);
            return true;
        case kS16:
            ifc.floatToInt16LE(writable(f), out, n, 1.0f, 0.0f, -1.0f, false);
            return true;
        case kS24:
            ifc.floatToInt24LE(writable(f), out, n, 1.0f, 0.0f, -1.0f, false);
            return true;
        case kS32:
            ifc.floatToInt32LE(writable(f), out, n, 1.0f, 0.0f, -1.0f, false, 0);
            return true;
        default:
            return false;
        }
    }
    if (toKind == kF32) {
        float* f = reinterpret_cast<float*>(out);
        switch (fromKind) {
        case kS8:
            ifc.int8ToFloat(in, f, n, 1.0f);
            return true;
        case kU8:
            ifc.uint8ToFloat(in, f, n, 1.0f);
            return true;
        case kS16:
            ifc.int16LEToFloat(in, f, n, 1.0f);
            return true;
        case kS24:
            ifc.int24LEToFloat(in, f, n, 1.0f);
            return true;
        case kS32:
            ifc.int32LEToFloat(in, f, n, 1.0f, 0);
            return true;
        default:
            return false;
        }
    }
    // Integer to integer keeps the most significant bits; nothing widens into 32-bit integers.
    if (toKind == kS32 || fromKind == toKind) return false;
    for (int64 i = 0; i < count; ++i)
        storeJustified(toKind, out + i * outBytes, loadJustified(fromKind, in + i * inBytes));
    return true;
}

// The channel step on interleaved frames.
bool convertChannels(const uint8* in, uint8* out, int32 kind, int32 from, int32 to, int32 frames) {
    const int32 bytes = bytesOf(kind);
    const bool multiple = to < from ? from % to == 0 : to % from == 0;
    if (kind == kS24 && !multiple) return false;
    for (int32 k = 0; k < frames; ++k) {
        const uint8* fi = in + static_cast<size_t>(k) * from * bytes;
        uint8* fo = out + static_cast<size_t>(k) * to * bytes;
        if (to < from && multiple) {
            const int32 group = from / to;
            for (int32 j = 0; j < to; ++j) {
                const uint8* g = fi + static_cast<size_t>(j) * group * bytes;
                uint8* o = fo + static_cast<size_t>(j) * bytes;
                switch (kind) {
                case kU8: {
                    int32 sum = 0;
                    for (int32 i = 0; i < group; ++i)
                        sum += g[i];
                    o[0] = static_cast<uint8>(sum / group);
                    break;
                }
                case kS8: {
                    int32 sum = 0;
                    for (int32 i = 0; i < group; ++i)
                        sum += static_cast<int8>(g[i]);
                    o[0] = static_cast<uint8>(static_cast<int8>(sum / group));
                    break;
                }
                case kS16: {
                    int64 sum = 0;
                    for (int32 i = 0; i < group; ++i)
                        sum += loadAs<int16>(g + 2 * i);
                    storeAs<int16>(o, static_cast<int16>(sum / group));
                    break;
                }
                case kS24: {
                    float sum = 0.0f;
                    for (int32 i = 0; i < group; ++i)
                        sum += static_cast<float>(load24(g + 3 * i)) * (1.0f / 8388608.0f);
                    float mean = sum / static_cast<float>(group);
                    getIntFloatConverter().floatToInt24LE(&mean, o, 1, 1.0f, 0.0f, -1.0f, false);
                    break;
                }
                case kS32: {
                    double sum = 0.0;
                    for (int32 i = 0; i < group; ++i)
                        sum += loadAs<int32>(g + 4 * i);
                    storeAs<int32>(o, clampToInt32(sum / group));
                    break;
                }
                default: {
                    double sum = 0.0;
                    for (int32 i = 0; i < group; ++i)
                        sum += loadAs<float>(g + 4 * i);
                    storeAs<float>(o, static_cast<float>(sum / group));
                    break;
                }
                }
            }
        } else if (to < from) {
            std::memcpy(fo, fi, static_cast<size_t>(to) * bytes);
        } else if (multiple) {
            const int32 times = to / from;
            for (int32 c = 0; c < from; ++c)
                for (int32 t = 0; t < times; ++t)
                    std::memcpy(fo + (static_cast<size_t>(c) * times + t) * bytes, fi + static_cast<size_t>(c) * bytes,
                                bytes);
        } else {
            std::memcpy(fo, fi, static_cast<size_t>(from) * bytes);
            for (int32 c = from; c < to; ++c)
                std::memcpy(fo + static_cast<size_t>(c) * bytes, fi + static_cast<size_t>(from - 1) * bytes, bytes);
        }
    }
    return true;
}

// The gain step; results beyond the sample range are clipped.
void applyGain(const uint8* in, uint8* out, int32 kind, int64 count, float g) {
    switch (kind) {
    case kS8:
        for (int64 i = 0; i < count; ++i) {
            int32 v = clampToInt32(static_cast<float>(static_cast<int8>(in[i])) * g);
            out[i] = static_cast<uint8>(static_cast<int8>(v > 127 ? 127 : (v < -128 ? -128 : v)));
        }
        break;
    case kU8:
        // Scaled around the midpoint 128, so silence stays silence.
        for (int64 i = 0; i < count; ++i) {
            int32 v = 128 + clampToInt32(static_cast<float>(static_cast<int32>(in[i]) - 128) * g);
            out[i] = static_cast<uint8>(v > 255 ? 255 : (v < 0 ? 0 : v));
        }
        break;
    case kS16:
        for (int64 i = 0; i < count; ++i) {
            int32 v = clampToInt32(static_cast<float>(loadAs<int16>(in + 2 * i)) * g);
            storeAs<int16>(out + 2 * i, static_cast<int16>(v > 32767 ? 32767 : (v < -32768 ? -32768 : v)));
        }
        break;
    case kS24: {
        // The sample sits in the upper three bytes of a word whose low byte carries the previous result's.
        uint32 carried = 0;
        for (int64 i = 0; i < count; ++i) {
            int32 word = static_cast<int32>((static_cast<uint32>(load24(in + 3 * i)) << 8) | carried);
            int32 scaled = clampToInt32(static_cast<float>(word) * g);
            store24(out + 3 * i, scaled >> 8);
            carried = static_cast<uint32>(scaled) & 0xFFu;
        }
        break;
    }
    case kS32:
        for (int64 i = 0; i < count; ++i)
            storeAs<int32>(out + 4 * i, clampToInt32(static_cast<double>(loadAs<int32>(in + 4 * i)) * g));
        break;
    default:
        for (int64 i = 0; i < count; ++i)
            storeAs<float>(out + 4 * i, loadAs<float>(in + 4 * i) * g);
        break;
    }
}

} // namespace

bool AudioConverter::rateStep(Data& data, int32 kind, uint8* direct, bool endOfStream) {
    const int32 channels = data.channels;
    const int32 n = data.frames;
    if (kind == kBadKind) return false;
    // The 8-bit path interpolates linearly and handles one or two channels only.
    if ((kind == kU8 || kind == kS8) && channels > 2) return false;
    if (!rateConverter) {
        rateConverter = new (std::nothrow) ALSampleRateConverter(1, 44100.0, 48000.0, quality ? 1 : 0);
        if (!rateConverter) return false;
    }
    ALSampleRateConverter& rc = *rateConverter;
    if (rc.getChannelCount() != channels) rc.setChannelCount(channels);
    const double inRate = source.sampleRate;
    const double outRate = destination.sampleRate;
    if (rc.getInputRate() != inRate || rc.getOutputRate() != outRate) rc.setRates(inRate, outRate);
    if (rc.getRatio() == 0.0) return false; // rates it cannot convert between

    const bool sinc = rc.isSincMode() || (kind == kS16 && channels >= 3);
    // What the caller provides for (and so the most this call may answer).
    const int32 promised = ALSampleRateConverter::estimateOutputFrames(n, inRate, outRate, sinc);
    // What the rate converter may write: its sinc estimate covers both modes, the end-of-stream frames
    // included.
    const int64 room = static_cast<int64>(ALSampleRateConverter::estimateOutputFrames(n, inRate, outRate, true)) + 16;
    if (room <= 0 || promised < 0) return false;
    const uint64 samplesIn = static_cast<uint64>(n) * channels;
    const uint64 samplesOut = static_cast<uint64>(room) * channels;
    const int32 bytes = bytesOf(kind);
    IntFloatConverter& ifc = getIntFloatConverter();

    int32 produced = 0;
    const uint8* in = data.data;
    switch (kind) {
    case kU8:
    case kS8: {
        if (!acquire(resampleOutputBuffer, samplesOut)) return false;
        if (kind == kS8) {
            if (!acquire(resampleInputBuffer, samplesIn)) return false;
            uint8* u = resampleInputBuffer.getData();
            for (uint64 i = 0; i < samplesIn; ++i)
                u[i] = static_cast<uint8>(in[i] ^ 0x80u);
            in = u;
        }
        produced = rc.processUInt8(in, resampleOutputBuffer.getData(), n, channels);
        if (kind == kS8) {
            uint8* u = resampleOutputBuffer.getData();
            for (int64 i = 0; i < static_cast<int64>(produced) * channels; ++i)
                u[i] ^= 0x80u;
        }
        break;
    }
    case kS16: {
        if (!acquire(resampleOutputBuffer, samplesOut * 2)) return false;
        if (reinterpret_cast<uintptr_t>(in) % alignof(int16) != 0) {
            if (!acquire(resampleInputBuffer, samplesIn * 2)) return false;
            std::memcpy(resampleInputBuffer.getData(), in, samplesIn * 2);
            in = resampleInputBuffer.getData();
        }
        produced = rc.processInt16(reinterpret_cast<const int16*>(in),
                                   reinterpret_cast<int16*>(resampleOutputBuffer.getData()), n, channels, endOfStream);
        break;
    }
    default: {
        if (!acquire(resampleOutputBuffer, samplesOut * 4)) return false;
        if (kind != kF32 || reinterpret_cast<uintptr_t>(in) % alignof(float) != 0) {
            if (!acquire(resampleInputBuffer, samplesIn * 4)) return false;
            float* f = reinterpret_cast<float*>(resampleInputBuffer.getData());
            if (kind == kS24)
                ifc.int24LEToFloat(in, f, static_cast<int32>(samplesIn), 1.0f);
            else if (kind == kS32)
                ifc.int32LEToFloat(in, f, static_cast<int32>(samplesIn), 1.0f, 0);
            else
                std::memcpy(f, in, samplesIn * 4);
            in = resampleInputBuffer.getData();
        }
        produced = rc.process(reinterpret_cast<const float*>(in),
                              reinterpret_cast<float*>(resampleOutputBuffer.getData()), n, channels, endOfStream);
        break;
    }
    }
    if (produced < 0) return false;
    // Never more than the caller was told to provide for.
    if (produced > promised) produced = promised;
    uint8* target = direct;
    if (!target) {
        if (!acquire(rateBuffer, static_cast<uint64>(produced) * channels * bytes)) return false;
        target = rateBuffer.getData();
    }
    const uint8* out = resampleOutputBuffer.getData();
    const int32 count = produced * channels;
    if (kind == kS24)
        ifc.floatToInt24LE(writable(reinterpret_cast<const float*>(out)), target, count, 1.0f, 0.0f, -1.0f, false);
    else if (kind == kS32)
        ifc.floatToInt32LE(writable(reinterpret_cast<const float*>(out)), target, count, 1.0f, 0.0f, -1.0f, false, 0);
    else
        std::memcpy(target, out, static_cast<size_t>(count) * bytes);
    data.data = target;
    data.frames = produced;
    return true;
}

bool AudioConverter::convertGeneral(void* destinationBuffer, const void* sourceBuffer, int32& frames,
                                    bool endOfStream) {
    const Format s = normalized(source);
    const Format d = normalized(destination);
    const int32 sk = kindOf(s);
    const int32 dk = kindOf(d);
    bool rate = s.sampleRate != d.sampleRate;
    const bool channels = s.channels != d.channels;
    const bool format = sk != dk;
    const bool gained = gain != 1.0f;
    const int32 sourceBytes = bytesOf(sk);

    Data cur;
    cur.kind = sk;
    cur.channels = s.channels;
    cur.frameFormat = s.frameFormat;
    cur.frames = frames;
    const uint8* sourceData = singleBuffer(source, sourceBuffer);
    cur.data = sourceData;
    bool writtenBig = s.byteOrder != 0;
    bool wroteDestination = false;

    Place sourcePlace;
    sourcePlace.data = const_cast<uint8*>(sourceData);
    sourcePlace.channels = s.frameFormat == 2 ? static_cast<uint8* const*>(const_cast<void*>(sourceBuffer)) : nullptr;
    sourcePlace.frameFormat = s.frameFormat;
    sourcePlace.channelCount = s.channels;
    sourcePlace.frames = frames;
    sourcePlace.bytes = sourceBytes;

    if (rate || channels || format || gained) {
        const bool interleave = s.frameFormat != 0 && (rate || channels || s.frameFormat == 2);
        if (interleave || writtenBig) {
            // Into a work buffer: interleaved where needed and little-endian. The caller's source is never
            // written.
            const uint64 bytes = static_cast<uint64>(frames) * s.channels * sourceBytes;
            if (!acquire(interleaveBuffer, bytes)) return false;
            Place to;
            to.data = interleaveBuffer.getData();
            to.frameFormat = interleave ? 0 : s.frameFormat;
            to.channelCount = s.channels;
            to.frames = frames;
            to.bytes = sourceBytes;
            moveLayout(sourcePlace, to);
            if (writtenBig && !reverseBytes(to.data, static_cast<int64>(frames) * s.channels, sourceBytes))
                return false;
            cur.data = to.data;
            cur.frameFormat = to.frameFormat;
        }
        writtenBig = false;

        // The last step writes straight into the destination when the layouts agree there.
        uint8* const destinationData = singleBuffer(destination, destinationBuffer);
        const bool early = rate && (s.sampleRate > d.sampleRate || (dk == kS24 && sk != kS24));
        const bool late = rate && !early;
        auto direct = [&](bool last) -> uint8* {
            return last && d.frameFormat != 2 && d.frameFormat == cur.frameFormat ? destinationData : nullptr;
        };
        if (early) {
            uint8* out = direct(!format && !channels && !gained);
            if (!rateStep(cur, sk, out, endOfStream)) return false;
            wroteDestination = out != nullptr;
        }
        if (format) {
            const uint64 count = static_cast<uint64>(cur.frames) * cur.channels;
            uint8* out = direct(!channels && !gained && !late);
            if (!out) {
                if (!acquire(formatBuffer, count * bytesOf(dk))) return false;
                out = formatBuffer.getData();
            }
            if (!convertSamples(cur.data, sk, out, dk, static_cast<int64>(count))) return false;
            wroteDestination = out == destinationData;
            cur.data = out;
            cur.kind = dk;
        }
        if (channels) {
            uint8* out = direct(!gained && !late);
            if (!out) {
                if (!acquire(channelBuffer, static_cast<uint64>(cur.frames) * d.channels * bytesOf(dk))) return false;
                out = channelBuffer.getData();
            }
            if (!convertChannels(cur.data, out, dk, cur.channels, d.channels, cur.frames)) return false;
            wroteDestination = out == destinationData;
            cur.data = out;
            cur.channels = d.channels;
        }
        if (gained) {
            const uint64 count = static_cast<uint64>(cur.frames) * cur.channels;
            uint8* out = direct(!late);
            if (!out) {
                if (!acquire(gainBuffer, count * bytesOf(dk))) return false;
                out = gainBuffer.getData();
            }
            applyGain(cur.data, out, dk, static_cast<int64>(count), gain);
            wroteDestination = out == destinationData;
            cur.data = out;
        }
        if (late) {
            uint8* out = direct(true);
            if (!rateStep(cur, dk, out, endOfStream)) return false;
            wroteDestination = out != nullptr;
        }
        sourcePlace.data = const_cast<uint8*>(cur.data);
        sourcePlace.channels = nullptr;
        sourcePlace.frameFormat = cur.frameFormat;
        sourcePlace.channelCount = cur.channels;
        sourcePlace.frames = cur.frames;
        sourcePlace.bytes = bytesOf(cur.kind);
    }
    if (sourcePlace.channelCount != d.channels || sourcePlace.bytes != bytesOf(dk)) return false;

    // Layout (or plain copy) into the destination.
    Place to;
    to.data = singleBuffer(destination, destinationBuffer);
    to.channels = d.frameFormat == 2 ? static_cast<uint8* const*>(destinationBuffer) : nullptr;
    to.frameFormat = d.frameFormat;
    to.channelCount = d.channels;
    to.frames = sourcePlace.frames;
    to.bytes = sourcePlace.bytes;
    if (!wroteDestination) moveLayout(sourcePlace, to);

    // Byte order of the destination.
    if ((d.byteOrder != 0) != writtenBig) {
        if (d.frameFormat == 2) {
            for (int32 c = 0; c < d.channels; ++c)
                if (!reverseBytes(to.channels[c], to.frames, to.bytes)) return false;
        } else if (!reverseBytes(to.data, static_cast<int64>(to.frames) * d.channels, to.bytes)) {
            return false;
        }
    }
    frames = sourcePlace.frames;
    return true;
}

} // namespace Korvane
