// Streams that keep their bytes in memory: the growable memory stream and the stream over a Buffer.
#pragma once

#include "base/core/streams/fstream.h"
#include "base/core/streams/imemorystream.h"
#include "base/core/streams/isizeablestream.h"

namespace Korvane {

class Buffer;

// A growable byte block with a read and write position. It either owns its block (allocates, grows and
// frees it with the C allocator) or borrows a caller's block (never grows or frees it). The standard
// container for binary chunks: binary attribute values, the plug-in state, binary object state.
//
// The position may lie beyond the end after a seek; a write there grows the stream and the bytes
// between the old end and the written ones read as zero. Growth goes in 4096-byte steps. A size change
// that is refused (a borrowed block that would have to grow, an impossible size) or that finds no
// memory sets a sticky failure flag: from then on writes answer 0 and isValid is false.
class FMemoryStream : public FStream, public IMemoryStream, public ISizeableStream {
public:
    KR_DECLARE_CMOBJECT(FMemoryStream, FStream)

    // Owned blocks grow in multiples of this.
    static constexpr int64 kGrowthStep = 4096;
    // Larger sizes are refused without trying to allocate: no memory stream of this program comes near
    // it, so such a request comes from a corrupt count or a wild seek.
    static constexpr int64 kMaxSize = int64(1) << 40;

    // Empty and owning.
    FMemoryStream() noexcept;
    // Over a caller's block of size bytes: readable at once, writable within size bytes, never grown
    // or freed by the stream.
    FMemoryStream(void* buffer, int64 size) noexcept;
    // A stream of its own, owning a copy of the other's whole content; its position is at the end.
    FMemoryStream(const FMemoryStream& other) noexcept;
    // Frees an owned block, empties the stream, takes the other's byte order and a copy of its content.
    FMemoryStream& operator=(const FMemoryStream& other) noexcept;
    // Takes the other's block, capacity, ownership, size, position and byte order; the other is left
    // empty and owning.
    FMemoryStream& operator=(FMemoryStream&& other) noexcept;
    ~FMemoryStream() override;

    // FUnknown: IMemoryStream, ISizeableStream, IBStream; anything else as FObject.
    tresult queryInterface(const TUID iid, void** obj) override;
    KR_DELEGATE_REFCOUNT(FStream)

    using FStream::read;
    using FStream::seek;
    using FStream::tell;
    using FStream::write;

    // Bytes of content: the end of the stream.
    int64 getSize() const { return size; }
    // The content; may be null.
    uint8* getData() const { return buffer; }
    // Bytes allocated behind the data.
    int64 getCapacity() const { return capacity; }
    // True when the stream allocated its block (and may grow and free it).
    bool ownsData() const { return ownsBuffer; }

    // ISizeableStream. setSize runs the size change: sizes of 0 or less empty the stream; a larger size
    // grows the capacity to a multiple of 4096; a smaller one keeps the block. 0x80004005 when the
    // failure flag is set afterwards.
    tresult getSize(int64* result) override;
    tresult setSize(int64 newSize) override;

    // Answers the block and forgets it (the caller frees it with free()): no block, owning, failure flag
    // cleared, position 0; the size keeps its value.
    uint8* detachBuffer();
    // Shrinks an owned block to exactly the size; false for a borrowed block.
    bool compact();
    // Cuts the content at the position, then compacts.
    bool truncate();
    // Position and size 0; the block and its capacity stay.
    void clear();
    // As restoreAttributes, from the binary entry of the given name.
    bool restoreBinaryAttribute(FAttributes& attributes, const char8* key);

    // A 32-bit byte count, then the bytes.
    bool read(FObjectArchive& archive) override;
    bool write(FObjectArchive& archive) override;
    // The content as the binary entry "Data".
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    void reset() override;
    bool isValid() override;
    // Sizes the stream to position + count first. From another memory stream: one direct copy, true only
    // when count bytes were there. From any other stream: as FStream.
    bool copyFrom(FStream* source, uint32 count) override;
    // One raw write of the whole content, from its first byte; leaves the position at 0.
    bool copyTo(FStream* target) override;

    int64 readRaw(void* dest, int64 count) override;
    int64 writeRaw(const void* source, int64 count) override;
    // Modes 0 and 1 accept positions past the end and below zero (reads and writes there do nothing);
    // mode 2 stops at the end; other modes leave the position. Answers the position (-1 when the sum
    // overflows; the position is then unchanged).
    int64 seek(int64 offset, int32 mode) override;
    int64 tell() override;

private:
    // The size change; false when it failed (the failure flag is then set). With zeroNewBytes the bytes
    // between the old end of the content and the new size are cleared.
    bool resize(int64 newSize, bool zeroNewBytes);
    // Frees an owned block and forgets it; owning afterwards.
    void releaseBuffer();
    // The end of the bytes actually held: the size, bounded by the block (0 without one).
    int64 contentEnd() const;

    uint8* buffer = nullptr;
    int64 capacity = 0;
    int64 size = 0;
    bool ownsBuffer = true;
    bool allocationFailed = false;
    int64 position = 0;
};

// A stream over a caller's Buffer: its memory size is the end of the readable data, its fill size the
// position. The buffer must outlive the stream; the stream neither references nor frees it.
class FBufferStream : public FStream {
public:
    KR_DECLARE_CLASS(FBufferStream, FStream)

    explicit FBufferStream(Buffer* buffer) noexcept;
    // A new stream over the same buffer.
    FBufferStream(const FBufferStream& other) noexcept;
    ~FBufferStream() override;

    using FStream::read;
    using FStream::seek;
    using FStream::tell;
    using FStream::write;

    Buffer* getBuffer() const { return buffer; }

    CmObject* clone() const override;
    void reset() override;

    // A read that finds nothing left sets the fill size back to 0, so the next read starts at the
    // first byte.
    int64 readRaw(void* dest, int64 count) override;
    // Appends at the fill size; the memory grows in whole growth steps.
    int64 writeRaw(const void* source, int64 count) override;
    // Mode 0 and 1 grow the memory to the new position and set the fill size there; mode 2 sets it to
    // memory size - offset. Positions outside 0 .. 2^32-1 are refused. Answers the fill size.
    int64 seek(int64 offset, int32 mode) override;
    int64 tell() override;

private:
    Buffer* buffer;
};

} // namespace Korvane
