// What the kit's test module offers, shared by the module and the tests that load it.
#pragma once

#include "base/core/object/fuid.h"

namespace KitTestModule {

inline constexpr const char* kVendor = "Korvane Kit Tests";

// A QevMessage (identifier "created by factory"), answered as IMessage and the rest of its interfaces.
inline constexpr Korvane::FUID kMessageClass{0x5D0C1E2A, 0x7B4F4C11, 0x9A3E0B6D, 0x21F4C8E7};
// A QevAttributeList.
inline constexpr Korvane::FUID kAttributeListClass{0x6A1B2C3D, 0x4E5F4A6B, 0x8C7D9E0F, 0x1A2B3C4D};

// The entry points and test hooks the module exports.
inline constexpr const char* kExports[] = {"InitDll",
                                           "ExitDll",
                                           "GetPluginFactory",
                                           "kitTestModuleStartCount",
                                           "kitTestModuleStopCount",
                                           "kitTestModulePath",
                                           "kitTestModuleServiceContext"};

} // namespace KitTestModule
