#include "base/core/tests/coreclasses.h"

#include <gtest/gtest.h>

namespace Korvane {
namespace {

// Every class the library registers is registered as its table lists it, and the factory holds no record
// that neither this table nor those of the libraries below list.
TEST(CoreClassRegistry, RegistersExactlyTheListedClasses) {
    ClassRegistry::expectLibrary(kCoreClasses, {});
}

} // namespace
} // namespace Korvane
