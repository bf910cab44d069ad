#include "base/audiofiles/tests/audiofilesclasses.h"
#include "base/core/tests/coreclasses.h"
#include "base/io/tests/ioclasses.h"
#include "base/optimaudio/tests/optimaudioclasses.h"
#include "base/platform/tests/platformclasses.h"
#include "base/time/tests/timeclasses.h"

#include <gtest/gtest.h>

namespace Korvane {
namespace {

// Every class the library registers is registered as its table lists it, and the factory holds no record
// that neither this table nor those of the libraries below list.
TEST(AudioFilesClassRegistry, RegistersExactlyTheListedClasses) {
    ClassRegistry::expectLibrary(kAudioFilesClasses,
                                 {kCoreClasses, kIoClasses, kPlatformClasses, kTimeClasses, kOptimAudioClasses});
}

} // namespace
} // namespace Korvane
