// CmString: the text value of the object model, and the splitting of a text into CmStrings.
#pragma once

#include "base/core/object/cmobject.h"
#include "base/core/object/istring.h"
#include "base/core/text/fstring.h"

namespace Korvane {

struct AttrVariant;
class CmContainer;

// A CmObject owning one FString: kept in containers, sorted and hashed by its text, written to archives
// as the streamed String record, stored in attribute lists under "s", and handed across interface
// boundaries through IStringResult and IString.
class CmString : public CmObject, public FString, public IStringResult, public IString {
public:
    KR_DECLARE_CMOBJECT(CmString, CmObject)

    // Empty text.
    CmString() = default;
    // At most count characters of an 8-bit / wide text, up to its zero when terminated is set or count
    // is -1; the text keeps that width.
    CmString(const char8* text, int32 count = -1, bool terminated = true);
    CmString(const char16* text, int32 count = -1, bool terminated = true);
    // At most count characters of any string (-1: all), keeping its width.
    CmString(const ConstString& source, int32 count = -1);
    // The text from a tagged value: a text, or the decimal form of a number; anything else is empty.
    explicit CmString(const AttrVariant& value);
    // A new object with its own count and a copy of the text (same width, every character).
    CmString(const CmString& other);
    ~CmString() override;

    // IStringResult and IString answer with their own parts; everything else goes to FObject.
    tresult queryInterface(const TUID queryIid, void** obj) override;
    KR_DELEGATE_REFCOUNT(CmObject)

    // With another CmString: the case-sensitive text comparison; else CmObject's identity and address
    // order.
    bool equals(const CmObject* other) const override;
    int32 compare(const CmObject* other) const override;
    // The hash of the text in its current width modulo size; 0 without text.
    uint32 hash(uint32 size) const override;
    // The streamed String record of the text.
    bool read(FObjectArchive& archive) override;
    bool write(FObjectArchive& archive) override;
    // The text under "s" (copied); restoring fails and leaves the text alone without a text there.
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    // IStringResult and IString: the text becomes the 8-bit text.
    void assign8(const char8* text) override;
    // IString.
    void assignWide(const char16* text) override;
    const char8* text8() override;
    const char16* text16() override;
    // Takes over a C heap block holding a zero-terminated text of the given width (null: empty text).
    void adoptBuffer(void* buffer, bool wide) override;
    bool isWide() override;

    using ConstString::compare;
    using ConstString::isWide;
    using String::text16;
    using String::text8;
};

// The empty FString getters hand out when they have no text.
extern const FString emptyFString;

// Splits a text at each occurrence of the separator into new CmStrings added to the container, which is
// made owning. Pieces are trimmed of white space when asked; empty pieces are dropped, except that an
// empty last piece is kept unless dropEmptyLast is set. Returns the container's count afterwards.
int32 splitTextToStrings(const char8* text, CmContainer& container, char8 separator, bool trim, bool dropEmptyLast);
int32 splitTextToStrings(const char16* text, CmContainer& container, char16 separator, bool trim, bool dropEmptyLast);

} // namespace Korvane
