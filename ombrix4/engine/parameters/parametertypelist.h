// Parameter types whose values are chosen from a list, are MIDI quantities, or are free text.
#pragma once

#include "ombrix4/engine/parameters/parametertype.h"

#include <cstdarg>
#include <string>
#include <vector>

namespace Korvane {
class FPath;
class FFileType;
class UMenuValue;
} // namespace Korvane

namespace Ombrix {

// Decides which entries of a string list are offered.
class IParameterTypeStringListFilter {
public:
    virtual bool isEntryOffered(int32 index) const = 0;

protected:
    ~IParameterTypeStringListFilter() = default;
};

//------------------------------------------------------------------------------------------------------
// A choice among texts; plain value i is entry i. An entry may begin with "~" (a separator line before it
// in a menu) and hold submenu names separated by "\" ("Bus\Bus 16"); the text shown for a value is the
// entry without both.
class ParameterTypeStringList : public ParameterTypeInt {
public:
    // Entries: the texts up to a null argument, referenced. Range 0..count-1 (0..1 for a count of 1), or
    // 0..(number of texts - 1) for a count of 0 or less.
    ParameterTypeStringList(int32 count, const char16* text, ...) noexcept;
    // Entries from a null-terminated array: at most count of them for a count of 1 or more, else all.
    ParameterTypeStringList(int32 count, const char16* const* texts) noexcept;
    // An empty list with range 0..1.
    ParameterTypeStringList() noexcept;
    ~ParameterTypeStringList() override;

    bool fromString(const char16* text, double& normalized) const override;
    bool toString(double normalized, char16* buffer, int32 size) const override;
    Korvane::UValue* createValue() const override;
    ParameterType* clone() const override;
    // The entry text as stored (with its markup), or null when the filter refuses the index or the index
    // is outside the entries.
    virtual const char16* getEntry(const IParameterTypeStringListFilter* filter, int32 index) const;

    int32 getEntryCount() const { return static_cast<int32>(entries.size()); }
    bool matchesLastPathSegment() const { return matchLastPathSegment; }
    bool ownsEntryTexts() const { return ownsTexts; }

    // Set-up only (before the list is shared): removes every entry equal to text; returns the count.
    int32 removeEntries(const char16* text);
    // Marks the entries as allocated for this list (freed with it, with delete[]).
    void setOwnsTexts() { ownsTexts = true; }

    // The text shown for an entry: without a leading "~" and from after its last "\".
    static const char16* displayText(const char16* entry);

protected:
    // Builds the list from a null-terminated array, with the counting rule of the constructors.
    void initEntries(int32 count, const char16* const* texts);
    // The same from text and the rest of a null-ended argument list (every text is kept).
    void initEntries(int32 count, const char16* text, va_list rest);
    // The range for the count: 0..count-1 (0..1 for a count of 1), or over every entry for a count of 0
    // or less.
    void setRangeFor(int32 count);
    // A null-terminated array of owned copies of every entry (for clone).
    const char16** copyEntries() const;
    // The form typed text is compared with.
    const char16* comparedForm(const char16* entry) const;

    std::vector<const char16*> entries;
    bool matchLastPathSegment = false;
    bool ownsTexts = false;
};

// A string list whose value object is a menu (entries' "\" paths become submenus).
class ParameterTypeMenuStringList : public ParameterTypeStringList {
public:
    ParameterTypeMenuStringList(int32 count, const char16* text, ...) noexcept;
    ParameterTypeMenuStringList(int32 count, const char16* const* texts) noexcept;
    ParameterTypeMenuStringList() noexcept;

    Korvane::UValue* createValue() const override;
    ParameterType* clone() const override;
};

// A menu of the files of one file type found below a folder; entries are their paths relative to it.
class ParameterTypeMenuFileList : public ParameterTypeMenuStringList {
public:
    ParameterTypeMenuFileList(const Korvane::FPath& folder, int32 listingFlag, const Korvane::FFileType* fileType);

