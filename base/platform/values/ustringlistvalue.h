// UStringListValue: the user-interface value that chooses one text of a list.
#pragma once

#include "base/core/text/fstring.h"
#include "base/platform/values/uintvalue.h"

#include <vector>

namespace Korvane {

// An index into a list of texts (kind 3). The range is 0..count-1; an empty list has the range -1..-1.
class UStringListValue : public UIntValue {
public:
    KR_DECLARE_CMOBJECT(UStringListValue, UIntValue)

    // The texts of a null-terminated array (copied), or none.
    explicit UStringListValue(const char16* const* texts = nullptr);
    UStringListValue(const UStringListValue& other);
    ~UStringListValue() override;

    // Appends one entry text (copied) and widens the range to it.
    void addText(const char16* text);
    int32 countStrings() const { return static_cast<int32>(strings.size()); }
    // The text at an index, or null outside the list.
    const char16* getString(int32 index) const;

    // The text of the current entry (empty outside the list), replacing the string's content.
    void toString(String& string) const override;
    // The entry equal to the text becomes the value; other texts change nothing.
    void setString(const char16* text) override;

protected:
    std::vector<FString> strings;
};

} // namespace Korvane
