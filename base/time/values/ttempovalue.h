// TTempoValue and TSignatureValue: the tempo and the time signature as values that controls edit.
#pragma once

#include "base/platform/values/ufloatvalue.h"
#include "base/platform/values/urationalvalue.h"

namespace Korvane {

// Beats per minute from 1 to 300 with 3 decimals, 120 at first, stepped by whole beats per minute.
class TTempoValue : public UFloatValue {
public:
    KR_DECLARE_CMOBJECT(TTempoValue, UFloatValue)

    TTempoValue();
    TTempoValue(const TTempoValue& other) = default;
    ~TTempoValue() override;
};

// A time signature, 4/4 at first: the numerator from 1 to 64, the denominator a power of two from 2 to 64.
class TSignatureValue : public URationalValue {
public:
    KR_DECLARE_CMOBJECT(TSignatureValue, URationalValue)

    TSignatureValue();
    TSignatureValue(const TSignatureValue& other) = default;
    ~TSignatureValue() override;

    // A denominator between two powers of two snaps in the direction of the edit: up when the current
    // denominator is the lower power, else down.
    int32 normalizeRational(int32& n, int32& d) override;
    // Back to 4/4, inside an edit bracket while the value carries the mark. True.
    virtual bool reset();
};

} // namespace Korvane
