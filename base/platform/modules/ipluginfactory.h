// The class factory of a plug-in module and the records it hands to hosts.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

// Records exchanged with hosts: fixed little-endian layout, 8-bit texts zero-terminated and zero-filled,
// wide texts UTF-16, zero-terminated and zero-filled.

// The module's vendor (452 bytes).
struct PluginFactoryInfo {
    static constexpr int32 kNameSize = 64;
    static constexpr int32 kURLSize = 256;
    static constexpr int32 kEmailSize = 128;

    char8 vendor[kNameSize];
    char8 url[kURLSize];
    char8 email[kEmailSize];
    int32 flags;
};
static_assert(sizeof(PluginFactoryInfo) == 452);

// A class the factory can create, short 8-bit form (116 bytes).
struct PluginClassInfo {
    static constexpr int32 kManyInstances = 0x7FFFFFFF; // cardinality: any number of instances
    static constexpr int32 kCategorySize = 32;
    static constexpr int32 kNameSize = 64;

    TUID cid;
    int32 cardinality;
    char8 category[kCategorySize];
    char8 name[kNameSize];
};
static_assert(sizeof(PluginClassInfo) == 116);

// A class the factory can create, whole 8-bit form (440 bytes; the first 116 are the short form).
struct PluginClassInfo2 {
    static constexpr int32 kCategorySize = 32;
    static constexpr int32 kNameSize = 64;
    static constexpr int32 kSubCategoriesSize = 128;
    static constexpr int32 kVendorSize = 64;
    static constexpr int32 kVersionSize = 64;

    TUID cid;
    int32 cardinality;
    char8 category[kCategorySize];
    char8 name[kNameSize];
    uint32 classFlags;
    char8 subCategories[kSubCategoriesSize];
    char8 vendor[kVendorSize];
    char8 version[kVersionSize];
    char8 kitVersion[kVersionSize];
};
static_assert(sizeof(PluginClassInfo2) == 440);

// A class the factory can create, wide form (696 bytes).
struct PluginClassInfoWide {
    static constexpr int32 kCategorySize = 32;
    static constexpr int32 kNameSize = 64;
    static constexpr int32 kSubCategoriesSize = 128;
    static constexpr int32 kVendorSize = 64;
    static constexpr int32 kVersionSize = 64;

    TUID cid;
    int32 cardinality;
    char8 category[kCategorySize];
    char16 name[kNameSize];
    uint32 classFlags;
    char8 subCategories[kSubCategoriesSize];
    char16 vendor[kVendorSize];
    char16 version[kVersionSize];
    char16 kitVersion[kVersionSize];
};
static_assert(sizeof(PluginClassInfoWide) == 696);

// Lists the module's classes and creates them by class identifier.
// The slot order is shared with hosts and must not change.
class IPluginFactory : public FUnknown {
public:
    static constexpr FUID iid{0x7A4D811C, 0x52114A1F, 0xAED9D2EE, 0x0B43BF9F};

    virtual tresult getFactoryInfo(PluginFactoryInfo* info) = 0;
    virtual int32 getClassCount() = 0;
    virtual tresult getClassInfo(int32 index, PluginClassInfo* info) = 0;
    // Creates an object of the class cid and answers its interface iid in obj.
    virtual tresult createInstance(const TUID cid, const TUID iid, void** obj) = 0;

protected:
    ~IPluginFactory() = default;
};

class IPluginFactory2 : public IPluginFactory {
public:
    static constexpr FUID iid{0x0007B650, 0xF24B4C0B, 0xA464EDB9, 0xF00B2ABB};

    virtual tresult getClassInfo2(int32 index, PluginClassInfo2* info) = 0;

protected:
    ~IPluginFactory2() = default;
};

class IPluginFactory3 : public IPluginFactory2 {
public:
    static constexpr FUID iid{0x4555A2AB, 0xC1234E57, 0x9B122910, 0x36878931};

    virtual tresult getClassInfoWide(int32 index, PluginClassInfoWide* info) = 0;
    // The host passes its context; the factory learns from it what kind of host it runs in.
    virtual tresult setHostContext(FUnknown* context) = 0;

protected:
    ~IPluginFactory3() = default;
};

} // namespace Korvane
