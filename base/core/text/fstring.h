// String: the owning text of the core library. It keeps its zero-terminated text in an exactly sized
// C heap block, either 8-bit (ANSI code page) or 16-bit (UTF-16), and converts in place to the width a
// reader asks for. FString is the same object with a table of its own and is the form used for members,
// locals and return values; further string classes derive from it.
#pragma once

#include "base/core/text/constring.h"

#include <cstdarg>

namespace Korvane {

class FStreamer;
class FStream;
class FObjectArchive;

class String : public ConstString {
public:
    // Construction. Counts are characters of the text's width, n < 0 meaning all; with terminated
    // clear exactly n characters are copied, zeros included.
    String();
    String(const char8* text, int32 n = -1, bool terminated = true);
    String(const char16* text, int32 n = -1, bool terminated = true);
    String(const ConstString& other, int32 n = -1);
    String(const String& other);
    explicit String(const AttrVariant& value);
    String& operator=(const String& other) { return assignString(other); }

    // Converting readers (the rest of the table is ConstString's).
    ~String() override;
    const char8* text8() const override;
    const char16* text16() const override;
    char8 getChar8(uint32 index) const override;
    char16 getChar16(uint32 index) const override;

    // Buffer primitive: sizes the block for newLength characters of the requested width. The length
    // field is left to the caller (except for a new length of 0); false only when allocation fails.
    bool resize(uint32 newLength, bool wide, bool fill = false);

    // Assignment.
    String& assign(const ConstString& other, int32 n = -1);
    String& assignFrom8(const char8* text, int32 n = -1, bool terminated = true);
    String& assignFromWide(const char16* text, int32 n = -1, bool terminated = true);
    String& assign8(const char8* text) { return assignFrom8(text); }
    String& assignWide(const char16* text) { return assignFromWide(text); }
    String& assignString(const ConstString& other) { return assign(other); }
    String& assignChar8(char8 c, int32 n);
    String& assignCharWide(char16 c, int32 n);

    // Append.
    String& append(const ConstString& other, int32 n = -1);
    String& appendFrom8(const char8* text, int32 n = -1);
    String& appendFromWide(const char16* text, int32 n = -1);
    String& appendChar8(char8 c, int32 n = 1);
    String& appendCharWide(char16 c, int32 n = 1);

    // Insert.
    String& insertAt(uint32 index, const ConstString& other, int32 n = -1);
    String& insertFrom8(uint32 index, const char8* text, int32 n = -1);
    String& insertFromWide(uint32 index, const char16* text, int32 n = -1);
    String& insertChar8(uint32 index, char8 c);

    // Remove and single characters.
    String& remove(uint32 index = 0, int32 n = -1);
    bool setChar8(uint32 index, char8 c);
    bool setChar16(uint32 index, char16 c);
    void recountLength();

    // Buffer hand-over. Blocks come from and go to the C heap (malloc/free).
    void adoptBuffer(void* block, bool wide);
    void* passBuffer();
    void takeFrom(String& other);
    void swapWith(String& other);

    // Width and representation.
    bool toWideString(uint32 codePage = 0);
    bool toMultiByte(uint32 codePage);
    String& assignFromUtf8(const char8* text);
    // The destination holds 257 bytes: a count byte, up to 255 characters and the byte after them.
    char8* toLengthPrefixed8(char8* destination) const;
    String& fromLengthPrefixed8(const char8* source);

    // Comparison, search and editing.
    // Character kinds of trim and removeCharsOfKind; any other value selects nothing.
    enum CharKind : int32 { whiteSpace = 0, nonAlphaNumeric = 1, nonAlphabetic = 2 };

    // Replaces oldCount characters at index (negative: to the end) by at most newCount characters of
    // a text (negative: all of it). A replace never inserts: an oldCount of 0 changes nothing.
    String& replace(uint32 index, int32 oldCount, const ConstString& other, int32 newCount = -1);
    String& replaceFrom8(uint32 index, int32 oldCount, const char8* text, int32 newCount = -1);
    String& replaceFromWide(uint32 index, int32 oldCount, const char16* text, int32 newCount = -1);
    // Replaces the first occurrence of find, or every one; returns the number of replacements.
    int32 replaceText8(const char8* find, const char8* by, bool all);
    int32 replaceTextWide(const char16* find, const char16* by, bool all);
    // Replaces each character found in the zero-terminated set by `by` (0: a space); true when
    // something was replaced.
    bool replaceChars8(const char8* set, char8 by);
    bool replaceChars16(const char16* set, char16 by);
    bool replaceChar8(char8 c, char8 by);
    // Removes each character found in the set; false only when the set cannot be converted.
    bool removeChars8(const char8* set);
    bool removeChars16(const char16* set);
    void removeCharsOfKind(CharKind kind);
    // Removes the characters of a kind at both ends; true when the text changed.
    bool trim(CharKind kind = whiteSpace);
    // Removes every occurrence of other, also those that earlier removals join; true when any went.
    bool removeAllOccurrences(const ConstString& other);
    void toLower();
    void toUpper();
    void toLowerAt(uint32 index);
    void toUpperAt(uint32 index);
    // Canonical composition of a 16-bit text; form 0 is the only form.
    bool toPrecomposed(int32 form = 0);

