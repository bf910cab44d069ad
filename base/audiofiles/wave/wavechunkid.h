// The chunk id of RIFF wave files.
#pragma once

#include "base/audiofiles/chunks/ichunkheader.h"
#include "base/core/object/cmobject.h"

namespace Korvane {

// A 32-bit wave chunk id as an object, for the chunk directory. The id's bytes in little-endian order
// spell the four characters ("RIFF" is 0x46464952). Id and size fields take 4 bytes each; sizes count
// the content only. The class name and class test are those of CmObject.
class WaveChunkID : public CmObject, public IChunkHeader {
public:
    explicit WaveChunkID(uint32 id) noexcept : id(id) {}

    uint32 getId() const { return id; }

    // Same kind: another wave chunk id with the same 32-bit id.
    bool isSameChunk(const IChunkHeader* other) const override;
    uint16 idSize() const override { return 4; }
    // The id as an unsigned 32-bit value in the stream's byte order.
    bool writeId(FStream* stream) const override;
    uint16 sizeFieldSize() const override { return 4; }
    // The low 32 bits of the size as an unsigned 32-bit value in the stream's byte order.
    bool writeSize(FStream* stream, const int64& size) const override;
    bool sizeIncludesHeader(const FChunkInfo*) const override { return false; }

private:
    uint32 id;
};

} // namespace Korvane
