// The byte-stream interface through which streams cross component boundaries.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

// A byte stream with a position. Results: 0 success, 1 failure, 0x80070057 invalid argument.
// The slot order is shared with modules built apart and must not change.
//
// Stream classes that reach this interface along several paths (a stream class that also implements a
// further interface derived from it) hold one part only: derive from it virtually.
class IBStream : public FUnknown {
public:
    static constexpr FUID iid{0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B};

    // Reads up to numBytes bytes; the count read is stored when numBytesRead is not null.
    virtual tresult read(void* buffer, int32 numBytes, int32* numBytesRead = nullptr) = 0;
    // Writes numBytes bytes; the count written is stored when numBytesWritten is not null.
    virtual tresult write(const void* buffer, int32 numBytes, int32* numBytesWritten = nullptr) = 0;
    // Moves the position (mode 0 from the start, 1 from the current position, 2 from the end); the new
    // position is stored when newPosition is not null.
    virtual tresult seek(int64 offset, int32 mode, int64* newPosition = nullptr) = 0;
    // Stores the current position.
    virtual tresult tell(int64* position) = 0;

protected:
    ~IBStream() = default;
};

} // namespace Korvane
