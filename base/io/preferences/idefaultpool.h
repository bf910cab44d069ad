// The accessor interface of a preferences store and the file interface of a standalone store.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

// Every accessor names a group and a key; a missing group is made (empty); false, 0 or null when there
// is no group (empty group name, store shut down).
class IDefaultPool : public FUnknown {
public:
    static constexpr FUID iid{0x1464F3B4, 0x08D64A65, 0xAFB8066A, 0x898649A4};

    virtual bool setInt(const char8* group, const char8* key, int32 value) = 0;
    virtual bool getInt(const char8* group, const char8* key, int32& value) = 0;
    virtual bool setFloat(const char8* group, const char8* key, double value) = 0;
    virtual bool getFloat(const char8* group, const char8* key, double& value) = 0;
    virtual bool setString8(const char8* group, const char8* key, const char8* text) = 0;
    virtual const char8* getString8(const char8* group, const char8* key) = 0;
    // A CmObject is stored as an object entry (answer of the list); any other pointer as an interface
    // entry (answer 0). The caller's reference is taken over.
    virtual bool setObject(const char8* group, const char8* key, FUnknown* object) = 0;
    virtual FUnknown* getObject(const char8* group, const char8* key) = 0;
    virtual bool setString16(const char8* group, const char8* key, const char16* text) = 0;
    virtual const char16* getString16(const char8* group, const char8* key) = 0;
    virtual bool setString(const char8* group, const char8* key, const char16* text) = 0;
    virtual const char16* getString(const char8* group, const char8* key) = 0;

protected:
    ~IDefaultPool() = default;
};

// Further identifiers a store answers with its IDefaultPool.
inline constexpr FUID kDefaultPoolIid2{0x6A534E7E, 0xFB5C424C, 0x8FA86035, 0x6CAA9C13};
inline constexpr FUID kDefaultPoolIid3{0x14960B00, 0xA15411D5, 0xBECC00A0, 0xC9A636BC};

class IDefaultPoolFile : public FUnknown {
public:
    static constexpr FUID iid{0x29B1D8E3, 0x917342F5, 0xB2D5ED9B, 0x77AB84DF};

    virtual bool load(const char8* fileName, const char8* rootName) = 0;
    virtual bool save(const char8* fileName, const char8* rootName) = 0;

protected:
    ~IDefaultPoolFile() = default;
};

} // namespace Korvane
