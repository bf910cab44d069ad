// The framework's class-creation interface that a host context offers to the components it initializes:
// new framework objects by class identifier, made through the class registry.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

// The slot order (after FUnknown's three) is shared with components built apart and must not change.
class IHostClasses : public FUnknown {
public:
    static constexpr FUID iid{0xEEC89683, 0x80DB4336, 0x9177273E, 0x138A763B};

    // A new object of the class into out (one reference for the caller): 0 with the object, 1 with none.
    virtual int32 createInstance(const TUID classId, FUnknown** out) = 0;

protected:
    ~IHostClasses() = default;
};

} // namespace Korvane
