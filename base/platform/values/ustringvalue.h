// UStringValue: the text value of the user-interface toolkit.
#pragma once

#include "base/core/text/fstring.h"
#include "base/platform/values/uvalue.h"

namespace Korvane {

// A value whose content is a text (kind 1). Its integer value is that of the base class; the text is
// what controls show and edit.
class UStringValue : public UValue {
public:
    KR_DECLARE_CMOBJECT(UStringValue, UValue)

    // A null text gives an empty text.
    explicit UStringValue(const char16* initialText = nullptr);
    UStringValue(const UStringValue& other);
    ~UStringValue() override;

    // Stores a text that differs from the current one and announces the change (message 1); false when
    // the text was the same.
    virtual bool setText(const char16* newText);
    const String& getText() const { return text; }

    // The text itself, replacing the string's content.
    void toString(String& string) const override;
    // Text entry sets the text.
    void setString(const char16* newText) override { setText(newText); }

protected:
    FString text;
};

} // namespace Korvane
