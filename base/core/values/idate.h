// The interfaces through which other components read and set a calendar date.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

// Reading a date. Results: 0 done, 1 not done; a null output gives the invalid-argument result.
class IDate : public FUnknown {
public:
    static constexpr FUID iid{0x4EB6B471, 0x20754DB3, 0xB0734209, 0xEC3F24C1};

    virtual tresult getDay(int32* day) = 0;
    virtual tresult getMonth(int32* month) = 0;
    virtual tresult getYear(int32* year) = 0;
    // Sets the date to today's local date.
    virtual tresult setToday() = 0;
    // The locale's date text of a kind (0 short, 1 and 2 long) into a buffer of kTextSize units: at most
    // 127 characters and the terminating zero.
    virtual tresult getText(int32 kind, char16* buffer) = 0;

    static constexpr int32 kTextSize = 128;

protected:
    ~IDate() = default;
};

// Changing a date; each setter answers 1 where the date's own setter refuses.
class IDateModifier : public IDate {
public:
    static constexpr FUID iid{0x7B671324, 0x77274BAC, 0xB4784F83, 0xADA71F13};

    virtual tresult setDay(int32 day) = 0;
    virtual tresult setMonth(int32 month) = 0;
    virtual tresult setYear(int32 year) = 0;

protected:
    ~IDateModifier() = default;
};

} // namespace Korvane
