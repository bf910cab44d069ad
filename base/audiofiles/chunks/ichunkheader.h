// The chunk-format interface through which the chunk directory writes chunk headers.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {

class FStream;
class FChunkInfo;

// A chunk kind of one chunked file format: it knows the format's id and size fields. Implemented by the
// file handlers' chunk-id objects, which the chunk directory refers to without owning them. The slot
// order is shared with code built apart and must not change.
class IChunkHeader {
public:
    // True when the other header names the same chunk kind.
    virtual bool isSameChunk(const IChunkHeader* other) const = 0;
    // Bytes of the id field in the file.
    virtual uint16 idSize() const = 0;
    // Writes the id field at the stream's position; false when it was not written whole.
    virtual bool writeId(FStream* stream) const = 0;
    // Bytes of the size field in the file.
    virtual uint16 sizeFieldSize() const = 0;
    // Writes the size field from a chunk's size at the stream's position; false when it was not written
    // whole.
    virtual bool writeSize(FStream* stream, const int64& size) const = 0;
    // Whether the chunk's size field counts the chunk header too.
    virtual bool sizeIncludesHeader(const FChunkInfo* chunk) const = 0;

protected:
    ~IChunkHeader() = default;
};

} // namespace Korvane
