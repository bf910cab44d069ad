// Every class record the time library registers with the class factory, as its registration sites
// declare them (KR_IMPLEMENT_CMOBJECT and its variants, and MetaClass records written out). Its own
// classregistry test compares them with the factory; the tests of the libraries above use the table to
// recognise this library's records.
#pragma once

#include "base/core/tests/classregistrycheck.h"

namespace Korvane {

// Name, parent, class made, class identifier, version, persistent name (see ClassRegistry::Row).
inline constexpr ClassRegistry::Row kTimeClassRows[] = {
    {"DURezidadad", "TTransport", "DURezidadad"},
    {"PDevice", "PDeviceNode", "PDevice"},
    {"PDeviceNode", "FNode", "PDeviceNode"},
    {"TDiffTimeValue", "TTimeValueBase", "TDiffTimeValue"},
    {"TPrerollValue", "TTimeValue", "TPrerollValue"},
    {"TSignatureValue", "URationalValue", "TSignatureValue"},
    {"TTempoValue", "UFloatValue", "TTempoValue"},
    {"TTime", "CmObject", "TTime"},
    {"TTimeDomainValue", "UValue", "TTimeDomainValue"},
    {"TTimeFormatValue", "UValue", "TTimeFormatValue"},
    {"TTimeValue", "TTimeValueBase", "TTimeValue"},
    {"TTimeValueBase", "UValue", nullptr},
    {"TTransport", "CmObject", "TTransport"},
    {"TempoTrack", "CmObject", "TempoTrack"},
    {"UAlphaValue", "UIntValue", "UAlphaValue"},
    // Registered by class identifier only.
    {nullptr, nullptr, "TPrerollValue", FUID{0xB1D77A2D, 0xD9424516, 0x82832EE4, 0x814316E1}}, // kPrerollValueClassId
    {nullptr, nullptr, "TTimeFormatValue",
     FUID{0xE4EF4265, 0xC9C047C3, 0x9BC1B1AF, 0x3400DB8F}},                                 // kTimeFormatValueClassId
    {nullptr, nullptr, "TTimeValue", FUID{0x02F454B2, 0x650D46FB, 0xB841F663, 0x9165FA1A}}, // kTimeValueClassId
    {nullptr, nullptr, "TTimeValue",
     FUID{0x938CFD58, 0x08664BEB, 0xAA5809F3, 0x9B4D4596}}, // kTimeValueInterfaceClassId
};
inline constexpr ClassRegistry::Table kTimeClasses{kTimeClassRows};

} // namespace Korvane
