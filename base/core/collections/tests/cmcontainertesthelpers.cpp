#include "base/core/collections/tests/cmcontainertesthelpers.h"

namespace Korvane::CollectionsTests {

// The test element's class record, shared by the container tests of every folder.
KR_IMPLEMENT_CMOBJECT(CollectionsItem, CmObject)

} // namespace Korvane::CollectionsTests
