// FAttributeValue: the typed value every entry of an attribute list holds; FStringIDAttribute and
// FIntIDAttribute: the entries themselves, named by a text or by a 32-bit number.
#pragma once

#include "base/core/object/cmobject.h"
#include "base/core/text/fstring.h"

namespace Korvane {

class CmString;

// Offered by objects that can make a copy of themselves for a value that owns them through an interface
// pointer. The copy carries one reference for the caller, or is null.
class ICopyable : public FUnknown {
public:
    static constexpr FUID iid{0xD45406B9, 0x3A2D4443, 0x9DAD9BA9, 0x85A1454B};

    virtual FUnknown* copy() = 0;

protected:
    ~ICopyable() = default;
};

// One value: a signed 64-bit integer, a double, a text, an object, an interface pointer or a plain
// pointer ("member"), with a flags word that tells the kind, who releases what, and a few options.
// The flags word is also the first field of the stored form, so its bits are fixed.
//
// Ownership of objects and interfaces: kShared means the value added a reference of its own, kOwned
// that it took over the caller's; either way the value releases one reference when its value changes
// or it dies. Neither bit: a plain pointer, never released. Texts: without kShared the value owns a
// CmString holding the text; with kShared the value keeps the caller's pointer (borrowed, never freed)
// and kWide tells the width of the characters it points to.
class FAttributeValue : public CmObject {
public:
    KR_DECLARE_CMOBJECT(FAttributeValue, CmObject)

    enum Flags : uint16 {
        kInteger = 0x0001,
        kObject = 0x0002,
        kFloat = 0x0004,
        kString = 0x0008,
        kShared = 0x0010,   // object/interface: own reference; text: borrowed pointer
        kOwned = 0x0020,    // object/interface: the caller's reference taken over
        kNoExport = 0x0040, // option: left out of attribute exports
        kNoCopy = 0x0080,   // option: left out when a list is copied
        kInterface = 0x0100,
        kMember = 0x0200,     // plain pointer owned elsewhere, never released nor written
        kWide = 0x0400,       // the text was last set as wide text
        kFullObject = 0x0800, // option: the object is written in full at every occurrence

        kKindMask = kInteger | kObject | kFloat | kString | kInterface | kMember,
        kOptionMask = kNoExport | kNoCopy | kFullObject,
        kOwnershipMask = kShared | kOwned,
    };

    // Options given to the constructors (the attribute lists also pass them on).
    enum Options : int32 {
        kOptionNoExport = 1,   // sets kNoExport
        kOptionNoCopy = 2,     // sets kNoCopy
        kOptionAppend = 4,     // read by the lists: append a new entry without looking the name up
        kOptionFullObject = 8, // sets kFullObject
    };

    // An empty value; option bits 0, 1 and 3 set kNoExport, kNoCopy and kFullObject.
    explicit FAttributeValue(int32 options = 0);
    // A new value made by copyConstruct.
    FAttributeValue(const FAttributeValue& other);
    FAttributeValue& operator=(const FAttributeValue&) = delete;
    ~FAttributeValue() override;

    // Stored form: the flags word, then the value by its kind (see the .cpp).
    bool read(FObjectArchive& archive) override;
    bool write(FObjectArchive& archive) override;

    // Makes this value a copy of other: an owned object is cloned, a shared one shared with a reference
    // of its own, an owned text copied, a borrowed text kept borrowed; then other's options are added.
    void copyConstruct(const FAttributeValue& other);

    // Setters release the old value first and keep the option bits.
    void setInt(int64 value);
    void setFloat(double value);
    // ownership: 0 (plain), kShared (a reference is added) or kOwned (the caller's is taken over). The
    // pointer already held as an object changes nothing.
    void setObject(CmObject* object, uint16 ownership);
    // The same for an interface pointer.
    void setInterface(FUnknown* object, uint16 ownership);
    void setMember(void* pointer);
    // keepPointer: store the caller's text as it is (borrowed); else the value holds its own copy.
    void setString8(const char8* text, bool keepPointer);
    void setString16(const char16* text, bool keepPointer);
    // Releases the old value; the flags stay.
    void clear();

