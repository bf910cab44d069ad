#include "ombrix4/streaming/compressed/vm3codec.h"

#include <cstring>

namespace Ombrix {

namespace {

using Korvane::uint64;

// --- Little-endian fields ---

uint16 readU16(const uint8* p) {
    return static_cast<uint16>(p[0] | (p[1] << 8));
}

uint32 readU32(const uint8* p) {
    return static_cast<uint32>(p[0]) | (static_cast<uint32>(p[1]) << 8) | (static_cast<uint32>(p[2]) << 16) |
           (static_cast<uint32>(p[3]) << 24);
}

void writeU16(uint8* p, uint16 value) {
    p[0] = static_cast<uint8>(value);
    p[1] = static_cast<uint8>(value >> 8);
}

void writeU32(uint8* p, uint32 value) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8>(value >> (8 * i));
}

uint64 load64(const uint8* p) {
    uint64 value;
    std::memcpy(&value, p, sizeof value);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    value = __builtin_bswap64(value);
#endif
    return value;
}

// --- Residuals ---

// The smallest two's-complement width that holds the value: 1 for 0 and -1, 2 for -2 and 1, ...
int32 widthOf(int32 value) {
    const uint32 magnitude = static_cast<uint32>(value < 0 ? ~value : value);
    return magnitude == 0 ? 1 : 33 - __builtin_clz(magnitude);
}

// The coded payload size of count - 1 residuals of width bits.
int64 residualBytes(int32 count, int32 width) {
    return (static_cast<int64>(count - 1) * width + 7) / 8;
}

// The 16-bit slope of a run of samples: sum (i d_i) / sum (i^2), truncated toward zero.
int16 slopeOf(const int16* samples, int32 count) {
    if (count < 2) return 0;
    int64 weighted = 0;
    int64 squares = 0;
    for (int32 i = 1; i < count; ++i) {
        const int16 difference = static_cast<int16>(static_cast<uint16>(samples[i] - samples[i - 1]));
        weighted += static_cast<int64>(i) * difference;
        squares += static_cast<int64>(i) * i;
    }
    return static_cast<int16>(static_cast<uint16>(weighted / squares));
}

// Reads w-bit fields from a byte run, lowest bit first, never past its end.
class BitReader {
public:
    BitReader(const uint8* begin, const uint8* end) : p(begin), end(end) {}

    // The next w-bit field (1 <= w <= 16), sign-extended.
    int32 next(int32 w) {
        if (bits < w) refill(w);
        const uint32 field = static_cast<uint32>(accumulator) & ((1u << w) - 1);
        accumulator >>= w;
        bits -= w;
        const uint32 sign = 1u << (w - 1);
        return static_cast<int32>(field ^ sign) - static_cast<int32>(sign);
    }

private:
    void refill(int32 w) {
        if (end - p >= 8) {
            // The bits loaded past the whole bytes taken are the next bytes' own, at their own places: the
            // next refill adds them again unchanged.
            accumulator |= load64(p) << bits;
            const int32 taken = (63 - bits) >> 3;
            p += taken;
            bits += taken * 8;
            return;
        }
        while (bits < w && p < end) {
            accumulator |= static_cast<uint64>(*p++) << bits;
            bits += 8;
        }
    }

    const uint8* p;
    const uint8* end;
    uint64 accumulator = 0;
    int32 bits = 0;
};

// What a coded channel block's header says; size 0 when its bytes are not all there.
struct CodedChannel {
    bool raw = false;
    int32 width = 0;
    uint16 first = 0;
    uint16 slope = 0;
    const uint8* residuals = nullptr;
    int32 size = 0;
};

CodedChannel parseChannel(const uint8* in, int32 available, int32 count) {
    CodedChannel channel;
    if (available < 1 || count < 1) return channel;
    const uint8 mode = in[0];
    if (mode >= kVM3RawMode) {
        const int64 size = 1 + 2 * static_cast<int64>(count);
        if (size > available) return channel;
        channel.raw = true;
        channel.size = static_cast<int32>(size);
        return channel;
    }
    const int32 firstBytes = mode & 3;
    const int32 slopeBytes = (mode >> 2) & 3;
    channel.width = (mode >> 4) + 1;
    const int64 size = 1 + firstBytes + slopeBytes + residualBytes(count, channel.width);
    if (size > available) return channel;
    // Fields of up to three bytes, zero-extended, of which the low 16 bits count.
    auto field = [](const uint8* p, int32 bytes) {
        uint32 value = 0;
        for (int32 i = 0; i < bytes; ++i)
            value |= static_cast<uint32>(p[i]) << (8 * i);
        return static_cast<uint16>(value);
    };
    channel.first = field(in + 1, firstBytes);
    channel.slope = field(in + 1 + firstBytes, slopeBytes);
    channel.residuals = in + 1 + firstBytes + slopeBytes;
    channel.size = static_cast<int32>(size);
    return channel;
}

} // namespace

