// A stream that compresses into, or decompresses out of, another stream through a compression engine.
#pragma once

#include "base/core/streams/fstream.h"
#include "base/core/streams/isizeablestream.h"
#include "base/io/compression/fcompressionengine.h"

namespace Korvane {

class CmBuffer;
class FMemoryStream;
class UProgressHook;

// What is written to this stream goes compressed into the underlying stream; what is read from it comes
// decompressed out of the underlying stream. A stream is opened once, in one direction. The compressed data
// has no framing of its own: exactly one stream of the engine's format, nothing before or after it. It is
// complete in the target only after this stream has been destroyed.
class FCompressionStream : public FStream, public ISizeableStream {
public:
    KR_DECLARE_ABSTRACT_CMOBJECT(FCompressionStream, FStream)

    // Uses the engine (a reference is taken), or with a null engine the default engine. Takes a reference
    // on the stream.
    FCompressionStream(IBStream* stream, FCompressionEngine* engine);
    // Asks the component registry for a new object of the class; the stream has no engine when that is no
    // compression engine. Takes a reference on the stream.
    FCompressionStream(IBStream* stream, const FUID& engineClassId);
    FCompressionStream(const FCompressionStream&) = delete;
    FCompressionStream& operator=(const FCompressionStream&) = delete;
    // Releases the engine, finishes (writing the rest of the compressed data) or ends the compressor or
    // decompressor, then releases the underlying stream.
    ~FCompressionStream() override;

    // FUnknown: ISizeableStream and IBStream; anything else as FObject.
    tresult queryInterface(const TUID iid, void** obj) override;
    KR_DELEGATE_REFCOUNT(FStream)
    using FStream::read;
    using FStream::seek;
    using FStream::tell;
    using FStream::write;

    // Prepares compression at the level (0..1; every caller uses 0.5). False without an engine, when the
    // engine makes no compressor, when the compressor cannot start or when the stream was opened before.
    bool openCompression(float level);
    // Prepares decompression; callers that do not know the uncompressed size pass -1. The size is stored
    // even when this fails. False without an engine or decompressor, for an empty or unreadable source and
    // when the stream was opened before.
    bool openDecompression(int64 expectedSize);

    // Decompressed bytes; adds them to the position. 0 without a decompressor and at the end of the data;
    // -1 when the data is damaged or cut off (what came before is delivered first).
    int64 readRaw(void* buffer, int64 size) override;
    // Compresses the bytes; size on success (the position grows by it), 0 on failure or without a
    // compressor.
    int64 writeRaw(const void* buffer, int64 size) override;
    // Serves decompressing streams: forward seeks read and discard bytes, a seek back to before the
    // position goes back to the start (answering 0) and does not move on. Mode 2 does not move.
    int64 seek(int64 offset, int32 mode) override;
    // The number of uncompressed bytes read or written so far.
    int64 tell() override;
    // Goes back to the start of the data (decompressing streams start reading it again).
    void reset() override;
    // Writes out what the compressor holds back.
    void flush() override;
    // Refused: the underlying stream, engine and coder state cannot be shared. Null.
    CmObject* clone() const override;

    // ISizeableStream: the expected size, when decompressing (else E_FAIL and the value is untouched).
    tresult getSize(int64* size) override;
    tresult setSize(int64 newSize) override;

    int64 getExpectedSize() const { return expectedSize; }
    // True once a read found the compressed data damaged or cut off (reads then answer -1).
    bool hasFailed() const { return failed; }
    FCompressionEngine* getEngine() const { return engine; }

    // The first engine of the category "Compression Engine" whose flags are exactly 1, with one reference
    // for the caller; null when there is none.
    static FCompressionEngine* getDefaultEngine();
    // Compressed bytes / source bytes for (about) the first 8,192 bytes of the source; 1.0 when nothing
    // could be compressed. Leaves the source where the reads stopped.
    static float estimateRatio(IBStream* source, FCompressionEngine* engine, float level);
    // Compresses the rest of the source into the target as one stream. Engine and progress hook may be null;
    // the hook is given the bytes read so far (divided by its scale) and can cancel.
    static bool compressStream(IBStream* source, IBStream* target, FCompressionEngine* engine, float level,
                               UProgressHook* progress = nullptr);
    // Decompresses the source into the target, reading bufferSize bytes at a time (65,536 when below 1).
    // Engine and progress hook may be null; the hook is given the bytes written so far.
    static bool decompressStream(IBStream* source, IBStream* target, FCompressionEngine* engine,
                                 UProgressHook* progress = nullptr, int32 bufferSize = 0);
    // Any stream but a compression stream comes back unchanged (with a reference added). A compression
    // stream is read, up to its expected size, into a new memory stream that is answered at its start
    // (empty when the expected size is not above 0). One reference for the caller; null for null and for
    // damaged data.
    static IBStream* makeSeekable(IBStream* stream);

private:
    // Reads and discards up to count bytes; stops early when a read delivers nothing.
    void skip(int64 count);

    IBStream* stream = nullptr;
    FCompressionEngine* engine = nullptr;
    ICompressor* compressor = nullptr;
    IDecompressor* decompressor = nullptr;
    bool failed = false;
    int64 expectedSize = -1;
    int64 position = 0;
};

// A seekable view of a stream, for readers that must seek (made on the stack). A compression stream with
// an expected size above 0 is read, up to that size, into memory and served from there; any other stream
// is served as it is.
class SeekableStreamCopy {
public:
    // No reference is taken on the stream.
    explicit SeekableStreamCopy(FStream* stream);
    SeekableStreamCopy(const SeekableStreamCopy&) = delete;
    SeekableStreamCopy& operator=(const SeekableStreamCopy&) = delete;
    // Releases the memory stream, then the buffer.
    ~SeekableStreamCopy();

    // The memory stream when there is one, else the given stream.
    FStream* get() const;

private:
    FStream* stream;
    FMemoryStream* memoryStream = nullptr;
    CmBuffer* buffer = nullptr;
};

} // namespace Korvane
