// The interface of a fraction value: a 64-bit numerator and a 64-bit denominator.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

class IRational : public FUnknown {
public:
    static constexpr FUID iid{0x94F7B7B9, 0x6A4B4DC6, 0xBB2BEF48, 0x7D9EEF7D};

    // Stores both values as they are (no reduction, any denominator).
    virtual void setRational(int64 numerator, int64 denominator) = 0;
    virtual int64 getNumerator() = 0;
    virtual int64 getDenominator() = 0;

protected:
    ~IRational() = default;
};

} // namespace Korvane
