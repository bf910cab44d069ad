// CmVariant: the object model's dynamically typed value.
#pragma once

#include "base/core/object/cmobject.h"

namespace Korvane {

struct AttrVariant;
class String;

// Holds one 64-bit integer, double, 8-bit text, wide text or CmObject, with conversions between the
// kinds, equality and order across kinds, an attribute form, and conversion to and from AttrVariant.
//
// The type word holds one kind bit and the owner bit. With the owner bit a text buffer belongs to the
// variant (allocated with new[], freed with delete[]) or the variant holds one reference on its object.
// Note that these bits differ from AttrVariant's; the conversions map between the two.
//
// Not stored in archives (read and write are CmObject's); hash is CmObject's (address).
class CmVariant : public CmObject {
public:
    KR_DECLARE_CMOBJECT(CmVariant, CmObject)

    enum : uint16 {
        kEmpty = 0,
        kInteger = 1,   // int64
        kObject = 2,    // CmObject pointer, may be null
        kFloat = 4,     // double
        kString8 = 8,   // zero-terminated 8-bit text, may be null
        kString16 = 16, // zero-terminated wide text, may be null
        kOwner = 32,
    };

    // Empty (type 0, value 0).
    CmVariant();
    // Integer (type 1).
    explicit CmVariant(int64 value);
    explicit CmVariant(int32 value) : CmVariant(static_cast<int64>(value)) {}
    // Float (type 4).
    explicit CmVariant(double value);
    // Points at the wide text without copying it (type 16): the text must outlive the variant's use.
    explicit CmVariant(const char16* text);
    // Empty, then assign.
    CmVariant(const CmVariant& other);
    // Assign; nothing happens for the variant itself.
    CmVariant& operator=(const CmVariant& other);
    // clear.
    ~CmVariant() override;

    // --- Setting ---

    // Frees an owned text or releases an owned object (the value is then null); then the type word
    // becomes 0. A value that was not owned stays in the value word.
    void clear();
    // clear, then the text: an own copy with copy set (type 40), else the pointer itself (type 8; also
    // for a null text). Returns the new type word.
    uint16 setString8(const char8* text, bool copy);
    // The same for wide text: type 48 with a copy, else 16.
    uint16 setString16(const char16* text, bool copy);
    // clear, then type 2: the CmObject behind the interface (no reference kept), or, for any other
    // interface, a new CmDelegatingUnknown wrapping it, owned (null when it cannot be made).
    void setObject(FUnknown* unknown);
    // Sets or clears the owner bit only. Setting it on a text hands over a buffer made with new[].
    void setOwner(bool state);
    // A text that is not owned (type exactly 8 or 16, pointer set) is replaced by an own copy.
    void makeOwned();
    // clear, then other's kind: texts copied (owned), objects cloned (owned); null texts and objects,
    // integers and floats copied as they are. other must be a different variant.
    void assign(const CmVariant& other);

    // --- Reading ---

    uint16 getTypeWord() const { return type; }
    // The kind: the type word without the owner bit.
    uint16 getType() const { return static_cast<uint16>(type & ~kOwner); }
    bool isOwned() const { return (type & kOwner) != 0; }
    bool isEmpty() const { return type == kEmpty; }
    // 8-bit or wide text.
    bool isText() const { return getType() == kString8 || getType() == kString16; }

    // Integer: as it is; float: truncated toward zero; 8-bit text: the number at its start (white space
    // skipped), else 0; wide text: the first number found anywhere in it, else 0; anything else 0.
    int64 getInt() const;
    // The same for doubles.
    double getFloat() const;
    // The value as text: texts as they are (an 8-bit text stays 8-bit; a null text is empty), integers
    // "%I64d", floats with two decimals, a CmString object's text, a CmTime's date and time texts.
    // False, with out unchanged, for other objects, a null object and the empty variant.
    bool toString(String& out) const;
    // The object when it is set and of the class (base classes included); else null. No reference.
    CmObject* getObjectOfType(const char8* className) const;
    // The raw value word of each kind; meaningful only for the variant's kind.
    int64 getIntValue() const { return intValue; }
    double getFloatValue() const { return floatValue; }
    const char8* getString8() const { return getType() == kString8 ? string8 : nullptr; }
    const char16* getString16() const { return getType() == kString16 ? string16 : nullptr; }
    CmObject* getObject() const { return getType() == kObject ? object : nullptr; }

    // --- AttrVariant ---

    // clear, then from the tagged value: integers and floats as they are, texts copied (a null text
    // stays a null text), objects through setObject; an object handed over with the tagged value's
    // ownership gets a reference of its own. Any other type leaves the variant empty.
    void fromAttrVariant(const AttrVariant& source);
    // A new tagged value: numbers as they are, texts as the same pointers (not owned), an object with a
    // reference of its own when this variant owns it and as a plain pointer otherwise; a null object and
    // the empty variant give an empty one.
    AttrVariant toAttrVariant() const;
    // Writes into an existing tagged value through its setters. An owning target gets copies of texts
    // and a reference on objects and stays owning; any other target gets the pointers.
    void copyToAttrVariant(AttrVariant& target) const;

    // --- Comparison ---

    // An empty variant equals only an empty one; two texts compare as texts (case-sensitive); other
    // mixed kinds by their doubles; same kinds by value (two null objects are not equal).
    bool equals(const CmVariant& other) const;
    // -1, 0 or 1: same-kind texts and objects by their own order; texts of both widths as texts;
    // everything else by the doubles (unordered NaN gives -1).
    int32 compare(const CmVariant& other) const;
    // The above for another CmVariant; else CmObject's identity and address order.
    bool equals(const CmObject* other) const override;
    int32 compare(const CmObject* other) const override;

    // --- Attributes ---

    // "type" (the type word), then by kind "fValue", "str" (copied), "obj" (plain pointer, only when
    // set) or "lValue" (the raw value word). True.
    bool storeAttributes(FAttributes& attributes) override;
    // Reads "type", then the entry of its kind; texts become own copies, an object is held with a
    // reference. A missing or invalid "type" answers false and leaves the variant unchanged. A missing
    // "fValue" or "lValue" leaves the value word; a missing "str" or "obj" gives a null one.
    bool restoreAttributes(FAttributes& attributes) override;

private:
    uint16 type = kEmpty;
    union {
        int64 intValue = 0;
        double floatValue;
        const char8* string8;
        const char16* string16;
        CmObject* object;
    };
};

// Order of two tagged values (-1, 0 or 1): first by type (without the owner bit), larger types last;
// then integers and floats by value (NaN as equal), texts ignoring case (null texts last), objects by
// the CmObjects behind them (null objects first).
int32 compareAttrVariants(const AttrVariant& a, const AttrVariant& b);

} // namespace Korvane
