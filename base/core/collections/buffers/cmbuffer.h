// The growable byte buffer as an object of the object model.
#pragma once

#include "base/core/object/cmobject.h"
#include "base/core/streamer/buffer.h"

namespace Korvane {

class FStreamer;

// A Buffer that is also a CmObject, so that it can be stored in containers, compared, cloned and
// stored through an object archive. References to it are passed as its CmObject part.
//
// Stored form: memory size (unsigned 32-bit), fill size (32-bit), then the whole memory (memory-size
// bytes, including the part beyond the fill size), integers in the stream's byte order.
class CmBuffer : public Buffer, public CmObject {
    KR_DECLARE_CMOBJECT(CmBuffer, CmObject)

    // No memory, sizes 0.
    CmBuffer() = default;
    // size bytes, fill size 0 (memory size 0 when the allocation fails).
    explicit CmBuffer(uint32 size) : Buffer(size) {}
    // size bytes set to the byte, fill size 0.
    CmBuffer(uint32 size, uint8 fillByte) : Buffer(size, fillByte) {}
    // A copy of the bytes; memory size and fill size = size.
    CmBuffer(const void* bytes, uint32 size) : Buffer(bytes, size) {}
    // The other buffer's memory, sizes and growth step.
    CmBuffer(const CmBuffer& other) : Buffer(other), CmObject(other) {}
    CmBuffer& operator=(const CmBuffer& other) {
        Buffer::operator=(other);
        return *this;
    }
    ~CmBuffer() override;

    // Another CmBuffer with the same memory size and the same bytes over the whole memory (the fill size
    // is not compared).
    bool equals(const CmObject* other) const override;
    // The stored form. Reading replaces the buffer only when the whole record was read and is sound (the
    // fill size within the memory size); otherwise the buffer is left as it was and the answer is false.
    bool read(FObjectArchive& archive) override;
    bool write(FObjectArchive& archive) override;
};

// The stored form of a CmBuffer written and read for a plain Buffer directly on a streamer. The reader
// allocates only as the bytes arrive and changes the buffer only on success.
bool writeBuffer(const Buffer& buffer, FStreamer& streamer);
bool readBuffer(Buffer& buffer, FStreamer& streamer);

} // namespace Korvane
