#include "base/core/collections/intrusive/cmidlink.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(CmIDLink, CmObject)

CmIDLink::~CmIDLink() = default;

} // namespace Korvane
