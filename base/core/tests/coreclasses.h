// Every class record the core library registers with the class factory, as its registration sites
// declare them (KR_IMPLEMENT_CMOBJECT and its variants, and MetaClass records written out). Its own
// classregistry test compares them with the factory; the tests of the libraries above use the table to
// recognise this library's records.
#pragma once

#include "base/core/tests/classregistrycheck.h"

namespace Korvane {

// Name, parent, class made, class identifier, version, persistent name (see ClassRegistry::Row).
inline constexpr ClassRegistry::Row kCoreClassRows[] = {
    // The alias FAttributes are stored under, which creates them too.
    {"Attributes", nullptr, "FAttributes"},
    {"CmArray", "CmContainer", "CmArray"},
    {"CmAssociation", "CmObject", "CmAssociation"},
    {"CmBTree", "CmContainer", "CmBTree"},
    {"CmBTreeDictionary", "CmBTree", "CmBTreeDictionary"},
    {"CmBuffer", "CmObject", "CmBuffer"},
    {"CmContainer", "CmObject", nullptr},
    {"CmDLinkedList", "CmContainer", "CmDLinkedList"},
    {"CmDate", "CmObject", "CmDate"},
    {"CmDelegatingUnknown", "CmObject", "CmDelegatingUnknown"},
    {"CmDictionary", "CmDLinkedList", "CmDictionary"},
    {"CmHashDictionary", "CmHashTable", "CmHashDictionary"},
    {"CmHashTable", "CmContainer", "CmHashTable"},
    {"CmIDLink", "CmObject", "CmIDLink"},
    {"CmIDLinkedList", "CmContainer", "CmIDLinkedList"},
    {"CmILink", "CmObject", "CmILink"},
    {"CmILinkedList", "CmContainer", "CmILinkedList"},
    {"CmLinkedList", "CmContainer", "CmLinkedList"},
    {"CmObject", nullptr, "CmObject"},
    {"CmOrderedArray", "CmContainer", "CmOrderedArray"},
    {"CmQueue", "CmLinkedList", "CmQueue"},
    {"CmRational", "CmObject", "CmRational"},
    {"CmRegularExpression", "CmObject", "CmRegularExpression"},
    {"CmStack", "CmLinkedList", "CmStack"},
    {"CmString", "CmObject", "CmString"},
    {"CmTime", "CmObject", "CmTime"},
    {"CmTokens", "CmObject", "CmTokens"},
    {"CmUID", "CmObject", "CmUID"},
    {"CmVariant", "CmObject", "CmVariant"},
    {"FAttrBuffer", "CmObject", "FAttrBuffer"},
    {"FAttrList", "CmObject", nullptr},
    {"FAttributeValue", "CmObject", "FAttributeValue"},
    {"FAttributes", "CmObject", "FAttributes", {}, 0, "Attributes"},
    {"FFileType", "CmObject", "FFileType"},
    {"FFloatList", "FAttrList", "FFloatList"},
    {"FIntIDAttribute", "FAttributeValue", "FIntIDAttribute"},
    {"FIntList", "FAttrList", "FIntList"},
    {"FMemoryStream", "FStream", "FMemoryStream"},
    {"FMessage", "CmObject", "FMessage"},
    {"FObjectList", "FAttrList", "FObjectList"},
    {"FStream", "CmObject", nullptr},
    {"FStringIDAttribute", "FAttributeValue", "FStringIDAttribute"},
    {"FStringList", "FAttrList", "FStringList"},
    {"FSubList", "FAttrList", "FSubList"},
    {"FXmlInstance", "FXmlObject", nullptr},
    {"FXmlObject", "CmObject", nullptr},
    {"FXmlReference", "FXmlObject", nullptr},
    // Registered by class identifier only.
    {nullptr, nullptr, "CmDate", FUID{0x4EB6B471, 0x20754DB3, 0xB0734209, 0xEC3F24C1}}, // IDate::iid
    {nullptr, nullptr, "CmDate", FUID{0x7B671324, 0x77274BAC, 0xB4784F83, 0xADA71F13}}, // IDateModifier::iid
    // AttributeBag, which names no class of its own.
    {nullptr, nullptr, "CmObject", FUID{0xDA76D0E4, 0x50CA4F1F, 0xB5CF917F, 0xC146583D}}, // IAttributeBag::iidAlternate
    {nullptr, nullptr, "CmObject", FUID{0xE72A95FB, 0xCBBC460E, 0xB8DEDE53, 0x82F79F25}}, // IAttributeBag::iid
    {nullptr, nullptr, "CmRational", FUID{0x94F7B7B9, 0x6A4B4DC6, 0xBB2BEF48, 0x7D9EEF7D}},    // IRational::iid
    {nullptr, nullptr, "CmTime", FUID{0xAB108A08, 0x4C06492A, 0xB99ED679, 0x43466024}},        // ITime::iid
    {nullptr, nullptr, "FAttributes", FUID{0x1382126A, 0xFECA4871, 0x97D52A45, 0xB042AE99}},   // IAttributes2::iid
    {nullptr, nullptr, "FAttributes", FUID{0xFA1E32F9, 0xCA6D46F5, 0xA982F956, 0xB1191B58}},   // IAttributes::iid
    {nullptr, nullptr, "FMemoryStream", FUID{0x0E7533ED, 0x80DA4E2B, 0x9DC36529, 0xC304A5DF}}, // IMemoryStream::iid
    {nullptr, nullptr, "FMessage", FUID{0x9B3554AA, 0x04E94449, 0x9034D05B, 0x61F454F0}},      // INamedMessage::iid
    {nullptr, nullptr, "FMessage", FUID{0xBA8586DE, 0xFC4A4737, 0x9BAD0542, 0xC8E6B953}}, // INamedMessage::iidAlternate
    {nullptr, nullptr, "FMessenger", FUID{0xC3BB1A7E, 0x4A0042AB, 0x95143F8E, 0x6042499D}}, // IMessenger::iid
};
inline constexpr ClassRegistry::Table kCoreClasses{kCoreClassRows};

} // namespace Korvane
