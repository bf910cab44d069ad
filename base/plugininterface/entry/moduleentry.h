// The entry points of a plug-in module: start and stop, and the class factory.
#pragma once

#include "base/core/object/ftypes.h"

#include <string>

#define KR_MODULE_EXPORT __attribute__((visibility("default")))

namespace Korvane {
class IPluginFactory;
}

// Provided by the module that links the kit. moduleStart counts nested starts and does the start-up
// work on the first only (non-zero on success); moduleStop counts down and tears the module down on the
// last, returning the teardown's result (0 while starts remain).
Korvane::int32 moduleStart();
Korvane::int32 moduleStop();

extern "C" {
// Starts the module (moduleStart); a host may nest calls in matched pairs with ExitDll.
KR_MODULE_EXPORT Korvane::int32 InitDll();
// Stops the module (moduleStop).
KR_MODULE_EXPORT Korvane::int32 ExitDll();
}

namespace Korvane {

// The signatures hosts look the entry points up with.
using InitModuleProc = int32 (*)();
using ExitModuleProc = int32 (*)();
// "GetPluginFactory": the module's class factory with one reference for the caller (defined by the module).
using GetFactoryProc = IPluginFactory* (*)();

// The file of the loaded module that holds the kit's code (the plug-in module, or the program that
// links the kit), recorded when the module is loaded.
const std::string& getModuleInstancePath();

} // namespace Korvane