    // Number and message formatting.
    // printf-style formatting; the string becomes the result in the form's width, cut at 4095
    // characters. Microsoft conventions: "%I64d" / "%I64u" / "%I64x" take 64-bit integers, "%ld" a
    // 32-bit one; in the 8-bit forms "%s" / "%c" take 8-bit text and "%S" / "%ls" 16-bit text, in the
    // 16-bit forms "%s" / "%c" take 16-bit text and "%S" / "%hs" 8-bit text. "%n" writes nothing.
    String& printf8(const char8* format, ...);
    String& printfWide(const char16* format, ...);
    String& vprintf8(const char8* format, va_list args);
    String& vprintfWide(const char16* format, va_list args);
    // Formats into a caller's buffer, which must be large enough; returns the units written.
    static int32 sprintfWide(char16* buffer, const char16* format, ...);
    // Decimal forms in the string's current width: "-42"; "%lf" without trailing zeros ("2.0", "0.5").
    String& printInt64(int64 value);
    String& printDouble(double value);
    // Sets the text from a tagged text, integer or double; other values empty the string: false.
    bool fromVariant(const AttrVariant& value);
    // Hands the buffer to the value, which then owns it (type 20 or 48); an empty string leaves the
    // value pointing at the shared empty text without ownership.
    void moveToVariant(AttrVariant& value);
    // Reads the named attribute into the text; false when it is missing or not a text or number
    // (the string is then unchanged).
    bool readFromAttributes(IAttributes* attributes, const char8* id);
    // Stores the text under the name; true when the list took it.
    bool writeToAttributes(IAttributes* attributes, const char8* id);
    // Numbers a name: "Macro" -> "Macro 01" -> "Macro 02" (width 2, separator ' '). The trailing
    // number, raised by one unless applyOnlyFormat, at least minNumber, is printed zero-padded to
    // width digits. False only for a width above 32.
    bool bumpTrailingNumber(uint32 width, char16 separator, int64 minNumber, bool applyOnlyFormat = false);

    // Streamed record (stringstream.cpp): a signed 32-bit count, then the bytes. An 8-bit text travels as
    // its bytes and a zero (count length + 1), a wide text as UTF-8, a zero and the marker EF BB BF
    // (count bytes + 4), an empty text as the count 0 alone. Reading accepts counts up to 50000 and skips
    // the bytes of a larger one. All answer true on success.
    bool readFromStreamer(FStreamer& streamer);
    bool readFromStreamer(FObjectArchive& archive);
    bool readFromStream(FStream& stream);
    bool writeToStreamer(FStreamer& streamer) const;
    bool writeToStreamer(FObjectArchive& archive) const;
    bool writeToStream(FStream& stream) const;

private:
    friend class ConstString;

    // Replaces the text by n units of the given width (a copy, so the source may lie in the own block).
    // False, with the string unchanged, when allocation fails.
    bool storeText(const void* source, uint32 n, bool wide);
    // Replaces the text by n copies of one unit of the given width.
    bool storeFill(char16 unit, uint32 n, bool wide);
    // Appends count units of the string's own width, copied from source or repeated.
    bool growBy(const void* source, uint32 count);
    bool growByFill(char16 unit, uint32 count);
    // Width changes in place; the converting readers use them on const strings.
    bool convertToWide(uint32 codePage) const;
    bool convertToMultiByte(uint32 codePage) const;
    // True when p points into the own block, whose content would move or vanish when it is resized.
    bool pointsIntoBuffer(const void* p) const;
    void freeBuffer() const;

    // The width-independent bodies of the 8-bit and 16-bit forms of an operation, over the text's
    // character type; each is defined and used in one source file (assignText in fstring.cpp,
    // replaceRange in stringedit.cpp).
    template <typename Char> String& assignText(const Char* text, int32 n, bool terminated);
    template <typename Char> void replaceRange(uint32 index, int32 oldCount, const Char* text, int32 newCount);
};

class FString : public String {
public:
    FString() = default;
    FString(const char16* text, int32 n = -1, bool terminated = true) : String(text, n, terminated) {}
    FString(const char8* text, int32 n = -1, bool terminated = true) : String(text, n, terminated) {}
    FString(const ConstString& other, int32 n = -1) : String(other, n) {}
    FString(const FString& other) : String(other) {}
    FString& operator=(const FString& other) {
        assignString(other);
        return *this;
    }
    ~FString() override;
};

// Streamed records written straight from a text (stringstream.cpp). A count of -1 takes the text up to
// its zero; a null text counts as empty.
bool writeWideTextUtf8(FStreamer& stream, const char16* text, int32 length);
bool writeText8(FStreamer& stream, const char8* text, int32 count);

// Concatenation: a new string holding a copy of the first text followed by the second.
String concat(const ConstString& a, const ConstString& b);
String concat8(const ConstString& a, const char8* text);
String concat8First(const char8* text, const ConstString& b);

// Comparison, search and editing.
// Natural order of zero-terminated texts: runs of digits compare as numbers ("Take 9" before
// "Take 10"); without caseSensitive the letters a-z compare as A-Z. Negative, 0 or positive.
int32 naturalCompare8(const char8* a, const char8* b, bool caseSensitive);
int32 naturalCompareWide(const char16* a, const char16* b, bool caseSensitive);
// Hash of a zero-terminated text modulo m (m > 0), for tables keyed by names.
uint32 hashString8(const char8* text, uint32 m);
uint32 hashStringWide(const char16* text, uint32 m);

} // namespace Korvane
