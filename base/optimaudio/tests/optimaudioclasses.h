// Every class record the optimaudio library registers with the class factory, as its registration sites
// declare them (KR_IMPLEMENT_CMOBJECT and its variants, and MetaClass records written out). Its own
// classregistry test compares them with the factory; the tests of the libraries above use the table to
// recognise this library's records.
#pragma once

#include "base/core/tests/classregistrycheck.h"

namespace Korvane {

// The library registers no class.
inline constexpr ClassRegistry::Table kOptimAudioClasses{};

} // namespace Korvane