    ParameterType* clone() const override;

protected:
    explicit ParameterTypeMenuFileList(const char16* const* texts) noexcept;
};

//------------------------------------------------------------------------------------------------------
// A MIDI port and channel: plain p is port p / 16 ("A", "B", ...) and channel p % 16 + 1; with the omni
// choice the maximum (16 x port count) is "omni".
class ParameterTypeMidiChannel : public ParameterTypeInt {
public:
    ParameterTypeMidiChannel(int32 portCount, bool withOmni) noexcept;
    ParameterTypeMidiChannel(int32 minimum, int32 maximum) noexcept;

    bool fromString(const char16* text, double& normalized) const override;
    bool toString(double normalized, char16* buffer, int32 size) const override;
    Korvane::UValue* createValue() const override;
    ParameterType* clone() const override;
};

// A MIDI note number 0..127 shown as a note name ("C  3").
class ParameterTypeMidiNote : public ParameterTypeInt {
public:
    ParameterTypeMidiNote(int32 minimum = 0, int32 maximum = 127) noexcept;

    bool fromString(const char16* text, double& normalized) const override;
    bool toString(double normalized, char16* buffer, int32 size) const override;
    ParameterType* clone() const override;
};

// A MIDI key: a note name, or -1 for no key ("Off").
class ParameterTypeMidiKey : public ParameterTypeMidiNote {
public:
    ParameterTypeMidiKey(int32 minimum = -1, int32 maximum = 127) noexcept;

    bool fromString(const char16* text, double& normalized) const override;
    bool toString(double normalized, char16* buffer, int32 size) const override;
    ParameterType* clone() const override;
};

// A MIDI controller number; the ranges text ("0:129;") lists the allowed numbers, a non-empty off text
// adds the value -1.
class ParameterTypeMidiController : public ParameterTypeInt {
public:
    ParameterTypeMidiController(int32 standardSet, const char16* rangesText = nullptr, const char16* offText = nullptr);

    bool fromString(const char16* text, double& normalized) const override;
    bool toString(double normalized, char16* buffer, int32 size) const override;
    Korvane::UValue* createValue() const override;
    ParameterType* clone() const override;

    int32 getStandardSet() const { return standardSet; }
    const char16* getRangesText() const { return rangesText.c_str(); }
    const char16* getOffText() const { return offText.c_str(); }
    // The ranges the value object offers: the ranges text, or by default "0:255;" ("-1:255;" with an
    // off text).
    const char16* getValueRanges() const;

protected:
    int32 standardSet;
    std::u16string rangesText;
    std::u16string offText;
};

//------------------------------------------------------------------------------------------------------
// Free text, edited only through its value object (no text conversion of its own).
class ParameterTypeString : public ParameterType {
public:
    explicit ParameterTypeString(const char16* initialText = nullptr) noexcept;

    bool fromString(const char16* text, double& normalized) const override;
    bool toString(double normalized, char16* buffer, int32 size) const override;
    Korvane::UValue* createValue() const override;
    int32 getTypeCode() const override { return kTypeString; }
    ParameterType* clone() const override;

    const char16* getInitialText() const { return initialText; }

protected:
    const char16* initialText;
};

// Free text whose value object stores its data as UTF-8.
class ParameterTypeStringUTF8 : public ParameterTypeString {
public:
    explicit ParameterTypeStringUTF8(const char16* initialText = nullptr) noexcept;

    Korvane::UValue* createValue() const override;
    ParameterType* clone() const override;
};

// Fills a menu value from the entries of a list (the value is told that its menu is rebuilt): a leading
// "~" adds a separator before the entry, "\" separated names are submenus (created when missing), the last
// segment is an item tagged with the entry index. Then the value's maximum is set to the list's.
void buildParameterMenu(const ParameterTypeStringList& type, Korvane::UMenuValue& value);

//------------------------------------------------------------------------------------------------------
// Note names: "C " "C#" "D " ... "B" and the octave (note 60 is "C  3", note 0 "C -2").
// False for numbers outside 0..127.
bool noteNumberToText(int32 note, char16* buffer, int32 size);
// "Off" for -1, else as noteNumberToText; true.
bool keyNumberToText(int32 key, char16* buffer, int32 size);
// The note number of a typed note ("C3" 60, "Db3" 61, "60" 60), or -1 when the text is not a note.
int32 textToNoteNumber(const char16* text);
// -1 for "off" or "-1" in any case, else textToNoteNumber.
int32 textToKeyNumber(const char16* text);

} // namespace Ombrix
