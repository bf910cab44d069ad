#include "base/core/collections/intrusive/cmilink.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(CmILink, CmObject)

CmILink::~CmILink() = default;

} // namespace Korvane
