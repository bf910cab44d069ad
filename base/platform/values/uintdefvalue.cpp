#include "base/platform/values/uintdefvalue.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(UIntDefValue, UIntValue)

UIntDefValue::~UIntDefValue() = default;

} // namespace Korvane
