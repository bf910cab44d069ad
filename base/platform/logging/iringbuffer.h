// The interface of a circular byte buffer (CmRingBuffer makes the object behind it).
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

// The slot order is shared with code built apart and must not change.
class IRingBuffer : public FUnknown {
public:
    static constexpr FUID iid{0xEE4CA84A, 0xA1E24609, 0x80F9A499, 0x1415CC26};

    // Storage for capacity bytes; the buffer is empty afterwards. 0.
    virtual int32 setSize(int32 capacity) = 0;
    virtual int32 getSize() const = 0;
    // Bytes that can still be written.
    virtual int32 getFree() const = 0;
    // Bytes waiting to be read.
    virtual int32 getUsed() const = 0;
    // Copies as many of the length bytes as fit; the count written.
    virtual int32 write(const void* data, int32 length) = 0;
    // Takes up to length bytes in order; the count read.
    virtual int32 read(void* data, int32 length) = 0;
    // Empties the buffer.
    virtual void reset() = 0;

protected:
    ~IRingBuffer() = default;
};

} // namespace Korvane
