// The identity interface of memory streams.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

// Marks a memory stream for interface-only code; no operations beyond those of FUnknown.
class IMemoryStream : public FUnknown {
public:
    static constexpr FUID iid{0x0E7533ED, 0x80DA4E2B, 0x9DC36529, 0xC304A5DF};

protected:
    ~IMemoryStream() = default;
};

} // namespace Korvane
