#include "base/platform/values/uformatedvalue.h"

#include "base/core/text/fstring.h"
#include "base/core/values/cmtime.h"
#include "base/core/values/formattedvalue.h"

namespace Korvane {

UFormatedValue::UFormatedValue(int32 kind, int32 minimum, int32 maximum) noexcept
    : UIntValue(kind == kValueDateTime ? INT32_MIN : minimum, kind == kValueDateTime ? INT32_MAX : maximum),
      kind(kind) {}

UFormatedValue::~UFormatedValue() = default;

CmObject* UFormatedValue::clone() const {
    return new (std::nothrow) UFormatedValue(*this);
}

void UFormatedValue::valueText(String& string) const {
    int64 shown = kind == kValueBitDepth ? static_cast<int64>(static_cast<uint32>(value)) : static_cast<int64>(value);
    // The value's text replaces what the string held, also for the names that formatValue appends.
    string.remove();
    formatValue(string, shown, kind);
}

void UFormatedValue::fromText(const char16* text) {
    if (kind != kValueDateTime) {
        UIntValue::setString(text);
        return;
    }
    CmTime time(static_cast<uint32>(value));
    if (text) time.parse(ConstString(text));
    setValue(static_cast<int32>(time.getSeconds()));
}

void UFormatedValue::setTime(const CmTime& time) {
    setValue(static_cast<int32>(time.getSeconds()));
}

bool UFormatedValue::getTime(CmTime& time) const {
    if (kind != kValueDateTime) return false;
    time.setSeconds(static_cast<uint32>(value));
    return true;
}

} // namespace Korvane