// --- Header ---

void vm3InitHeader(VM3CHeader& header) {
    header = VM3CHeader();
    header.magic = kVM3Magic;
    header.headerSize = kVM3HeaderSize;
    header.version1 = kVM3Version;
    header.version2 = kVM3Version;
}

void vm3ReadHeader(const uint8* bytes, VM3CHeader& header) {
    header.magic = readU32(bytes);
    header.headerSize = readU32(bytes + 4);
    header.version1 = readU32(bytes + 8);
    header.version2 = readU32(bytes + 12);
    header.bitsPerSample = readU16(bytes + 16);
    header.channelCount = readU16(bytes + 18);
    header.framesPerBlock = readU32(bytes + 20);
    header.sampleRate = readU32(bytes + 24);
    header.frameCount = readU32(bytes + 28);
    header.dataSize = readU32(bytes + 32);
    for (int32 i = 0; i < kVM3TableEntries; ++i) {
        header.table[i].blockSize = readU16(bytes + kVM3TableOffset + 4 * i);
        header.table[i].blockCount = readU16(bytes + kVM3TableOffset + 4 * i + 2);
    }
    std::memcpy(header.reserved, bytes + kVM3ReservedOffset, sizeof header.reserved);
}

void vm3WriteHeader(const VM3CHeader& header, uint8* bytes) {
    writeU32(bytes, header.magic);
    writeU32(bytes + 4, header.headerSize);
    writeU32(bytes + 8, header.version1);
    writeU32(bytes + 12, header.version2);
    writeU16(bytes + 16, header.bitsPerSample);
    writeU16(bytes + 18, header.channelCount);
    writeU32(bytes + 20, header.framesPerBlock);
    writeU32(bytes + 24, header.sampleRate);
    writeU32(bytes + 28, header.frameCount);
    writeU32(bytes + 32, header.dataSize);
    for (int32 i = 0; i < kVM3TableEntries; ++i) {
        writeU16(bytes + kVM3TableOffset + 4 * i, header.table[i].blockSize);
        writeU16(bytes + kVM3TableOffset + 4 * i + 2, header.table[i].blockCount);
    }
    std::memcpy(bytes + kVM3ReservedOffset, header.reserved, sizeof header.reserved);
}

// --- Channel codec ---

int32 vm3EncodeChannel(uint8* out, const int16* samples, int32 count) {
    if (count <= 0) return count;
    const uint16 slope = static_cast<uint16>(slopeOf(samples, count));
    // The residuals' width: the widest of all (none for a single sample).
    int32 width = 0;
    uint16 product = 0;
    for (int32 i = 1; i < count; ++i) {
        product = static_cast<uint16>(product + slope);
        const int16 residual = static_cast<int16>(static_cast<uint16>(samples[i] - samples[i - 1] - product));
        const int32 w = widthOf(residual);
        if (w > width) width = w;
    }
    const int64 estimate = residualBytes(count, width) + 5;
    if (2 * static_cast<int64>(count) < estimate) {
        out[0] = kVM3RawMode;
        for (int32 i = 0; i < count; ++i)
            writeU16(out + 1 + 2 * i, static_cast<uint16>(samples[i]));
        return 2 * count + 1;
    }
    out[0] = static_cast<uint8>(((width - 1) << 4) | 0x0A);
    writeU16(out + 1, static_cast<uint16>(samples[0]));
    writeU16(out + 3, slope);
    uint8* p = out + 5;
    uint64 accumulator = 0;
    int32 bits = 0;
    const uint64 mask = (uint64(1) << width) - 1;
    product = 0;
    for (int32 i = 1; i < count; ++i) {
        product = static_cast<uint16>(product + slope);
        const uint16 residual = static_cast<uint16>(samples[i] - samples[i - 1] - product);
        accumulator |= (residual & mask) << bits;
        bits += width;
        while (bits >= 8) {
            *p++ = static_cast<uint8>(accumulator);
            accumulator >>= 8;
            bits -= 8;
        }
    }
    if (bits > 0) *p++ = static_cast<uint8>(accumulator);
    return static_cast<int32>(estimate);
}

