// The host interface of applications built on the application framework, as far as plug-in factories
// use it.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

// Offered by hosts built on the application framework. A plug-in factory asks only the question in the
// fifth own slot; the four before it keep the slot order and are not used by the kit.
class IFrameworkHost : public FUnknown {
public:
    static constexpr FUID iid{0x97E507DA, 0xE5594EEA, 0xA5AC4042, 0xE458F2B4};

    virtual tresult frameworkOperation1() = 0;
    virtual tresult frameworkOperation2() = 0;
    virtual tresult frameworkOperation3() = 0;
    virtual tresult frameworkOperation4() = 0;
    // The yes/no question that decides the factory's host mode; non-zero is yes.
    virtual int32 askHost() = 0;

protected:
    ~IFrameworkHost() = default;
};

} // namespace Korvane
