// Helpers shared by the path tests.
#pragma once

#include "base/core/text/tests/texttesthelpers.h"
#include "base/io/paths/fpath.h"

#include <string>

namespace Korvane::PathTest {

// The full text of a path as 16-bit units.
inline std::u16string full(const FPath& path) {
    return TextTest::u16(path.getFullPathText());
}

} // namespace Korvane::PathTest
