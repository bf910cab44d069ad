// The interfaces through which the module services reach an engine module that hosts one of the system's
// own effects: the module's controller with its connected processors, and the wrapper around the effect.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {
class IBStream;
}

namespace Ombrix {

using Korvane::FUID;
using Korvane::FUnknown;
using Korvane::int32;
using Korvane::tresult;

// Answered by a module's controller object: the processors connected to the module.
class IModuleController : public FUnknown {
public:
    static constexpr FUID iid{0x9499E1D3, 0x69D64DF6, 0x966F7271, 0x2876B01A};

    virtual int32 countProcessors() = 0;
    // The processor at the index (no reference added), or null.
    virtual FUnknown* getProcessor(int32 index) = 0;

protected:
    ~IModuleController() = default;
};

// Answered by the wrappers of the system's own effects.
class IInternalQEV3Wrapper : public FUnknown {
public:
    static constexpr FUID iid{0x6DE6CCB4, 0xAD454B42, 0xB090D631, 0xDA52CA9A};

    // The wrapped effect (no reference added), or null.
    virtual FUnknown* getWrappedEffect() = 0;
    // The step a direct state load ends with; every wrapper of the system answers -1.
    virtual int32 finishStateLoad() = 0;
    // Sets the wrapped effect's component state from the stream (the wrapped component's set-state).
    virtual tresult setWrappedComponentState(Korvane::IBStream* stream) = 0;

protected:
    ~IInternalQEV3Wrapper() = default;
};

} // namespace Ombrix
