#include "base/time/values/ttempovalue.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(TTempoValue, UFloatValue)
KR_IMPLEMENT_CMOBJECT(TSignatureValue, URationalValue)

TTempoValue::TTempoValue() : UFloatValue(1.0, 300.0) {
    setPrecision(3);
    value = 120.0;
    setStep(1.0);
    setStepwise(true);
}

TTempoValue::~TTempoValue() = default;

TSignatureValue::TSignatureValue() {
    numerator = 4;
    denominator = 4;
}

TSignatureValue::~TSignatureValue() = default;

int32 TSignatureValue::normalizeRational(int32& n, int32& d) {
    if (d < 2) {
        d = 2;
    } else if (d > 64) {
        d = 64;
    } else {
        for (int32 c = 2; c <= 32; c *= 2) {
            int32 b = 2 * c;
            if (d == c) break;
            if (d > c && d < b) {
                d = denominator == c ? b : c;
                break;
            }
        }
    }
    if (n <= 0) n = 1;
    if (n >= 64) n = 64;
    return d;
}

bool TSignatureValue::reset() {
    bool bracket = hasMark();
    if (bracket) beginEdit();
    setRational(4, 4);
    if (bracket) endEdit();
    return true;
}

} // namespace Korvane
