// UIntValue: the integer value of the user-interface toolkit.
#pragma once

#include "base/platform/values/uvalue.h"

namespace Korvane {

// A signed 32-bit integer in a range [minimum, maximum] (stored as given, without a test of its order);
// the value starts at the minimum and every new value is clamped into the range.
class UIntValue : public UValue {
public:
    KR_DECLARE_CMOBJECT(UIntValue, UValue)

    UIntValue() noexcept : UIntValue(0, 1) {}
    UIntValue(int32 minimum, int32 maximum) noexcept;
    UIntValue(const UIntValue& other) noexcept = default;
    ~UIntValue() override;

    // The value through constrain; a change is stored and announced with message 1.
    void setValue(int32 newValue) override;
    int32 getValue() const override { return value; }
    int32 getMin() const override { return minimum; }
    // A new minimum raises the maximum to it when below, and the value when below (announced either way).
    void setMin(int32 newMinimum) override;
    int32 getMax() const override { return maximum; }
    // A new maximum lowers the value to it when below (the minimum stays); announced either way.
    void setMax(int32 newMaximum) override;
    // "%d", replacing the string's content.
    void toString(String& string) const override;
    // Text entry: the first number in the text (a decimal comma accepted; 0 when there is none) becomes the
    // value, or, by the text's last character, is subtracted ("-"), added ("+"), multiplied by ("*") or
    // divided by ("/"; nothing for 0) the current value.
    void setString(const char16* text) override;

protected:
    int32 value;
    int32 minimum;
    int32 maximum;
};

} // namespace Korvane
