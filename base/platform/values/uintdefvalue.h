// UIntDefValue: the integer value of the user-interface toolkit with a default value.
#pragma once

#include "base/platform/values/uintvalue.h"

namespace Korvane {

class UIntDefValue : public UIntValue {
public:
    KR_DECLARE_CMOBJECT(UIntDefValue, UIntValue)

    UIntDefValue() noexcept : UIntDefValue(0, 1, 0) {}
    UIntDefValue(int32 minimum, int32 maximum, int32 defaultValue = 0) noexcept
        : UIntValue(minimum, maximum), defaultValue(defaultValue) {}
    UIntDefValue(const UIntDefValue& other) noexcept = default;
    ~UIntDefValue() override;

    int32 getDefault() const { return defaultValue; }
    void setDefault(int32 value) { defaultValue = value; }

protected:
    int32 defaultValue;
};

} // namespace Korvane
