#include "base/io/paths/furlstream.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(FUrlStream, NStream)

} // namespace Korvane
