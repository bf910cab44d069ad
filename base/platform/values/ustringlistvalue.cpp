#include "base/platform/values/ustringlistvalue.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(UStringListValue, UIntValue)

UStringListValue::UStringListValue(const char16* const* texts) : UIntValue(-1, -1) {
    setValueKind(3);
    for (int32 i = 0; texts && texts[i]; ++i)
        addText(texts[i]);
}

UStringListValue::UStringListValue(const UStringListValue& other) : UIntValue(other), strings(other.strings) {}

UStringListValue::~UStringListValue() = default;

void UStringListValue::addText(const char16* text) {
    strings.emplace_back(text ? text : u"");
    minimum = 0;
    maximum = countStrings() - 1;
    if (value < minimum) value = minimum;
}

const char16* UStringListValue::getString(int32 index) const {
    if (index < 0 || index >= countStrings()) return nullptr;
    const FString& s = strings[static_cast<size_t>(index)];
    return s.length() > 0 ? s.text16() : u"";
}

void UStringListValue::toString(String& string) const {
    const char16* text = getString(value);
    string.assignFromWide(text ? text : u"");
}

void UStringListValue::setString(const char16* text) {
    if (!text) return;
    for (int32 i = 0; i < countStrings(); ++i)
        if (strings[static_cast<size_t>(i)].compare(FString(text)) == 0) {
            setValue(i);
            return;
        }
}

} // namespace Korvane
