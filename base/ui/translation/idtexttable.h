// Tables of integer identifiers and their user-visible (translated) names: names for identifiers and
// identifiers for names.
#pragma once

#include "base/core/text/fstring.h"
#include "base/core/text/translatedtext.h"

namespace Korvane {

// The look-ups are linear scans in entry order through count, idAt and nameAt, so a subclass that
// overrides those changes every look-up. The first entry with a given identifier or name wins.
class IdTextTable {
public:
    virtual ~IdTextTable() = default;

    // The name of the identifier assigned to the string (16-bit); false, string unchanged, when unknown.
    virtual bool getNameInto(int32 id, String& name);
    // The name of the first entry with that identifier, or null.
    virtual const char16* nameOf(int32 id);
    virtual const char16* secondTextOf(int32 id);
    virtual const char16* thirdTextOf(int32 id);
    // The identifier of the first entry of that name (case-sensitive), or -1.
    virtual int32 idOf(const char16* name);
    virtual bool findId(const char16* name, int32& id);
    virtual int32 count() = 0;
    virtual const char16* nameAt(int32 index) = 0;
    virtual const char16* secondTextAt(int32 index) = 0;
    virtual const char16* thirdTextAt(int32 index) = 0;
    virtual int32 idAt(int32 index) = 0;

protected:
    // The index of the first entry with that identifier, or -1.
    int32 indexOf(int32 id);
};

// One entry of a constant table: an identifier and its translatable name.
struct IdTextEntry {
    int32 id;
    TranslatableText* text;
};

// Over a constant array compiled into the program (neither copied nor owned). Names are translated on
// first use and kept in their text constants.
class StaticIdTextTable : public IdTextTable {
public:
    StaticIdTextTable(const IdTextEntry* entries, int32 count) noexcept : entries(entries), entryCount(count) {}

    int32 count() override { return entries ? entryCount : 0; }
    // The entry's translated name; null out of range.
    const char16* nameAt(int32 index) override;
    // None.
    const char16* secondTextAt(int32 index) override;
    // The same as nameAt.
    const char16* thirdTextAt(int32 index) override;
    // The entry's identifier; -1 out of range.
    int32 idAt(int32 index) override;

private:
    const IdTextEntry* entries;
    int32 entryCount;
};

} // namespace Korvane
