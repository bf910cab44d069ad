// The XML entity table shared by the framework's XML writers and its tag-based parser, and the escapers
// that append 8-bit and 16-bit text to a byte buffer with XML references in place of special characters.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {

class Buffer;

// One row of the entity table: the character in the Windows character set, its reference name (without
// ampersand and semicolon), the character in the Mac Roman set (0xFF when it has none) and whether the
// writer uses the row.
struct XmlEntity {
    char8 windowsChar;
    const char8* name;
    uint8 macChar;
    uint8 write;
};

// The 130 rows, in lookup order (a lookup takes the first match).
inline constexpr int32 kXmlEntityCount = 130;
extern const XmlEntity kXmlEntities[kXmlEntityCount];

// The row the writer uses for the byte, or null when the byte is written as it is. Ten bytes have one:
// the double quote, ampersand, less-than, greater-than, dollar, circumflex, grave accent, line feed,
// carriage return and no-break space.
const XmlEntity* xmlEntityForWriting(uint8 byte);

// One row of the strict escape set: the four characters XML itself reserves (the apostrophe's row is
// disabled and is never escaped).
template <typename Char> struct XmlStrictEscape {
    Char character;
    const char8* name;
    bool enabled;
};
inline constexpr int32 kXmlStrictEscapeCount = 5;
extern const XmlStrictEscape<char8> kXmlStrictEscapes8[kXmlStrictEscapeCount];
extern const XmlStrictEscape<char16> kXmlStrictEscapes16[kXmlStrictEscapeCount];

// Appends the 8-bit text to the buffer. Strict: only the ampersand, less-than, greater-than and double
// quote become references, every other byte is copied. Not strict: bytes with a writer's row in the
// entity table become named references, other bytes of 0x80 and above numeric references ("&#xe9;"),
// the rest is copied. False for a null text (nothing appended) or when the buffer cannot grow.
bool appendXmlEscaped(Buffer& buffer, const char8* text, bool strict);

// Appends the 16-bit text as UTF-8, the ampersand, less-than, greater-than and double quote replaced by
// references. False for a null text or when the conversion fails; nothing is appended then.
bool appendXmlEscapedWide(Buffer& buffer, const char16* text);

// Makes the white space of what the buffer holds from start on survive a conforming reader: each carriage
// return becomes "&#xD;" (a reader turns line ends into line feeds) and, with inAttribute, each tab and line
// feed becomes "&#x9;" and "&#xA;" too (a reader turns them into spaces in an attribute value). The bytes
// are UTF-8 or 8-bit text, in which these three bytes stand only for themselves. False when the buffer cannot
// grow (it is then unchanged).
bool escapeXmlWhitespace(Buffer& buffer, uint32 start, bool inAttribute);

// Registers the "XML File" type and makes sure the writer's lookup is built. Runs at start-up; safe to
// call again.
bool registerXmlFileType();

} // namespace Korvane
