// What the kit's test module offers, shared by the module and the tests that load it.
#pragma once

#include "base/core/object/fuid.h"

namespace KitTestModule {

inline constexpr const char* kVendor = "Korvane Kit Tests";

// A QevMessage (identifier "created by factory"), answered as IMessage and the rest of its interfaces.
inline constexpr Korvane::FUID kMessageClass{0x5D0C1E2A, 0x7B4F4C11, 0x9A3E0B6D, 0x21F4C8E7};
// A QevAttributeList.
inline constexpr Korvane::FUID kAttributeListClass{0x6A1B2C3D, 0x4E5F4A6B, 0x8C7D9E0F, 0x1A2B3C4D};
// A stereo gain processor (AudioEffect) whose controller is kControllerClass.
inline constexpr Korvane::FUID kProcessorClass{0x2F6B8D41, 0x93C04E7A, 0xB15D6E28, 0x7C4A09F3};
// Its edit controller (EditControllerEx1): parameters, units and a program list.
inline constexpr Korvane::FUID kControllerClass{0x8E3A5C17, 0x4D2B4F96, 0xA07C1B5E, 0x3F9D62C8};

// The test processor's parameters. Gain is applied sample-accurately as 2 x its normalized value; with
// Bypass on the input passes unchanged; Transpose (-12 .. 12 semitones) shifts the note events the
// processor passes on; Mode is only stored.
enum ParamIds : Korvane::uint32 {
    kGainId = 1,
    kModeId = 2,
    kBypassId = 3,
    kTransposeId = 4,
    kProgramId = 1000, // the program list's selection parameter (its id is the list's)
};
inline constexpr Korvane::int32 kProgramListId = 1000;
inline constexpr Korvane::int32 kToneUnitId = 1;

// The four-character plug-in identifier the older entry gives its wrapper ('KtTm').
inline constexpr Korvane::int32 kOlderPluginId = 0x4B74546D;

// Messages between the test processor and controller. A "TextMessage" sent to the controller makes it
// send kHelloMessage to its peer; the processor answers with kReplyMessage, the controller with
// kAckMessage.
inline constexpr const char* kHelloMessage = "Hello";
inline constexpr const char* kReplyMessage = "Reply";
inline constexpr const char* kAckMessage = "Ack";

// The entry points and test hooks the module exports.
inline constexpr const char* kExports[] = {"InitDll",
                                           "ExitDll",
                                           "GetPluginFactory",
                                           "kitTestModuleStartCount",
                                           "kitTestModuleStopCount",
                                           "kitTestModulePath",
                                           "kitTestModuleServiceContext",
                                           "kitTestModuleDispatchThreadEvents",
                                           "QEVPluginMain",
                                           "main"};

} // namespace KitTestModule
