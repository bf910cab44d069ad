// Every class record the plugininterface library registers with the class factory, as its registration sites
// declare them (KR_IMPLEMENT_CMOBJECT and its variants, and MetaClass records written out). Its own
// classregistry test compares them with the factory; the tests of the libraries above use the table to
// recognise this library's records.
#pragma once

#include "base/core/tests/classregistrycheck.h"

namespace Korvane {

// Name, parent, class made, class identifier, version, persistent name (see ClassRegistry::Row).
inline constexpr ClassRegistry::Row kPluginInterfaceClassRows[] = {
    {"QevAttributeList", "CmObject", "QevAttributeList"},
    {"QevMessage", "CmObject", "QevMessage", FUID{0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613}}, // IMessage::iid
};
inline constexpr ClassRegistry::Table kPluginInterfaceClasses{kPluginInterfaceClassRows};

} // namespace Korvane
