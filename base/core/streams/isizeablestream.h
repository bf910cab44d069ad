// The size interface of streams whose length can be asked and changed (file, memory, compression streams).
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

// The slot order is shared with modules built apart and must not change.
class ISizeableStream : public FUnknown {
public:
    static constexpr FUID iid{0x04F9549E, 0xE02F4E6E, 0x87E86A87, 0x47F4E17F};

    // Stores the stream's size in bytes; 0 on success.
    virtual tresult getSize(int64* size) = 0;
    // Changes the stream's size; 0 on success.
    virtual tresult setSize(int64 newSize) = 0;

protected:
    ~ISizeableStream() = default;
};

} // namespace Korvane