    // Reading with conversion: texts are scanned as numbers, numbers never become texts, a float is 0
    // as an integer and an integer 0 as a float. Reading a borrowed text in the other width first makes
    // the text owned.
    int64 getInt();
    double getFloat();
    const char8* getString8();
    const char16* getString16();
    const char16* getString() { return getString16(); }
    bool isWideString();

    // The pointer of a member value, else null.
    void* getMember() const { return getKind() == kMember ? value.pointer : nullptr; }
    // The object of an object value (no reference added), else null.
    CmObject* getObject() const { return getKind() == kObject ? value.object : nullptr; }
    // The interface pointer of an interface value (no reference added), else null.
    FUnknown* getInterface() const { return getKind() == kInterface ? value.unknown : nullptr; }
    // The object of an object value, or the CmObject behind an interface value (one that answers the
    // FObject query and is a CmObject); null otherwise. No reference is added.
    CmObject* resolveObject() const;
    // The object of an object value, handing over whatever reference the value held; null stays in its
    // place (kind and flags unchanged). Null for other kinds.
    CmObject* takeObject();
    bool writesFullObject() const { return (flags & kFullObject) != 0; }
    // Replaces a borrowed text by an owned copy of the same width; anything else stays as it is.
    void makeTextOwned();

    uint16 getFlags() const { return flags; }
    uint16 getKind() const { return static_cast<uint16>(flags & kKindMask); }
    // True for a text the value owns (a CmString it made or read).
    bool isOwnedText() const { return getKind() == kString && !(flags & kShared); }

protected:
    // Releases what the old value holds (nothing is changed in the flags or the value word).
    void releaseValue();
    // The CmString behind an owned text or a CmString object, else null.
    CmString* textObject() const;
    void setFlags(uint16 kindAndOwnership) {
        flags = static_cast<uint16>((flags & kOptionMask) | (kindAndOwnership & ~kOptionMask));
    }

    union Value {
        int64 integer;
        double number;
        CmObject* object;
        FUnknown* unknown;
        CmString* string;
        const char8* text8;
        const char16* text16;
        void* pointer;
    };

    Value value{0};
    uint16 flags = 0;
};

// A value with a name: the entry of the name-keyed attribute lists. The name is either an owned copy
// or the caller's text (kept only by the temporary keys that look entries up).
class FStringIDAttribute : public FAttributeValue {
public:
    KR_DECLARE_CMOBJECT(FStringIDAttribute, FAttributeValue)

    // keepNamePointer: refer to the caller's name instead of copying it.
    explicit FStringIDAttribute(const char8* name = nullptr, int32 options = 0, bool keepNamePointer = false);
    FStringIDAttribute(const FStringIDAttribute& other);

    // Name (the streamed String record), then the value.
    bool read(FObjectArchive& archive) override;
    bool write(FObjectArchive& archive) override;

    // Case-sensitive order of the names (against another FStringIDAttribute; anything else is compared
    // as CmObject compares). equals is compare == 0.
    bool equals(const CmObject* other) const override;
    int32 compare(const CmObject* other) const override;

    // Copies other's value, owned name and borrowed name pointer.
    void copyConstruct(const FStringIDAttribute& other);

    // The borrowed name when it is not empty, else the owned one.
    const ConstString& getName() const;

private:
    FString name;
    ConstString borrowedName;
};

// A value with a 32-bit numeric identifier.
class FIntIDAttribute : public FAttributeValue {
public:
    KR_DECLARE_CMOBJECT(FIntIDAttribute, FAttributeValue)

    // The third argument only matches the named entry's constructor; it has no effect.
    explicit FIntIDAttribute(uint32 id = 0, int32 options = 0, bool unused = false);
    FIntIDAttribute(const FIntIDAttribute& other);

    // Identifier (unsigned 32-bit), then the value.
    bool read(FObjectArchive& archive) override;
    bool write(FObjectArchive& archive) override;

    // Unsigned order of the identifiers; equals is identifier equality (anything else is compared as
    // CmObject compares).
    bool equals(const CmObject* other) const override;
    int32 compare(const CmObject* other) const override;

    void copyConstruct(const FIntIDAttribute& other);

    uint32 getId() const { return id; }

private:
    uint32 id;
};

} // namespace Korvane
