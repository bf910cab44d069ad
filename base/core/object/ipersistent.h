// The persistence interface of objects that store themselves as attributes and name their class by identifier.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

class IAttributes;

class IPersistent : public FUnknown {
public:
    static constexpr FUID iid{0xBA1A4637, 0x3C9F46D0, 0xA65DBA0E, 0xB85DA829};

    // Writes the object's 16-byte class identifier; 0 on success.
    virtual tresult getClassID(char8* classId) = 0;
    // Stores the object's state into the attributes; 0 on success.
    virtual tresult saveAttributes(IAttributes* attributes) = 0;
    // Restores the object's state from the attributes; 0 on success.
    virtual tresult loadAttributes(IAttributes* attributes) = 0;

protected:
    ~IPersistent() = default;
};

} // namespace Korvane
