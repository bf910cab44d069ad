#include "base/core/tests/coreclasses.h"
#include "base/io/tests/ioclasses.h"
#include "base/platform/tests/platformclasses.h"
#include "base/plugininterface/tests/plugininterfaceclasses.h"

#include <gtest/gtest.h>

namespace Korvane {
namespace {

// Every class the library registers is registered as its table lists it, and the factory holds no record
// that neither this table nor those of the libraries below list.
TEST(PluginInterfaceClassRegistry, RegistersExactlyTheListedClasses) {
    ClassRegistry::expectLibrary(kPluginInterfaceClasses, {kCoreClasses, kIoClasses, kPlatformClasses});
}

} // namespace
} // namespace Korvane
