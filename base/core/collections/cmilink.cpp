#include "base/core/collections/cmilink.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(CmILink, CmObject)

CmILink::~CmILink() = default;

} // namespace Korvane
