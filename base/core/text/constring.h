// ConstString: the non-owning view of a zero-terminated text held either as 8-bit characters in the
// ANSI code page or as 16-bit UTF-16 units. It is the base of every string class of the framework
// (String, FString and their wrappers), which share its layout and table of virtual operations.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {

struct AttrVariant;
class IAttributes;
class IStringResult;
class IString;
class String;

class ConstString {
public:
    // Mode argument of every comparison and search: 0 is case sensitive, any other value ignores case.
    enum CompareMode : int32 { caseSensitive = 0, caseInsensitive = 1 };

    // Largest character count the 30-bit length field can hold.
    static constexpr uint32 kMaxLength = 0x3FFFFFFF;

    // Construction; none copies the text.
    ConstString();
    ConstString(const char8* text);
    ConstString(const char16* text);
    // Views other from a character offset to its end; an offset of 0 or less views the whole text.
    ConstString(const ConstString& other, int32 offset);
    // Views the 8-bit or 16-bit text a tagged value points at; any other type gives the empty view.
    explicit ConstString(const AttrVariant& value);
    ConstString(const ConstString& other) = default;

    // Table of virtual operations; the order is shared by every string class and must not change.
    virtual ~ConstString();
    virtual uint32 length() const;
    virtual const char8* text8() const;
    virtual const char16* text16() const;
    virtual const char16* text() const;
    virtual const void* rawBuffer() const;
    virtual char8 getChar8(uint32 index) const;
    virtual char16 getChar16(uint32 index) const;

    // Read access.
    bool isEmpty() const { return buffer == nullptr || len == 0; }
    bool isWide() const { return wide != 0; }
    bool testChar8(uint32 index, char8 c) const;
    bool testChar16(uint32 index, char16 c) const;
    const char8* asText8() const { return text8(); }
    char16 charAt(uint32 index) const { return getChar16(index); }
    static uint32 textLengthWide(const char16* text);

    // Whole-text case-sensitive equality with a zero-terminated text.
    bool equals8(const char8* text) const;
    bool equalsWide(const char16* text) const;
    bool differsFromWide(const char16* text) const;

    // Copy-out.
    bool extract(String& result, uint32 index, int32 count = -1) const;
    int32 copyTo8(char8* destination, uint32 index = 0, int32 count = -1) const;
    int32 copyToWide(char16* destination, uint32 index = 0, int32 count = -1) const;
    int32 copyTo(char16* destination, uint32 index = 0, int32 count = -1) const;
    void copyToResult(IStringResult* result) const;
    void copyToString(IString* string) const;
    // Lets the tagged value point at this text without ownership (type 4 or 32).
    void toVariant(AttrVariant& value) const;

    // Character classes (8-bit: C library default locale; 16-bit: Unicode classes).
    static bool isCharSpace(char8 c);
    static bool isCharSpace(char16 c);
    static bool isCharAlpha(char8 c);
    static bool isCharAlpha(char16 c);
    static bool isCharAlphaNum(char8 c);
    static bool isCharAlphaNum(char16 c);
    static bool isCharDigit(char8 c);
    static bool isCharDigit(char16 c);
    static bool isCharAscii(char8 c);
    static bool isCharAscii(char16 c);
    static bool isCharUpper(char8 c);
    static bool isCharUpper(char16 c);
    static bool isCharLower(char8 c);
    static bool isCharLower(char16 c);

    // Case mapping of one character.
    static char8 toLower8(char8 c);
    static char8 toUpper8(char8 c);
    static char16 toLowerWide(char16 c);
    static char16 toUpperWide(char16 c);

    // Whole-text conversion between a code page and 16-bit text; the terminator is converted and
    // counted. A destination size of 0 returns the size needed; 0 means failure.
    static int32 multiByteToWideString(char16* destination, const char8* source, int32 destinationSize,
                                       uint32 codePage);
    static int32 wideStringToMultiByte(char8* destination, const char16* source, int32 destinationSize,
                                       uint32 codePage);

    // Whole-text tests.
    bool isAsciiString() const;
    bool isPrecomposed(int32 form = 0) const;

    // Number scanning: reads at the offset, or with scanToEnd at the first later place a number can be
    // read. The result is written only when true is returned.
    bool scanFloat(double& value, uint32 offset = 0, bool scanToEnd = true) const;
    bool scanInt64(int64& value, uint32 offset = 0, bool scanToEnd = true) const;
    bool scanUInt64(uint64& value, uint32 offset = 0, bool scanToEnd = true) const;
    bool scanInt32(int32& value, uint32 offset = 0, bool scanToEnd = true) const;
    bool scanUInt32(uint32& value, uint32 offset = 0, bool scanToEnd = true) const;
    bool scanHex(uint8& value, uint32 offset = 0, bool scanToEnd = true) const;

