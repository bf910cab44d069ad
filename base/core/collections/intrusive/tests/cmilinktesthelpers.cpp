#include "base/core/collections/intrusive/tests/cmilinktesthelpers.h"

namespace Korvane::CollectionsTests {

// The test links' class records, shared by the intrusive-list tests and the walker tests.
KR_IMPLEMENT_CMOBJECT(IntrusiveTestLink, CmILink)
KR_IMPLEMENT_CMOBJECT(IntrusiveTestDLink, CmIDLink)

} // namespace Korvane::CollectionsTests
