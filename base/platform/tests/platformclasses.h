// Every class record the platform library registers with the class factory, as its registration sites
// declare them (KR_IMPLEMENT_CMOBJECT and its variants, and MetaClass records written out). Its own
// classregistry test compares them with the factory; the tests of the libraries above use the table to
// recognise this library's records.
#pragma once

#include "base/core/tests/classregistrycheck.h"

namespace Korvane {

// Name, parent, class made, class identifier, version, persistent name (see ClassRegistry::Row).
inline constexpr ClassRegistry::Row kPlatformClassRows[] = {
    {"CmRingBuffer", "CmObject", "CmRingBuffer"},
    {"CmTimeStampString", "CmString", "CmTimeStampString"},
    {"FBufferLogger", "FDelegatingLogger", "FBufferLogger"},
    {"FCompiledInComponentDescription", "FComponentDescription", "FCompiledInComponentDescription"},
    {"FComponentDescription", "CmObject", "FComponentDescription"},
    {"FComponentRegistry", "FModuleManager", "FComponentRegistry",
     FUID{0x7EA3DDA1, 0x07904977, 0x97A48588, 0xC1B71185}}, // IComponentRegistry::iid
    {"FConsole", "CmObject", nullptr},
    {"FDebugLogger", "FDelegatingLogger", "FDebugLogger"},
    {"FDelegatingLogger", "CmObject", nullptr},
    {"FHiPerformanceLogger", "FDelegatingLogger", "FHiPerformanceLogger"},
    {"FModule", "FModuleBase", "FModule"},
    {"FModuleBase", "CmObject", "FModuleBase"},
    {"FModuleManager", "CmObject", "FModuleManager"},
    {"FNode", "CmObject", "FNode"},
    {"FNodeID", "FMemoryStream", "FNodeID"},
    {"FPluginComponent", "FComponentDescription", "FPluginComponent"},
    {"FPluginWrapper", "CmObject", "FPluginWrapper"},
    {"FServiceCategory", "CmObject", "FServiceCategory"},
    {"FServiceManager", "CmObject", nullptr},
    {"FStdConsole", "FConsole", "FStdConsole"},
    {"FStreamCounter", "FStream", "FStreamCounter"},
    {"FStreamLogger", "FDelegatingLogger", "FStreamLogger"},
    {"FSystemProcess", "CmObject", "FSystemProcess"},
    {"FTree", "CmObject", "FTree"},
    {"FViewComponent", "CmObject", "FViewComponent"},
    {"NDialUpConnection", "CmObject", "NDialUpConnection",
     FUID{0xBF9D436F, 0xF7924635, 0x89ED1234, 0x829B3E9F}}, // INetHostInfo::iid
    {"NMessage", "FMessage", "NMessage"},
    {"NMessenger", "CmObject", "NMessenger"},
    {"NStampSource", "CmObject", nullptr},
    {"NUrlMsgHandler", "FUrlHandler", "NUrlMsgHandler"},
    {"UFloatDefValue", "UFloatValue", "UFloatDefValue"},
    {"UFloatValue", "UValue", "UFloatValue"},
    {"UIntDefValue", "UIntValue", "UIntDefValue"},
    {"UIntValue", "UValue", "UIntValue"},
    {"UMenuValue", "UIntValue", "UMenuValue"},
    {"UNode", "CmObject", "UNode"},
    {"URationalValue", "UValue", "URationalValue"},
    {"UStringListValue", "UIntValue", "UStringListValue"},
    {"UStringValue", "UValue", "UStringValue"},
    {"UTree", "CmObject", "UTree"},
    {"UValue", "CmObject", "UValue"},
    // Registered by class identifier only.
    {nullptr, nullptr, "CmRingBuffer", FUID{0xEE4CA84A, 0xA1E24609, 0x80F9A499, 0x1415CC26}}, // IRingBuffer::iid
    {nullptr, nullptr, "CrashHookService",
     FUID{0x05C15D6C, 0x3EA341C1, 0xB41A86E4, 0x41AC35FE}}, // ICrashHookService::iid
};
inline constexpr ClassRegistry::Table kPlatformClasses{kPlatformClassRows};

} // namespace Korvane
