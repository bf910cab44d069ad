// The media attribute set: named values with a flags word each.
#pragma once

#include "base/audiofiles/mediaattributes/iattributes.h"
#include "base/core/object/cmobject.h"

#include <string>
#include <vector>

namespace Korvane::KrMedia {

// Holds named AttrVariant values with their flags words. Removing a name marks its entry removed
// (flag IAttributes::kRemovedFlag, value emptied) so that a writer can tell a removed value from one
// never set; has/get treat such an entry as missing, and setting the name again revives it.
// Not locked: one thread at a time.
class PAttributes : public CmObject, public IAttributes {
public:
    KR_DECLARE_CMOBJECT(PAttributes, CmObject)

    // Class identifier under which the class factory makes new sets.
    static constexpr FUID cid{0x254502B4, 0xEBEB4C39, 0xA9CA4BE3, 0x8E37338E};

    PAttributes();
    // Copies every entry (values and flags).
    PAttributes(const PAttributes& other);
    PAttributes& operator=(const PAttributes&) = delete;
    ~PAttributes() override;

    tresult queryInterface(const TUID queryIid, void** obj) override;
    KR_DELEGATE_REFCOUNT(CmObject)

    // IAttributes
    bool hasAttribute(const char8* name) override;
    tresult getAttribute(const char8* name, AttrVariant& value) override;
    tresult setAttribute(const char8* name, const AttrVariant& value, int32 flags) override;
    tresult removeAttribute(const char8* name) override;
    int32 countAttributes() override;
    const char8* getAttributeAt(int32 index, int32& flags, AttrVariant& value) override;
    tresult getAttributeFlags(const char8* name, int32& flags) override;
    tresult setAttributeFlags(const char8* name, int32 flags) override;

    // Short forms of the interface.
    bool has(const char8* name) const;
    // The stored value itself (not a copy), or null when missing or removed.
    const AttrVariant* peek(const char8* name) const;
    bool get(const char8* name, AttrVariant& value) const;
    bool set(const char8* name, const AttrVariant& value, int32 flags);
    bool remove(const char8* name);

    // Typed setters (copies; an object gets one reference of its own).
    bool setInt(const char8* name, int64 value, int32 flags);
    bool setFloat(const char8* name, double value, int32 flags);
    bool setString8(const char8* name, const char8* text, int32 flags);
    bool setString16(const char8* name, const char16* text, int32 flags);
    bool setObject(const char8* name, FUnknown* object, int32 flags);

    // Typed getters: true only when present and of that kind. Texts and objects stay owned by the set.
    bool getInt(const char8* name, int64& value) const;
    bool getFloat(const char8* name, double& value) const;
    const char8* getString8(const char8* name) const;
    const char16* getString16(const char8* name) const;
    FUnknown* getObject(const char8* name) const;

    // Removes every entry for real.
    void removeAll();
    // Replaces the contents with a copy of every entry (value and flags) of the other set.
    void copyFrom(const PAttributes& other);
    // Copies one entry from the source with its flags: an object that is a CmObject is cloned, any other
    // object shared with one more reference. A name the source lacks changes nothing; true when copied.
    bool copyAttribute(const char8* name, const PAttributes& source);

private:
    struct Entry {
        std::string name;
        AttrVariant value;
        int32 flags = 0;
    };
    Entry* findEntry(const char8* name);
    const Entry* findEntry(const char8* name) const;

    std::vector<Entry> entries;
};

} // namespace Korvane::KrMedia
