// The aligned byte buffer of audio blocks and conversions.
#pragma once

#include "base/core/object/cmobject.h"

namespace Korvane {

// A block of zero-filled, 16-byte aligned memory with the count of bytes in it holding valid data.
// The memory is owned and freed by the destructor. A failed allocation leaves the capacity 0.
class AudioBuffer : public CmObject {
public:
    KR_DECLARE_CMOBJECT(AudioBuffer, CmObject)

    static constexpr uint32 kAlignment = 16;

    // Allocates size bytes when size is above 0.
    explicit AudioBuffer(uint32 size = 0);
    // A buffer of its own with the other's capacity and a copy of its valid bytes.
    AudioBuffer(const AudioBuffer& other);
    AudioBuffer& operator=(const AudioBuffer&) = delete;
    ~AudioBuffer() override;

    // Nothing when the capacity reaches size already; else the memory is replaced by size new bytes
    // (capacity 0 when that fails) and used becomes 0.
    void ensureCapacity(uint32 size);
    // Frees its own memory, takes the other's memory and capacity; the other is left empty; both used 0.
    void takeMemory(AudioBuffer& other);
    // Frees the memory; capacity and used become 0.
    void freeMemory();

    uint8* getData() const { return data; }
    uint32 getCapacity() const { return capacity; }
    uint32 getUsed() const { return used; }
    // Clamped to the capacity.
    void setUsed(uint32 count) { used = count <= capacity ? count : capacity; }
    bool hasMemory() const { return data != nullptr; }

private:
    uint8* data = nullptr;
    uint32 capacity = 0;
    uint32 used = 0;
};

} // namespace Korvane
