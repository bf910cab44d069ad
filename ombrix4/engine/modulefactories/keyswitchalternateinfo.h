// The class information of the internal MIDI module "Key Switch Alternate": a plug-in class factory that
// lists the module's processor and controller classes with their creation functions. Module documents
// have the classes created through it by class name or identifier.
#pragma once

#include "base/core/object/fuid.h"
#include "base/plugininterface/entry/cpluginfactory.h"

namespace Ombrix {

inline constexpr Korvane::FUID kKeyswitchAlternateProcessorUID{0x4FD2C040, 0xEEE04DEB, 0xAA94D756, 0xEEF98E09};
inline constexpr Korvane::FUID kKeyswitchAlternateControllerUID{0x7D600774, 0xF83448B2, 0x9FC2D1E0, 0xF7CD2EC6};

// Creation functions of the two classes (the context is ignored). They answer null while this program
// has no key-switch alternation module classes; the factory then answers no object for them.
Korvane::FUnknown* createKeyswitchAlternateProcessor(void* context);
Korvane::FUnknown* createKeyswitchAlternateController(void* context);

// A new factory (one reference for the caller) listing the processor (index 0) and the controller
// (index 1), listed whatever host context it has. The records are built on the first call and reused.
// Runs on the module's start-up thread; calls must not overlap.
Korvane::IPluginFactory* createKeyswitchAlternateFactory();

} // namespace Ombrix