int32 vm3EncodeChannelPair(uint8* out, const int16* left, const int16* right, int32 count) {
    const int32 leftSize = vm3EncodeChannel(out, left, count);
    if (leftSize <= 0) return leftSize;
    return leftSize + vm3EncodeChannel(out + leftSize, right, count);
}

int32 vm3ChannelSize(const uint8* in, int32 framesPerBlock) {
    const uint8 mode = in[0];
    if (mode >= kVM3RawMode) return 2 * framesPerBlock + 1;
    const int32 width = (mode >> 4) + 1;
    return (mode & 3) + ((mode >> 2) & 3) + static_cast<int32>(residualBytes(framesPerBlock, width)) + 1;
}

int32 vm3DecodeChannel(const uint8* in, int32 available, int16* samples, int32 count) {
    const CodedChannel channel = parseChannel(in, available, count);
    if (channel.size == 0) return -1;
    if (channel.raw) {
        for (int32 i = 0; i < count; ++i)
            samples[i] = static_cast<int16>(readU16(in + 1 + 2 * i));
        return channel.size;
    }
    BitReader residuals(channel.residuals, in + channel.size);
    uint16 value = channel.first;
    uint16 product = 0;
    samples[0] = static_cast<int16>(value);
    for (int32 i = 1; i < count; ++i) {
        product = static_cast<uint16>(product + channel.slope);
        value = static_cast<uint16>(value + product + static_cast<uint16>(residuals.next(channel.width)));
        samples[i] = static_cast<int16>(value);
    }
    return channel.size;
}

int32 vm3DecodeChannelRange(const uint8* in, int32 available, int32 framesPerBlock, float* out, int32 first,
                            int32 count, int32 step) {
    if (first < 0 || count < 0 || first > framesPerBlock - count) return -1;
    const CodedChannel channel = parseChannel(in, available, framesPerBlock);
    if (channel.size == 0) return -1;
    constexpr float kScale = 1.0f / 32768.0f;
    if (channel.raw) {
        for (int32 i = 0; i < count; ++i)
            out[static_cast<int64>(i) * step] = static_cast<int16>(readU16(in + 1 + 2 * (first + i))) * kScale;
        return channel.size;
    }
    BitReader residuals(channel.residuals, in + channel.size);
    uint16 value = channel.first;
    uint16 product = 0;
    const int32 last = first + count; // one past the last sample asked for
    if (first == 0 && count > 0) out[0] = static_cast<int16>(value) * kScale;
    for (int32 i = 1; i < last; ++i) {
        product = static_cast<uint16>(product + channel.slope);
        value = static_cast<uint16>(value + product + static_cast<uint16>(residuals.next(channel.width)));
        if (i >= first) out[static_cast<int64>(i - first) * step] = static_cast<int16>(value) * kScale;
    }
    return channel.size;
}

bool vm3DecodeBlock(const uint8* block, int32 blockSize, int32 channels, int32 framesPerBlock, int16* frames) {
    if (channels < 1 || framesPerBlock < 1) return false;
    int16 samples[kVM3FramesPerBlock];
    int16* buffer = framesPerBlock <= kVM3FramesPerBlock ? samples : nullptr;
    if (!buffer) return false;
    int32 offset = 0;
    for (int32 c = 0; c < channels; ++c) {
        // One channel needs no gathering.
        int16* target = channels == 1 ? frames : buffer;
        const int32 size = vm3DecodeChannel(block + offset, blockSize - offset, target, framesPerBlock);
        if (size < 0) return false;
        offset += size;
        if (channels > 1)
            for (int32 i = 0; i < framesPerBlock; ++i)
                frames[static_cast<int64>(i) * channels + c] = buffer[i];
    }
    return true;
}

} // namespace Ombrix
