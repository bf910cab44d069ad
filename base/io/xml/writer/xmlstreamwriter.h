// A small direct XML writer over an IBStream.
#pragma once

#include "base/core/object/ftypes.h"
#include "base/core/streamer/buffer.h"

namespace Korvane {

class IBStream;

// Writes XML straight to a byte stream, counting the open elements for indentation (one tab per level).
// Tags go out as whole lines ending with CR LF; text, numbers and comments go where the caller puts them.
// Stream errors are not reported.
//
//     XmlStreamWriter writer(stream);
//     writer.writeDeclaration(true);
//     writer.beginStartTag("item");
//     writer.addAttribute("name", "a & b");
//     writer.endStartTag(false);
//     ...
//     writer.endElement("item");
class XmlStreamWriter {
public:
    // Keeps a reference to the stream (which may be null: nothing is written then).
    explicit XmlStreamWriter(IBStream* stream);
    XmlStreamWriter(const XmlStreamWriter&) = delete;
    XmlStreamWriter& operator=(const XmlStreamWriter&) = delete;
    ~XmlStreamWriter();

    // With the encoding: the UTF-8 byte-order mark and the declaration naming utf-8; without: the bare
    // declaration. Then CR LF.
    void writeDeclaration(bool withEncoding);

    // A whole start tag ("<name>", the depth grows) or empty-element tag ("<name/>") on its own line.
    void startElement(const char8* name, bool isEmpty);
    // A start tag in parts: "<name", attributes, then endStartTag.
    void beginStartTag(const char8* name);
    // name="value": 8-bit text strictly escaped, wide text escaped and as UTF-8 (in both, tabs and line
    // breaks as character references, which a reader keeps), numbers as decimal
    // integers and doubles with 50 significant digits.
    void addAttribute(const char8* name, const char8* text);
    void addAttributeWide(const char8* name, const char16* text);
    void addAttributeInt64(const char8* name, int64 value);
    void addAttributeUInt64(const char8* name, uint64 value);
    void addAttributeDouble(const char8* name, double value);
    // Closes the tag begun with beginStartTag and writes it as in startElement.
    void endStartTag(bool isEmpty);

    // Text content, strictly escaped (wide text as UTF-8; a carriage return as a character reference, which a
    // reader keeps), without indentation or line break.
    void writeText(const char8* text);
    void writeTextWide(const char16* text);
    void writeInt64(int64 value);
    void writeDouble(double value);
    // "<!-- text -->" and a line break; the text is not escaped.
    void writeComment(const char8* text);
    void writeCommentWide(const char16* text);
    void writeNewline();
    // Writes the line buffer, if not empty, indented by depth tabs and with a line break, and clears it.
    void flushLine(int32 depth);

    // Lowers the depth and writes "</name>" indented by the new depth.
    void endElement(const char8* name);

    int32 getDepth() const { return depth; }

private:
    void write(const void* bytes, uint32 count);
    void writeText8(const char8* text);
    void writeBuffer(const Buffer& buffer);
    void writeTabs(int32 count);
    void appendAttributeText(const char8* name, const char8* formatted);

    IBStream* stream;
    int32 depth = 0;
    Buffer line;
};

} // namespace Korvane
