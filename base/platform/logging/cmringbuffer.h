// A circular byte buffer of fixed capacity.
#pragma once

#include "base/core/object/cmobject.h"
#include "base/platform/logging/iringbuffer.h"

#include <atomic>
#include <vector>

namespace Korvane {

// Bytes are appended at the write position and taken from the read position; one byte of the storage
// always stays free, so a buffer of capacity n holds n + 1 bytes. One thread may write while another
// reads (write and writeRepeated on one side; read, peek and skip on the other) without a lock; every
// other change (writeOverwriting that drops bytes among them) needs both sides quiet. The class
// factory also makes it by IRingBuffer's identifier (an empty buffer of capacity 0).
class CmRingBuffer : public CmObject, public IRingBuffer {
public:
    KR_DECLARE_CMOBJECT(CmRingBuffer, CmObject)

    // Empty; a capacity above 0 runs setSize.
    explicit CmRingBuffer(int32 capacity = 0);
    // Copies the bytes and both positions.
    CmRingBuffer(const CmRingBuffer& other);
    ~CmRingBuffer() override;

    tresult queryInterface(const TUID queryIid, void** obj) override;
    KR_DELEGATE_REFCOUNT(CmObject)

    // Storage for capacity bytes (negative counts as 0); the buffer is empty afterwards. 0.
    int32 setSize(int32 capacity) override;
    int32 getSize() const override;
    // Bytes that can still be written.
    int32 getFree() const override;
    // Bytes waiting to be read.
    int32 getUsed() const override;
    // Copies as many of the length bytes as fit; the count written (0 for null data or a full buffer).
    int32 write(const void* data, int32 length) override;
    // As write when overwrite is false or the data fits. Otherwise the oldest bytes make room: data at
    // least as long as the capacity leaves only its last capacity bytes; shorter data is written after
    // the newest bytes and the buffer is full afterwards. The length (0 for null data).
    int32 writeOverwriting(const void* data, int32 length, bool overwrite);
    // Writes the byte count times, as far as it fits; the count written.
    int32 writeRepeated(uint8 byte, int32 count);
    // Takes up to length bytes in order; the count read (0 for a null destination or an empty buffer).
    int32 read(void* data, int32 length) override;
    // Copies up to count bytes starting offset bytes after the read position, without taking them.
    int32 peek(void* data, int32 offset, int32 count) const;
    // Takes up to count bytes without copying them; the count skipped.
    int32 skip(int32 count);
    // Empties the buffer.
    void reset() override;

private:
    int32 storageSize() const { return static_cast<int32>(storage.size()); }
    // Copies between the storage (from index, wrapping) and a caller's bytes.
    void copyOut(int32 from, uint8* to, int32 count) const;
    void copyIn(int32 to, const uint8* from, int32 count);

    std::vector<uint8> storage;
    std::atomic<int32> writePosition{0};
    std::atomic<int32> readPosition{0};
};

} // namespace Korvane
