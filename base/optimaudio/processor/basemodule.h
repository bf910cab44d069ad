// The root of the processor-chosen audio services: the sample converter and the vector primitives.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {

// An object created once for the process in the form that suits the processor. It is destroyed through
// destroy() (never by delete from outside); getVariant() names the form.
class BaseModule {
public:
    // Destroys the object (and what it owns).
    virtual void destroy() {}
    // The implementation: 0 the portable one, higher numbers the processor-specific forms.
    virtual int32 getVariant() { return 0; }
    // Nothing uses it; 0 in every class.
    virtual int32 getFlags() { return 0; }

protected:
    BaseModule() = default;
    virtual ~BaseModule() = default;
    BaseModule(const BaseModule&) = delete;
    BaseModule& operator=(const BaseModule&) = delete;
};

} // namespace Korvane
