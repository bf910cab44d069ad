#include "base/core/collections/lists/cmstack.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(CmStack, CmLinkedList)

CmStack::~CmStack() = default;

} // namespace Korvane
