// URationalValue: a fraction (a time signature, a triplet) as a value of the user-interface toolkit.
#pragma once

#include "base/platform/values/uvalue.h"

namespace Korvane {

// Numerator and denominator, kept normalized by normalizeRational (which kinds of fractions override).
// The integer face packs the numerator in the high 16 bits and the denominator in the low bits.
class URationalValue : public UValue {
public:
    KR_DECLARE_CMOBJECT(URationalValue, UValue)

    enum Options : int32 {
        kPositiveOnly = 0x1,
    };

    // 1/1.
    URationalValue() noexcept;
    URationalValue(const URationalValue& other) noexcept = default;
    ~URationalValue() override;

    virtual void setNumerator(int32 value) { setRational(value, denominator); }
    virtual void setDenominator(int32 value) { setRational(numerator, value); }
    virtual int32 getNumerator() const { return numerator; }
    virtual int32 getDenominator() const { return denominator; }
    // Normalizes both; a pair different from the stored one is stored and announced (message 1).
    virtual void setRational(int32 newNumerator, int32 newDenominator);
    virtual void getRational(int32& outNumerator, int32& outDenominator) const;
    // setRational, then the edit report.
    virtual void setRationalAndPerform(int32 newNumerator, int32 newDenominator);
    // A zero denominator or numerator becomes 1; with kPositiveOnly a negative denominator becomes 1,
    // else a negative numerator becomes 1. Answers the denominator.
    virtual int32 normalizeRational(int32& n, int32& d);

    // numerator << 16 | denominator; setValue reads the denominator from the low 15 bits.
    void setValue(int32 value) override;
    int32 getValue() const override;
    int32 getMin() const override { return 0; }
    int32 getMax() const override { return 100; }
    void setMin(int32) override {}
    void setMax(int32) override {}
    // The numerator one less / one more, as an edit.
    void decrement() { setRationalAndPerform(numerator - 1, denominator); }
    void increment() { setRationalAndPerform(numerator + 1, denominator); }

    // "n/d" with the magnitudes, "-n/d" when the signs differ; replaces the string's content.
    void toString(String& string) const override;
    // "n/d" (a decimal comma accepted; each part is the first number found in it), or "n" for n/1; as an
    // edit.
    void setString(const char16* text) override;

    int32 getOptions() const { return options; }
    void setOptions(int32 newOptions) { options = newOptions; }

protected:
    int32 numerator = 1;
    int32 denominator = 1;
    int32 options = 0;
};

} // namespace Korvane
