#include "base/platform/values/umenuvalue.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(UMenuValue, UIntValue)

UMenuValue::UMenuValue(const char16* /*menuDescription*/, int32 startValue)
    : UIntValue(0, startValue > 0 ? startValue : 0), rootMenu(std::make_unique<UMenu>()) {
    value = startValue;
    setValueKind(3);
}

UMenuValue::UMenuValue(const UMenuValue& other) : UIntValue(other), rootMenu(std::make_unique<UMenu>()) {}

UMenuValue::~UMenuValue() = default;

} // namespace Korvane
