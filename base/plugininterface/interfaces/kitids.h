// Text types shared by the kit's interfaces and the table of the kit's interface identifiers.
#pragma once

#include "base/core/object/fuid.h"

namespace Korvane::Qev {

// UTF-16 text unit of the kit's interfaces.
using TChar = char16;
// Fixed text field of records exchanged with hosts: at most 127 characters and a terminating zero.
using String128 = TChar[128];
// Attribute name: a zero-terminated 8-bit text.
using AttrID = const char8*;

// One named identifier of the kit.
struct KitInterfaceId {
    const char8* name;
    FUID iid;
};

// Every interface identifier that host and module agree on, by interface name. Each interface class
// also carries its own as `iid`; this table names them for listing, printing and lookup by name.
inline constexpr KitInterfaceId kKitInterfaceIds[] = {
    {"IComponent", FUID{0xE831FF31, 0xF2D54301, 0x928EBBEE, 0x25697802}},
    {"IAudioProcessor", FUID{0x42043F99, 0xB7DA453C, 0xA569E79D, 0x9AAEC33D}},
    {"IConnectionPoint", FUID{0x70A4156F, 0x6E6E4026, 0x989148BF, 0xAA60D8D1}},
    {"IEditController", FUID{0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E}},
    {"IEditController2", FUID{0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038}},
    {"IUnitInfo", FUID{0x3D4BD6B5, 0x913A4FD2, 0xA886E768, 0xA5EB92C1}},
    {"IMidiMapping", FUID{0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5}},
    {"INoteExpressionController", FUID{0xB7F8F859, 0x41234872, 0x91169581, 0x4F3721A3}},
    {"IKeyswitchController", FUID{0x1F2F76D3, 0xBFFB4B96, 0xB99527A5, 0x5EBCCEF4}},
    {"IXmlRepresentationController", FUID{0xA81A0471, 0x48C34DC4, 0xAC30C9E1, 0x3C8393D5}},
    {"IEditControllerHostEditing", FUID{0xC1271208, 0x70594098, 0xB9DD34B3, 0x6BB0195E}},
    {"IProgramListData", FUID{0x8683B01F, 0x7B354F70, 0xA2651DEC, 0x353AF4FF}},
    {"IUnitData", FUID{0x6C389611, 0xD391455D, 0xB870B833, 0x94A0EFDD}},
    {"IMessage", FUID{0x936F033B, 0xC6C047DB, 0xBB0882F8, 0x13C1E613}},
    {"IAttributeList", FUID{0x1E5F0AEB, 0xCC7F4533, 0xA2544011, 0x38AD5EE4}},
    {"IHostApplication", FUID{0x58E595CC, 0xDB2D4969, 0x8B6AAF8C, 0x36A664E5}},
    {"IComponentHandler", FUID{0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6}},
    {"IComponentHandler2", FUID{0xF040B4B3, 0xA36045EC, 0xABCDC045, 0xB4D5A2CC}},
    {"IComponentHandler3", FUID{0x69F11617, 0xD26B400D, 0xA4B6B964, 0x7B6EBBAB}},
    {"IUnitHandler", FUID{0x4B5147F8, 0x4654486B, 0x8DAB30BA, 0x163A3C56}},
    {"IParamValueQueue", FUID{0x01263A18, 0xED074F6F, 0x98C9D356, 0x4686F9BA}},
    {"IParameterChanges", FUID{0xA4779663, 0x0BB64A56, 0xB44384A8, 0x466FEB9D}},
    {"IEventList", FUID{0x3A2C4214, 0x346349FE, 0xB2C4F397, 0xB9695A44}},
    {"IParameterFinder", FUID{0x0F618302, 0x215D4587, 0xA512073C, 0x77B9D383}},
    {"IContextMenu", FUID{0x2E93C863, 0x0C9C4588, 0x97DBECF5, 0xAD17817D}},
    {"IContextMenuTarget", FUID{0x3CDF2E75, 0x85D34144, 0xBF86D36B, 0xD7C4894D}},
    {"IQev3ToQev2Wrapper", FUID{0x29633AEC, 0x1D1C47E2, 0xBB85B97B, 0xD36EAC61}},
    {"IOtherFormatWrapper", FUID{0xA3B8C6C5, 0xC0954688, 0xB0916F0B, 0xB697AA44}},
    // Interfaces of the core library that the kit uses.
    {"FUnknown", FUID{0x00000000, 0x00000000, 0xC0000000, 0x00000046}},
    {"IPluginBase", FUID{0x22888DDB, 0x156E45AE, 0x8358B348, 0x08190625}},
    {"IPluginFactory", FUID{0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F}},
    {"IPluginFactory2", FUID{0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB}},
    {"IPluginFactory3", FUID{0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931}},
    {"IBStream", FUID{0xC3BF6EA2, 0x30994752, 0x9B6BF990, 0x1EE33E9B}},
    {"IPlugView", FUID{0x5BC32507, 0xD06049EA, 0xA6151B52, 0x2B755B29}},
    {"IHostVersionPrivate", FUID{0x3D464F90, 0x47974F3B, 0xB98D3FC1, 0x5F00BC95}},
};

// The identifier of the named interface, or null when the table does not know the name.
constexpr const FUID* findKitInterfaceId(const char8* name) noexcept {
    if (!name) return nullptr;
    for (const KitInterfaceId& entry : kKitInterfaceIds) {
        const char8* a = entry.name;
        const char8* b = name;
        while (*a && *a == *b) {
            ++a;
            ++b;
        }
        if (*a == *b) return &entry.iid;
    }
    return nullptr;
}

// The name of the interface with the identifier, or null when the table does not hold it.
constexpr const char8* findKitInterfaceName(const FUID& iid) noexcept {
    for (const KitInterfaceId& entry : kKitInterfaceIds)
        if (entry.iid == iid) return entry.name;
    return nullptr;
}

} // namespace Korvane::Qev
