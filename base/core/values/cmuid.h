// CmUID: a 16-byte identifier as an object-model value (class and content identifiers in containers,
// archives and attribute lists).
#pragma once

#include "base/core/object/cmobject.h"
#include "base/core/object/fuid.h"

namespace Korvane {

class String;

// Archive form: the streamed String record of 32 upper-case hexadecimal digits, two per byte in memory
// order (byte 0 first). Attribute form: "GUID", the 32-digit text of FUID::toString (whose first three
// fields read as numbers, so the two texts differ in the order of the first eight bytes' digits).
class CmUID : public CmObject {
public:
    KR_DECLARE_CMOBJECT(CmUID, CmObject)

    // The zero identifier.
    CmUID() noexcept = default;
    // 16 bytes in memory layout; null gives the zero identifier.
    explicit CmUID(const char8* bytes) noexcept : uid(bytes) {}
    CmUID(uint32 word1, uint32 word2, uint32 word3, uint32 word4) noexcept : uid(word1, word2, word3, word4) {}
    explicit CmUID(const FUID& id) noexcept : uid(id) {}
    CmUID(const CmUID& other) noexcept : CmObject(other), uid(other.uid) {}
    ~CmUID() override;

    const FUID& getUID() const { return uid; }
    void setUID(const FUID& id) { uid = id; }

    // Sets the string to the 32-digit text of FUID::toString and returns it.
    String& toString(String& string) const;

    // Another CmUID with the same 16 bytes; compare and hash stay CmObject's (by address).
    bool equals(const CmObject* other) const override;
    // Reads the digit record: each pair of characters is one byte in memory order (a character that is
    // no hexadecimal digit counts as 0), for as many pairs as there are, at most 16; bytes without a pair
    // keep their value. False, with the identifier unchanged, when the record cannot be read.
    bool read(FObjectArchive& archive) override;
    // Writes the digit record; true when it was written whole.
    bool write(FObjectArchive& archive) override;
    // "GUID" as a wide text (copied); true.
    bool storeAttributes(FAttributes& attributes) override;
    // Parses "GUID" with FUID::fromString; false, with the identifier unchanged, when it is missing or
    // not 32 hexadecimal digits.
    bool restoreAttributes(FAttributes& attributes) override;

private:
    FUID uid;
};

} // namespace Korvane
