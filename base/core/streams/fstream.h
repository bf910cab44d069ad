// The stream base: every byte stream of the system is an FStream.
#pragma once

#include "base/core/object/cmobject.h"
#include "base/core/streamer/fstreamer.h"
#include "base/core/streams/ffiletype.h"
#include "base/core/streams/ibstream.h"

namespace Korvane {

class Buffer;

// A reference-counted byte stream. Concrete streams supply the four raw operations of the streamer part
// (readRaw, writeRaw, seek, tell), clone and reset; typed reads and writes come with the streamer part
// and follow its byte order. IBStream is answered through four adapters over the raw operations.
//
// Raw failures are counts of 0 or less and negative positions; nothing throws.
//
// A concrete stream that overrides the raw seek or tell, or CmObject's read or write, hides the
// IBStream operations of the same name in its own scope; it brings them back with
//     using FStream::read; using FStream::write; using FStream::seek; using FStream::tell;
class FStream : public CmObject, public FStreamer, public virtual IBStream {
public:
    KR_DECLARE_ABSTRACT_CMOBJECT(FStream, CmObject)

    // Size of the stack buffers of stream-to-stream copies and comparisons.
    static constexpr int32 kCopyChunkSize = 1024;

    // Byte order 0 (little-endian), empty file type.
    FStream() noexcept;
    // Takes the other stream's byte order and file type; the copy is a stream of its own with one
    // reference.
    FStream(const FStream& other) noexcept;
    FStream& operator=(const FStream&) = delete;
    ~FStream() override;

    // FUnknown: the IBStream identifier answers the stream interface; anything else as FObject.
    tresult queryInterface(const TUID iid, void** obj) override;
    KR_DELEGATE_REFCOUNT(CmObject)

    using CmObject::read;
    using CmObject::write;

    // Raw operations of the streamer part, supplied by every concrete stream.
    int64 readRaw(void* buffer, int64 size) override = 0;
    int64 writeRaw(const void* buffer, int64 size) override = 0;
    int64 seek(int64 offset, int32 mode) override = 0;
    int64 tell() override = 0;

    // IBStream adapters over the raw operations. Failure (1) leaves the caller's count untouched.
    tresult read(void* buffer, int32 numBytes, int32* numBytesRead) override;
    tresult write(const void* buffer, int32 numBytes, int32* numBytesWritten) override;
    // Modes other than 0, 1 and 2 count as 0; the position is stored even when negative.
    tresult seek(int64 offset, int32 mode, int64* newPosition) override;
    // 0x80070057 for a null pointer.
    tresult tell(int64* position) override;

    CmObject* clone() const override = 0;

    // Goes back to the first byte.
    virtual void reset() = 0;
    // Writes out what is held back. Nothing to do here.
    virtual void flush();
    // False once the stream fell into an unusable state.
    virtual bool isValid();
    // Copies count bytes from the source into this stream in 1024-byte chunks; ends early when the source
    // delivers nothing. True (false only for a null source); the writes are not checked.
    virtual bool copyFrom(FStream* source, uint32 count);
    // Copies this stream's whole content, from its first byte, into the target; false at the first
    // chunk the target does not take whole (or for a null target).
    virtual bool copyTo(FStream* target);

    // The type of the content, read and changed in place by callers; empty unless set.
    FFileType& getFileType() { return fileType; }
    const FFileType& getFileType() const { return fileType; }
    // Copies the type into the stream's own.
    void setFileType(const FFileType& type) { fileType.assign(type); }

    // Copies count bytes from this stream into the target in 1024-byte chunks; true (false for null).
    bool copyCountTo(FStream* target, uint32 count);
    // Rewinds the source and copies all of it into this stream; false when a chunk was not taken whole.
    bool copyAllFrom(FStream* source);
    // Rewinds both streams and compares their contents byte for byte.
    bool hasSameContent(FStream* other);
    // Writes the text's 16-bit units in machine order with one raw write, with the 2-byte zero
    // terminator when asked. Answers the raw write's result (0 for a null text).
    int64 writeText16(const char16* text, bool withTerminator);
    // Reads one line of 8-bit text into the buffer, zero-terminated (the fill size excludes the zero).
    // A run of CR and LF bytes ends the line and is consumed. trimMode 0 keeps every byte; 1 drops
    // leading and trailing spaces and tabs; other modes give an empty text. False only when not even
    // one byte could be read (the buffer is then untouched).
    bool readLine(Buffer& buffer, uint8 trimMode);

private:
    FFileType fileType;
};

} // namespace Korvane
