// AttrVariant: the small tagged value that attribute interfaces pass across module boundaries.
// One 16-bit type word and one 8-byte value word; the owner bit says whether the value owns the
// text or the object reference it points to. A copy always owns its text or object.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {

class FUnknown;

struct AttrVariant {
    // Bits of the type word. 0 means empty.
    enum : uint16 {
        kInteger = 1,   // signed 64-bit integer
        kFloat = 2,     // double
        kString8 = 4,   // zero-terminated 8-bit text
        kObject = 8,    // interface pointer
        kOwner = 16,    // the value owns its text (freed with the C heap) or one reference of its object
        kString16 = 32, // zero-terminated 16-bit text
    };

    uint16 type = 0;
    union {
        int64 intValue = 0;
        double floatValue;
        const char8* string8;
        const char16* string16;
        FUnknown* object;
    };

    AttrVariant() = default;
    // Holds an object; with owner set the value takes over one reference from the caller.
    AttrVariant(FUnknown* obj, bool owner);
    AttrVariant(const AttrVariant& other) { copyConstruct(other); }
    AttrVariant& operator=(const AttrVariant& other) { return assign(other); }
    ~AttrVariant() { empty(); }

    // Values that keep what they are given without owning it.
    static AttrVariant constructInt(int64 value);
    static AttrVariant constructFloat(double value);
    static AttrVariant fromString8(const char8* text);
    static AttrVariant initString16(const char16* text);

    // Copies other into this (uninitialised or empty) value: non-null texts are duplicated and objects
    // get a reference of their own, and the owner bit is then set; everything else is copied as it is.
    void copyConstruct(const AttrVariant& other);
    // Empties this value and copies other into it. Safe when other is this value, or when other only
    // points at what this value owns.
    AttrVariant& assign(const AttrVariant& other);
    // Frees an owned text or releases an owned object, then type and value become 0.
    void empty();

    // Setters empty the value first; what they are given is held without ownership.
    void setInt(int64 value);
    void setFloat(double value);
    void setString8(const char8* text);
    void setString16(const char16* text);
    void setObject(FUnknown* obj);

    void setOwner(bool state);
    bool isOwned() const { return (type & kOwner) != 0; }

    // The type word without the owner bit.
    uint16 getType() const { return static_cast<uint16>(type & ~kOwner); }

    // Getters answer 0 or null when the value is of another kind.
    int64 getInt() const { return (type & kInteger) ? intValue : 0; }
    double getFloat() const { return (type & kFloat) ? floatValue : 0.0; }
    const char8* getString8() const { return (type & kString8) ? string8 : nullptr; }
    const char16* getString16() const { return (type & kString16) ? string16 : nullptr; }
    FUnknown* getObject() const { return (type & kObject) ? object : nullptr; }
};

static_assert(sizeof(AttrVariant) == 16, "AttrVariant is a 16-byte record crossing module boundaries");

} // namespace Korvane
