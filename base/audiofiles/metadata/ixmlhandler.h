// The interface through which other components convert audio metadata documents.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane::KrMedia {

class IAttributes;

// Converts between an audio metadata document (root "BWFXML") and an attribute set. Also the class
// identifier under which the class factory makes a converter. The slot order is shared with modules
// built apart and must not change.
class IXmlHandler : public FUnknown {
public:
    static constexpr FUID iid{0x3D99ADC1, 0xD38E4C3B, 0x9C1EC049, 0x4A907D2F};

    // Reads the document in the bytes into the target. kInvalidArgument for null bytes or a length of 0
    // or less; kResultOk when a document was applied, else kResultFalse.
    virtual tresult readFromBuffer(const void* bytes, int64 length, IAttributes* target) = 0;
    // Builds the document of the source, merged into the previous one when bytes and a positive length
    // are given. On kResultOk bytes and length give a new buffer of the C heap that the caller frees
    // (free, or AIXmlHandler::freeBuffer). kResultFalse when nothing was built, kOutOfMemory when no
    // buffer could be had, kInvalidArgument for null in/out pointers.
    virtual tresult writeToBuffer(void** bytes, int64* length, IAttributes* source) = 0;

protected:
    ~IXmlHandler() = default;
};

} // namespace Korvane::KrMedia
