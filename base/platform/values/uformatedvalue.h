// UFormatedValue: an integer value of the toolkit shown as a media property (sample rate, size, moment ...).
#pragma once

#include "base/platform/values/uintvalue.h"

namespace Korvane {

class CmTime;

// Shows its 32-bit value through formatValue by its display kind (FormattedValueKind). A value of kind 5
// holds the seconds of a CmTime (taken as unsigned), accepts the whole signed 32-bit range and reads its
// text entry as a locale date and time.
class UFormatedValue : public UIntValue {
public:
    KR_DECLARE_CLASS(UFormatedValue, UIntValue)

    UFormatedValue(int32 kind, int32 minimum, int32 maximum) noexcept;
    UFormatedValue(const UFormatedValue& other) noexcept = default;
    ~UFormatedValue() override;

    CmObject* clone() const override;

    int32 getKind() const { return kind; }

    // The text of the value by the kind, replacing the string's content (empty for a kind that has no
    // text). The value is sign-extended, and taken as unsigned for the bit depth.
    void valueText(String& string) const;
    void toString(String& string) const override { valueText(string); }
    // Kind 5: a locale date-and-time or time text sets the value to the moment's seconds (a text that is
    // neither leaves it); other kinds: the integer value's text entry.
    void fromText(const char16* text);
    void setString(const char16* text) override { fromText(text); }

    // Sets the value to the time's seconds.
    void setTime(const CmTime& time);
    // Kind 5 only: the value as a CmTime; false for other kinds (time unchanged).
    bool getTime(CmTime& time) const;

private:
    int32 kind;
};

} // namespace Korvane
