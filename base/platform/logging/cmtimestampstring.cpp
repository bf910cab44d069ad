#include "base/platform/logging/cmtimestampstring.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(CmTimeStampString, CmString)

CmTimeStampString::CmTimeStampString(const char8* text, int64 timeStamp) : CmString(text), timeStamp(timeStamp) {}

CmTimeStampString::CmTimeStampString(const CmTimeStampString& other) : CmString(other), timeStamp(other.timeStamp) {}

CmTimeStampString::~CmTimeStampString() = default;

} // namespace Korvane
