// The compressor and decompressor that a compression engine makes.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {

class IBStream;

// Compresses what is written to it into a target stream. Not reference counted: whoever asked the engine
// for it owns it and deletes it. Initialised exactly once. The slot order is shared with engines built
// apart and must not change.
class ICompressor {
public:
    virtual ~ICompressor() = default;
    // Binds the target (no reference is taken) and prepares the compression at the level (0..1).
    virtual bool init(IBStream* target, float level) = 0;
    // Compresses size bytes; true when all of them were taken.
    virtual bool write(const void* data, int32 size) = 0;
    // Ends the compressed data and writes out the rest; true when the data was ended properly.
    virtual bool finish() = 0;
    // Writes out what is held back so that a reader can decompress everything written so far.
    virtual bool flush() { return true; }
};

// Decompresses what it reads from a source stream. Owned like ICompressor.
class IDecompressor {
public:
    virtual ~IDecompressor() = default;
    // Binds the source (no reference is taken) and starts reading it.
    virtual bool init(IBStream* source) = 0;
    // Decompresses up to size bytes into the buffer; answers the number of bytes delivered, 0 at the end of
    // the data and -1 when the data cannot be decompressed.
    virtual int32 read(void* buffer, int32 size) = 0;
    // Releases the decompression state.
    virtual bool end() = 0;
    // True when seek with the same arguments can be served directly.
    virtual bool canSeek(int64 /*position*/, int32 /*mode*/) { return false; }
    // The new uncompressed position, -1 when it cannot seek.
    virtual int64 seek(int64 /*position*/, int32 /*mode*/) { return -1; }
};

} // namespace Korvane
