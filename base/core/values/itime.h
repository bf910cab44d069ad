// The interface through which other components read and set a time.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

// Results: 0 done, 1 not done; a null output gives the invalid-argument result.
class ITime : public FUnknown {
public:
    static constexpr FUID iid{0xAB108A08, 0x4C06492A, 0xB99ED679, 0x43466024};

    // Components of the local clock time.
    virtual tresult getHour(int32* hour) = 0;
    virtual tresult getMinute(int32* minute) = 0;
    virtual tresult getSecond(int32* second) = 0;
    // Sets the time to the current local time of day.
    virtual tresult setNow() = 0;
    // Sets a date object (a CmDate, reached through any of its interfaces) to the local date of this
    // time; the invalid-argument result for anything else.
    virtual tresult getDate(FUnknown* date) = 0;

protected:
    ~ITime() = default;
};

} // namespace Korvane
