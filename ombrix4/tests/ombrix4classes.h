// Every class record the ombrix4 library registers with the class factory, as its registration sites
// declare them (KR_IMPLEMENT_CMOBJECT and its variants, and MetaClass records written out). Its own
// classregistry test compares them with the factory; the tests of the libraries above use the table to
// recognise this library's records.
#pragma once

#include "base/core/tests/classregistrycheck.h"

namespace Korvane {

// Name, parent, class made, class identifier, version, persistent name (see ClassRegistry::Row).
inline constexpr ClassRegistry::Row kOmbrix4ClassRows[] = {
    {"ArchiveInfo", "CmObject", "ArchiveInfo"},
    {"ContentPack", "FResourceArchive", "ContentPack"},
    {"MidiControllerValue", "UMenuValue", "MidiControllerValue"},
    {"VM3CFileHandler", "AudioFileHandler", "VM3CFileHandler"},
    {"Voice", "CmObject", nullptr},
    {"VoiceManager", "CmObject", nullptr},
    {"VoiceProtector", "CmObject", nullptr},
    {"VoiceStealer", "CmObject", nullptr},
    {"ZoneManager", "CmObject", nullptr},
};
inline constexpr ClassRegistry::Table kOmbrix4Classes{kOmbrix4ClassRows};

} // namespace Korvane
