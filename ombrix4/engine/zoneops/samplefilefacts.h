// The facts the engine caches about a sample file (time stamp, size, format, where its audio data lies)
// and the small set of operations that fill, copy, compare, byte-swap and clear them. A zone keeps them
// with its state so that a sample opens without parsing its file while the file is unchanged.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {
class AudioFile;
class FUnknown;
} // namespace Korvane

namespace Ombrix {

class ICompressedSampleStreamInfoCreator;

using Korvane::int32;
using Korvane::int64;
using Korvane::uint32;
using Korvane::uint64;
using Korvane::uint8;

// The first 64 bytes are the stored block (field by field, in this order); the decoder block of a
// compressed sample follows as an owned byte block of extraSize bytes.
struct SampleFileFacts {
    // Flag bits.
    static constexpr uint32 kBigEndian = 1;
    static constexpr uint32 kCompressedKindShift = 2;
    static constexpr uint32 kCompressedKindMask = 7u << kCompressedKindShift;
    static constexpr int32 kStoredSize = 64;

    uint32 modificationTime = 0; // local-time seconds of the last modification
    uint32 creationTime = 0;     // the same for the creation
    uint64 fileSize = 0;
    uint32 sampleFormat = 0; // 0 unsigned integer, 1 signed integer, 2 floating point
    uint32 flags = 0;        // bit 0 big-endian samples, bits 2 to 4 the compressed-format kind
    uint32 channelCount = 0;
    uint32 bytesPerSample = 0;
    float sampleRate = 0.0f;
    int32 extraSize = 0;     // bytes of the decoder block (only with a compressed kind)
    int64 frameCount = 0;    // frames of audio
    int64 dataOffset = 0;    // byte position of frame 0 in the file that holds it; -1 when unknown
    int64 archiveOffset = 0; // position of the sample file inside its content archive; 0 for a plain file
    uint8* extra = nullptr;  // owned decoder block, or null

    SampleFileFacts() = default;
    // A copy holds its own decoder block.
    SampleFileFacts(const SampleFileFacts& other);
    SampleFileFacts& operator=(const SampleFileFacts& other);
    ~SampleFileFacts();

    uint32 compressedKind() const { return (flags & kCompressedKindMask) >> kCompressedKindShift; }
    // The decoder block's size as stored: extraSize with a compressed kind and a positive size, else 0.
    int32 storedExtraSize() const { return compressedKind() != 0 && extraSize > 0 ? extraSize : 0; }
};

// Zeroes the 64 bytes and forgets the decoder block (without freeing it).
void initFacts(SampleFileFacts& facts);
// Frees the decoder block and zeroes the 64 bytes.
void clearFacts(SampleFileFacts& facts);
// Frees the decoder block.
void destroyFacts(SampleFileFacts& facts);
// Copies the 64 bytes; a compressed source's decoder block is copied too, an uncompressed source leaves
// the destination's own block (and its size) in place. Returns the destination.
SampleFileFacts& copyFacts(SampleFileFacts& destination, const SampleFileFacts& source);
// Replaces the decoder block by a copy of length bytes (none for length 0 or below). False (nothing
// changed) when memory is short.
bool setFactsExtra(SampleFileFacts& facts, const void* data, int32 length);
// Reverses the byte order of every field of the 64 bytes (not of the decoder block).
void swapFactsByteOrder(SampleFileFacts& facts);
// True when the time stamps and file sizes are equal: the facts still describe the file.
bool isSameFile(const SampleFileFacts& a, const SampleFileFacts& b);
// True when the file size is above 0 and the data offset is 0 or more.
bool areFactsValid(const SampleFileFacts& facts);
// Flag bit 0 set for 1, cleared otherwise.
void setByteOrderFlag(SampleFileFacts& facts, int32 value);
// Flag bits 2 to 4 = kind & 7.
void setCompressedKind(SampleFileFacts& facts, int32 kind);

// The compressed-format information an object of the file system family (a compressed format's file handler)
// offers, with one reference for the caller; null for a null object or one that does not offer it.
ICompressedSampleStreamInfoCreator* compressedInfoOf(Korvane::FUnknown* object);
// Fills the facts from an opened audio file: size and times from the native file system (the times are left
// as they were when the system cannot give them), the format from the file's attributes, and for a
// compressed format the kind and its decoder block. The data offset is -1: no file system object of this
// system reports one for an audio file. False (facts cleared) without a file.
bool fillFactsFromAudioFile(SampleFileFacts& facts, Korvane::AudioFile* file);

// The stored 64 bytes, little-endian as in memory on this machine, and back. The decoder block is not
// touched.
void storeFactsBlock(const SampleFileFacts& facts, uint8 block[SampleFileFacts::kStoredSize]);
void loadFactsBlock(SampleFileFacts& facts, const uint8 block[SampleFileFacts::kStoredSize]);

// The name the streaming code gives the same record.
using SampleFileInfo = SampleFileFacts;

} // namespace Ombrix
