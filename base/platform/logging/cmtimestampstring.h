// A text with the time it was logged.
#pragma once

#include "base/core/values/cmstring.h"

namespace Korvane {

// An 8-bit text plus a time stamp in nanoseconds; copies and clones keep both.
class CmTimeStampString : public CmString {
public:
    KR_DECLARE_CMOBJECT(CmTimeStampString, CmString)

    // Empty text, time 0.
    CmTimeStampString() = default;
    CmTimeStampString(const char8* text, int64 timeStamp);
    CmTimeStampString(const CmTimeStampString& other);
    ~CmTimeStampString() override;

    int64 getTimeStamp() const { return timeStamp; }
    void setTimeStamp(int64 time) { timeStamp = time; }

private:
    int64 timeStamp = 0;
};

} // namespace Korvane
