// The reader's view of an audio file: chooses the file and tells whether it can be read.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

// The slot order is shared with modules built apart and must not change.
class IAudioFileReader : public FUnknown {
public:
    static constexpr FUID iid{0x98ECBB42, 0x93A14849, 0x98FE6F8C, 0x40EC22D3};

    // Status answers of getStatus.
    enum Status : int32 {
        kStatusOk = 0,
        kStatusNoHandler = 1,   // no handler knows the file's type or content
        kStatusRejected = 2,    // the handler found the header invalid
        kStatusUnreadable = 4,  // the file could not be read
        kStatusUnsupported = 8, // the handler knows the format but cannot read this variant
    };

    // The path of the file (an object of the path family); false for anything else.
    virtual bool setFile(FUnknown* pathObject) = 0;
    // Reads the header when needed and answers a Status value.
    virtual int32 getStatus() = 0;

protected:
    ~IAudioFileReader() = default;
};

} // namespace Korvane
