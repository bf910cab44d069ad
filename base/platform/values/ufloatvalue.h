// UFloatValue and UFloatDefValue: the floating-point values of the user-interface toolkit.
#pragma once

#include "base/platform/values/uvalue.h"

namespace Korvane {

// A double in [minimum, maximum] (kind 2), starting at the minimum; shown with a number of decimals
// (precision, 4 by default) and stepped by its step (0: one unit of the last shown decimal, or 1 when the
// precision is 0 or less). The integer value operations read and set the value rounded to whole numbers.
class UFloatValue : public UValue {
public:
    KR_DECLARE_CMOBJECT(UFloatValue, UValue)

    UFloatValue() noexcept : UFloatValue(0., 1.) {}
    UFloatValue(double minimum, double maximum) noexcept;
    UFloatValue(const UFloatValue& other) noexcept = default;
    ~UFloatValue() override;

    // Clamped to the range; a different value is stored and announced (message 1).
    virtual void setFloatValue(double newValue);
    double getFloatValue() const { return value; }
    double getFloatMin() const { return minimum; }
    double getFloatMax() const { return maximum; }
    void setFloatRange(double newMinimum, double newMaximum);

    void setValue(int32 newValue) override { setFloatValue(newValue); }
    int32 getValue() const override;
    int32 getMin() const override;
    int32 getMax() const override;
    void setMin(int32 newMinimum) override { setFloatRange(newMinimum, maximum); }
    void setMax(int32 newMaximum) override { setFloatRange(minimum, newMaximum); }

    // The position in the range, 0..1 (0 for an empty range), and its setter.
    double getNormalized() const;
    void setNormalized(double normalized);

    // Decimals shown.
    void setPrecision(int32 decimals) { precision = decimals; }
    int32 getPrecision() const { return precision; }
    // 0 means one unit of the last shown decimal.
    void setStep(double newStep) { step = newStep; }
    double getStepSetting() const { return step; }
    // The step in effect.
    double getStep() const;

    // The value with its precision ("%.*f"), replacing the string's content.
    void toString(String& string) const override;
    // The first number in the text (a decimal comma accepted) becomes the value; no number, no change.
    void setString(const char16* text) override;

protected:
    double value;
    double minimum;
    double maximum;
    double step = 0.;
    int32 precision = 4;
};

// A float value with a default value.
class UFloatDefValue : public UFloatValue {
public:
    KR_DECLARE_CMOBJECT(UFloatDefValue, UFloatValue)

    UFloatDefValue() noexcept : UFloatDefValue(0., 1., 0.) {}
    UFloatDefValue(double minimum, double maximum, double defaultValue = 0.) noexcept
        : UFloatValue(minimum, maximum), defaultValue(defaultValue) {}
    UFloatDefValue(const UFloatDefValue& other) noexcept = default;
    ~UFloatDefValue() override;

    double getDefault() const { return defaultValue; }
    void setDefault(double value) { defaultValue = value; }

protected:
    double defaultValue;
};

} // namespace Korvane
