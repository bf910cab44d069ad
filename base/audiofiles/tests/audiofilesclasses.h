// Every class record the audiofiles library registers with the class factory, as its registration sites
// declare them (KR_IMPLEMENT_CMOBJECT and its variants, and MetaClass records written out). Its own
// classregistry test compares them with the factory; the tests of the libraries above use the table to
// recognise this library's records.
#pragma once

#include "base/core/tests/classregistrycheck.h"

namespace Korvane {

// Name, parent, class made, class identifier, version, persistent name (see ClassRegistry::Row).
inline constexpr ClassRegistry::Row kAudioFilesClassRows[] = {
    {"ABroadcastAttrController", "CmObject", "ABroadcastAttrController"},
    {"AClusterSegment", "CmObject", "AClusterSegment"},
    {"AiffRexData", "CmObject", "PAudioSlices"},
    {"AIXmlAttributes", "CmObject", "AIXmlAttributes"},
    {"AIXmlHandler", "CmObject", "AIXmlHandler",
     FUID{0x3D99ADC1, 0xD38E4C3B, 0x9C1EC049, 0x4A907D2F}}, // IXmlHandler::iid
    {"AIXmlReader2", "XmlHandler", "AIXmlReader2"},
    {"AIXmlWriter", "FXmlWriter", "AIXmlWriter"},
    {"AMetaHandler", "CmObject", "AMetaHandler"},
    {"ASpeakerArrangement", "CmObject", "ASpeakerArrangement"},
    {"ASpeakerProperty", "CmObject", "ASpeakerProperty"},
    {"AudioBlockBuffer", "CmIDLink", "AudioBlockBuffer"},
    {"AudioBlockBuffers", "CmIDLink", "AudioBlockBuffers"},
    {"AudioBuffer", "CmObject", "AudioBuffer"},
    {"AudioCluster", "AudioStream", "AudioCluster"},
    {"AudioFile", "AudioStream", "AudioFile"},
    {"AudioFileHandler", "CmObject", nullptr},
    {"AudioFormat", "CmObject", "AudioFormat"},
    {"AudioStream", "CmObject", nullptr},
    {"PAttributes", "CmObject", "PAttributes",
     FUID{0x254502B4, 0xEBEB4C39, 0xA9CA4BE3, 0x8E37338E}}, // PAttributes::cid
    {"MDataNode", "CmObject", nullptr},
    {"MListNode", "MDataNode", nullptr},
    {"PAudioClip", "PMediaDescriptor", "PAudioClip", {}, 4},
    {"PMediaDescriptor", "MListNode", "PMediaDescriptor", {}, 1},
    {"UHostList", "CmObject", "UHostList", FUID{0x8E8562D8, 0x67F54576, 0x817561CF, 0xC2B134E3}}, // IHostList::iid
    // Registered by class identifier only.
    {nullptr, nullptr, "AudioFile", FUID{0x98ECBB42, 0x93A14849, 0x98FE6F8C, 0x40EC22D3}}, // IAudioFileReader::iid
    {nullptr, nullptr, "AudioFile", FUID{0xA03CBE81, 0xE5DB473E, 0xA9082368, 0x6A34D4BF}}, // IAudioFileCreator::iid
};
inline constexpr ClassRegistry::Table kAudioFilesClasses{kAudioFilesClassRows};

} // namespace Korvane
