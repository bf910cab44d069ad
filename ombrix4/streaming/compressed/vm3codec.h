// The compressed sample format ("VM3 Audio File", extension "vm3c"): a 420-byte header with a table of
// block runs, then blocks of 128 frames of 16-bit audio, each channel of a block coded losslessly on its
// own (a first-order predictor with a per-block slope and fixed-width residuals, or raw samples when that
// is not smaller). A reader finds any block from the header by arithmetic alone.
//
// All integers in the file are little-endian. Header layout:
//   0 magic ("VM3C", the bytes 'C' '3' 'M' 'V'), 4 header size (420, also the data offset), 8 and 12 the
//   version words (0x10000), 16 bits per sample (16), 18 channel count, 20 frames per block (128),
//   24 sample rate (whole Hz), 28 frame count, 32 data size (file length - 420), 36 the block table: 64 run
//   entries of a 16-bit padded block size and a 16-bit block count, in file order, ended by the first entry
//   of size 0; 292 reserved (zero).
//
// Channel block of N samples: a mode byte H, then
//   raw (H >= 240): the N samples, 16-bit two's complement: 2N + 1 bytes;
//   coded (H < 240): the first sample (H & 3 bytes), the slope ((H >> 2) & 3 bytes), both zero-extended to
//   16 bits, then N - 1 residuals of w = (H >> 4) + 1 bits each, two's complement, packed from the lowest
//   bit of the first byte up and padded to a whole byte. x0 = first sample, xi = x(i-1) + i * slope + ri,
//   all modulo 2^16.
#pragma once

#include "base/core/object/ftypes.h"

namespace Ombrix {

using Korvane::int16;
using Korvane::int32;
using Korvane::int64;
using Korvane::uint16;
using Korvane::uint32;
using Korvane::uint8;

constexpr uint32 kVM3Magic = 0x564D3343; // 'VM3C', most significant byte first
constexpr int32 kVM3HeaderSize = 420;
constexpr uint32 kVM3Version = 0x10000;
constexpr int32 kVM3FramesPerBlock = 128;
constexpr int32 kVM3TableEntries = 64;
// Runs a writer uses at most, so that the terminating zero entry always fits.
constexpr int32 kVM3MaxRuns = kVM3TableEntries - 1;
constexpr int32 kVM3RawMode = 240;
// The largest channel count whose raw blocks (257 bytes per channel) fit the table's 16-bit block size.
constexpr int32 kVM3MaxChannels = 255;
// Byte offsets of the header fields.
constexpr int32 kVM3TableOffset = 36;
constexpr int32 kVM3ReservedOffset = kVM3TableOffset + 4 * kVM3TableEntries;

// One entry of the block table: count consecutive blocks that each occupy blockSize bytes.
struct VM3CRunEntry {
    uint16 blockSize = 0;
    uint16 blockCount = 0;
};

// The header as a record (its byte form: vm3ReadHeader and vm3WriteHeader).
struct VM3CHeader {
    uint32 magic = 0;
    uint32 headerSize = 0;
    uint32 version1 = 0;
    uint32 version2 = 0;
    uint16 bitsPerSample = 0;
    uint16 channelCount = 0;
    uint32 framesPerBlock = 0;
    uint32 sampleRate = 0;
    uint32 frameCount = 0;
    uint32 dataSize = 0;
    VM3CRunEntry table[kVM3TableEntries];
    uint8 reserved[kVM3HeaderSize - kVM3ReservedOffset] = {};
};

// A fresh header: all zero but the magic, the header size and both version words.
void vm3InitHeader(VM3CHeader& header);
// The header from its 420 bytes, and back.
void vm3ReadHeader(const uint8* bytes, VM3CHeader& header);
void vm3WriteHeader(const VM3CHeader& header, uint8* bytes);

// Codes count 16-bit samples (count up to 2^20) into out, which must hold 2 * count + 1 bytes; returns the
// bytes written (count itself when count <= 0).
int32 vm3EncodeChannel(uint8* out, const int16* samples, int32 count);
// Codes the left channel, then the right one behind it; returns the sum of both sizes.
int32 vm3EncodeChannelPair(uint8* out, const int16* left, const int16* right, int32 count);

// The size of the channel block at in (of framesPerBlock samples), from its mode byte alone.
int32 vm3ChannelSize(const uint8* in, int32 framesPerBlock);
// Decodes one channel block of count samples from the available bytes at in; returns the bytes it takes,
// or -1 when it does not fit in them (nothing beyond them is read).
int32 vm3DecodeChannel(const uint8* in, int32 available, int16* samples, int32 count);
// Decodes samples first ... first + count - 1 of a channel block of framesPerBlock samples into floats
// (sample / 32768) at out, out + step, ...; returns the size of the whole channel block, or -1 when it
// does not fit in the available bytes or the range lies outside the block (nothing is written then).
// Only the residuals up to the last sample asked for are unpacked.
int32 vm3DecodeChannelRange(const uint8* in, int32 available, int32 framesPerBlock, float* out, int32 first,
                            int32 count, int32 step);

// Decodes a whole block of framesPerBlock frames (its channel blocks one after the other) into interleaved
// 16-bit frames; false when a channel block does not fit in blockSize bytes.
bool vm3DecodeBlock(const uint8* block, int32 blockSize, int32 channels, int32 framesPerBlock, int16* frames);

} // namespace Ombrix
