// The start and stop interface of plug-in components.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

// A plug-in component is started with the host's context before it is used and stopped before it is
// dropped. Results: 0 success, anything else failure. The slot order is shared with modules built apart.
class IPluginBase : public FUnknown {
public:
    static constexpr FUID iid{0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625};

    virtual tresult initialize(FUnknown* context) = 0;
    virtual tresult terminate() = 0;

protected:
    ~IPluginBase() = default;
};

} // namespace Korvane
