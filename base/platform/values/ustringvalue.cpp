#include "base/platform/values/ustringvalue.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(UStringValue, UValue)

UStringValue::UStringValue(const char16* initialText) {
    setValueKind(1);
    text.assignFromWide(initialText ? initialText : u"");
}

UStringValue::UStringValue(const UStringValue& other) : UValue(other), text(other.text) {}

UStringValue::~UStringValue() = default;

bool UStringValue::setText(const char16* newText) {
    if (!newText) newText = u"";
    FString probe(newText);
    if (text.compare(probe) == 0) return false;
    text.assignFromWide(newText);
    changed(1);
    return true;
}

void UStringValue::toString(String& string) const {
    string.assign(text);
}

} // namespace Korvane
