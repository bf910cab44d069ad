// The zlib engine: zlib-format streams (RFC 1950) with a 15-bit window and memory level 8.
#pragma once

#include "base/io/compression/fcompressionengine.h"

#include <zlib.h>

#include <memory>

namespace Korvane {
namespace ZLib {

// The one engine of the system. Registered with the component registry under "Compression Engine" as
// "Zlib Compressor"; general purpose (flags 1).
class ZLibEngine : public FCompressionEngine {
public:
    KR_DECLARE_CMOBJECT(ZLibEngine, FCompressionEngine)

    // The name the engine is registered under.
    static constexpr const char8* kComponentName = "Zlib Compressor";
    // How many instances the registry allows: any number.
    static constexpr int32 kCardinality = 0x7fffffff;

    ZLibEngine() noexcept = default;
    ZLibEngine(const ZLibEngine& other) noexcept : FCompressionEngine(other) {}
    ~ZLibEngine() override;

    ICompressor* createCompressor() override;
    IDecompressor* createDecompressor() override;
    void getId(FUID& id) override;

    // The engine's class identifier, for code that asks the registry for this engine by identifier (and
    // what archives store to name the engine they were compressed with).
    static const FUID& getClassId() noexcept;
    // Registers the engine with the component registry. Once registered, further calls do nothing; a call
    // that finds no registry leaves the registration to a later call. True when the engine is registered.
    static bool registerEngine();
};

// Size of the compressor's output buffer and of the decompressor's input buffer.
inline constexpr int32 kZLibBufferSize = 65536;

// Deflates into the target through a 65,536-byte output buffer.
class ZLibCompressor : public ICompressor {
public:
    ZLibCompressor();
    ~ZLibCompressor() override;
    ZLibCompressor(const ZLibCompressor&) = delete;
    ZLibCompressor& operator=(const ZLibCompressor&) = delete;

    // The zlib level for a level of 0..1: -1 (the library's default) for a negative level or not a number,
    // else level x 9 truncated and held within 0..9.
    static int zlibLevel(float level) noexcept;

    // Fails for a null target, a missing buffer or a refused level; then nothing is written at all.
    bool init(IBStream* target, float level) override;
    // False when zlib fails or the target does not take a full buffer.
    bool write(const void* data, int32 size) override;
    // Ends the zlib stream, writes the rest and frees the zlib state; true only when the stream end was
    // reached and the target took every byte.
    bool finish() override;
    // A sync flush (ends with the empty stored block 00 00 FF FF); everything it produces is written out.
    bool flush() override;

private:
    // Writes the bytes in the output buffer to the target and empties the buffer; false when the target
    // did not take them all.
    bool writeOutput();

    z_stream zstream;
    std::unique_ptr<uint8[]> buffer;
    IBStream* target = nullptr;
    bool active = false; // deflateInit succeeded and deflateEnd has not run
};

// Inflates from the source through a 65,536-byte input buffer. It knows the end of the data by the zlib
// stream end or by the end of its source; it cannot seek.
class ZLibDecompressor : public IDecompressor {
public:
    ZLibDecompressor();
    ~ZLibDecompressor() override;
    ZLibDecompressor(const ZLibDecompressor&) = delete;
    ZLibDecompressor& operator=(const ZLibDecompressor&) = delete;

    // Reads the first block of the source; false when it delivers nothing (zlib is then not started).
    bool init(IBStream* source) override;
    // Bytes delivered; 0 once the data has ended; -1 when the data is damaged or the source ends before it
    // does (bytes decoded before the damage are delivered first).
    int32 read(void* buffer, int32 size) override;
    bool end() override;

private:
    // Reads the next block of the source into the input buffer; false when nothing came.
    bool refill();

    z_stream zstream;
    std::unique_ptr<uint8[]> buffer;
    IBStream* source = nullptr;
    bool active = false; // inflateInit succeeded and inflateEnd has not run
    bool ended = false;  // the end of the compressed data was reached
};

} // namespace ZLib
} // namespace Korvane