    static bool scanInt64_8(const char8* text, int64& value, bool scanToEnd = true);
    static bool scanUInt64_8(const char8* text, uint64& value, bool scanToEnd = true);
    static bool scanHex_8(const char8* text, uint8& value, bool scanToEnd = true);
    static bool scanInt64_16(const char16* text, int64& value, bool scanToEnd = true);
    static bool scanUInt64_16(const char16* text, uint64& value, bool scanToEnd = true);
    static bool scanHex_16(const char16* text, uint8& value, bool scanToEnd = true);
    static bool scanInt64Platform(const char16* text, int64& value, bool scanToEnd = true);
    static bool scanUInt64Platform(const char16* text, uint64& value, bool scanToEnd = true);
    static bool scanHexPlatform(const char16* text, uint8& value, bool scanToEnd = true);

    bool isDigit(uint32 index) const;
    int32 getTrailingNumberIndex(uint32 digitCount = 0) const;
    int64 getTrailingNumber(int64 fallback) const;

    // Comparison, search and editing.
    // Comparisons return a value whose sign is the result (negative: this text sorts first). Texts
    // compared as strings ignore case by folding only A-Z; character searches use the full case mapping.
    // Texts of different widths are compared through a widened copy of the 8-bit one.
    int32 compare(const ConstString& other, CompareMode mode = caseSensitive) const;
    // At most count characters; count 0 gives 0, a negative count compares the whole texts.
    int32 compareN(const ConstString& other, int32 count, CompareMode mode = caseSensitive) const;
    // This text from index against other, over at most count characters (negative: to the end).
    int32 compareAt(int32 index, const ConstString& other, int32 count = -1, CompareMode mode = caseSensitive) const;
    // Runs of digits compare as numbers, so "Take 9" sorts before "Take 10".
    int32 naturalCompare(const ConstString& other, CompareMode mode = caseSensitive) const;
    bool startsWith(const ConstString& other, CompareMode mode = caseSensitive) const;
    bool endsWith(const ConstString& other, CompareMode mode = caseSensitive) const;
    bool contains(const ConstString& other, CompareMode mode = caseSensitive) const;

    // Searches answer a character index, or -1 when nothing is found. End indices are inclusive; a
    // negative end index means up to the end.
    int32 findString(const ConstString& other, int32 count = -1, CompareMode mode = caseSensitive,
                     int32 endIndex = -1) const;
    // First occurrence of (the first count characters of) other beginning between start and endIndex.
    int32 findNext(int32 start, const ConstString& other, int32 count = -1, CompareMode mode = caseSensitive,
                   int32 endIndex = -1) const;
    // Last occurrence beginning at or before start (negative or past the end: the last character).
    int32 findPrev(int32 start, const ConstString& other, int32 count = -1, CompareMode mode = caseSensitive) const;
    int32 findNextChar8(int32 start, char8 c, CompareMode mode = caseSensitive, int32 endIndex = -1) const;
    int32 findNextChar16(int32 start, char16 c, CompareMode mode = caseSensitive, int32 endIndex = -1) const;
    // findNextChar16 from the first character.
    int32 findFirstChar16(char16 c, bool ignoreCase = false, int32 endIndex = -1) const {
        return findNextChar16(0, c, ignoreCase ? caseInsensitive : caseSensitive, endIndex);
    }
    // A negative start or one past the end begins on the terminator position.
    int32 findPrevChar8(int32 start, char8 c, CompareMode mode = caseSensitive) const;
    int32 findPrevChar16(int32 start, char16 c, CompareMode mode = caseSensitive) const;
    // Occurrences from start to the end; -1 when the character has no form in the text's width.
    int32 countOccurrences8(char8 c, int32 start = 0, CompareMode mode = caseSensitive) const;
    int32 countOccurrences16(char16 c, int32 start = 0, CompareMode mode = caseSensitive) const;
    // First index at which the texts differ (a proper prefix differs at its length); -1 when equal.
    int32 getFirstDifferent(const ConstString& other, CompareMode mode = caseSensitive) const;

    // Fields: the text split at every occurrence of separator (case-sensitive), the last field running to
    // the end. extractField copies field number index (from 0) into result; false when the text has fewer
    // than index separators. hasField is true when a field, trimmed of white space at both ends, equals
    // value (case-sensitive; value itself is not trimmed).
    bool extractField(const ConstString& separator, int32 index, String& result) const;
    bool hasField(const ConstString& value, const ConstString& separator) const;

protected:
    // Typed views of the buffer; valid only for the matching width.
    char8* buffer8() const { return static_cast<char8*>(buffer); }
    char16* buffer16() const { return static_cast<char16*>(buffer); }

    // The readers of String convert the buffer in place, so a const string may change its representation.
    mutable void* buffer = nullptr;
    mutable uint32 len : 30 = 0;
    mutable uint32 wide : 1 = 0;
    uint32 unused : 1 = 0;
};

} // namespace Korvane
