#include "base/io/xml/writer/xmlstreamwriter.h"

#include "base/core/streams/ibstream.h"
#include "base/io/xml/xmlentities.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

#include "base/os/system/codepage.h"

namespace Korvane {

namespace {
// Size of the area numbers are formatted into.
constexpr size_t kNumberAreaSize = 4096;
} // namespace

XmlStreamWriter::XmlStreamWriter(IBStream* stream) : stream(stream) {
    if (stream) stream->addRef();
}

XmlStreamWriter::~XmlStreamWriter() {
    if (stream) stream->release();
}

void XmlStreamWriter::write(const void* bytes, uint32 count) {
    if (!stream || count == 0 || count > static_cast<uint32>(std::numeric_limits<int32>::max())) return;
    stream->write(bytes, static_cast<int32>(count), nullptr);
}

void XmlStreamWriter::writeText8(const char8* text) {
    if (text) write(text, static_cast<uint32>(std::strlen(text)));
}

void XmlStreamWriter::writeBuffer(const Buffer& buffer) {
    write(buffer.getMemory(), buffer.getFillSize());
}

void XmlStreamWriter::writeTabs(int32 count) {
    for (int32 i = 0; i < count; ++i)
        write("\t", 1);
}

void XmlStreamWriter::writeDeclaration(bool withEncoding) {
    if (withEncoding) {
        static const uint8 byteOrderMark[3] = {0xEF, 0xBB, 0xBF};
        write(byteOrderMark, 3);
        writeText8("<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    } else {
        writeText8("<?xml version=\"1.0\"?>");
    }
    writeNewline();
}

void XmlStreamWriter::startElement(const char8* name, bool isEmpty) {
    beginStartTag(name);
    endStartTag(isEmpty);
}

void XmlStreamWriter::beginStartTag(const char8* name) {
    line.setFillSize(0);
    line.put('<');
    line.appendText8(name);
}

void XmlStreamWriter::appendAttributeText(const char8* name, const char8* formatted) {
    line.put(' ');
    line.appendText8(name);
    line.put('=');
    line.put('"');
    line.appendText8(formatted);
    line.put('"');
}

void XmlStreamWriter::addAttribute(const char8* name, const char8* text) {
    line.put(' ');
    line.appendText8(name);
    line.put('=');
    line.put('"');
    const uint32 start = line.getFillSize();
    if (appendXmlEscaped(line, text, true)) escapeXmlWhitespace(line, start, true);
    line.put('"');
}

void XmlStreamWriter::addAttributeWide(const char8* name, const char16* text) {
    line.put(' ');
    line.appendText8(name);
    line.put('=');
    line.put('"');
    const uint32 start = line.getFillSize();
    if (appendXmlEscapedWide(line, text)) escapeXmlWhitespace(line, start, true);
    line.put('"');
}

void XmlStreamWriter::addAttributeInt64(const char8* name, int64 value) {
    char8 area[kNumberAreaSize];
    std::snprintf(area, sizeof(area), "%" PRId64, value);
    appendAttributeText(name, area);
}

void XmlStreamWriter::addAttributeUInt64(const char8* name, uint64 value) {
    char8 area[kNumberAreaSize];
    std::snprintf(area, sizeof(area), "%" PRIu64, value);
    appendAttributeText(name, area);
}

void XmlStreamWriter::addAttributeDouble(const char8* name, double value) {
    char8 area[kNumberAreaSize];
    std::snprintf(area, sizeof(area), "%.50g", value);
    appendAttributeText(name, area);
}

void XmlStreamWriter::endStartTag(bool isEmpty) {
    const int32 before = depth;
    if (isEmpty) {
        line.put('/');
    } else {
        ++depth;
    }
    line.put('>');
    writeTabs(before);
    writeBuffer(line);
    writeNewline();
    line.setFillSize(0);
}

void XmlStreamWriter::endElement(const char8* name) {
    --depth;
    writeTabs(depth);
    writeText8("</");
    writeText8(name);
    writeText8(">");
    writeNewline();
}

void XmlStreamWriter::writeText(const char8* text) {
    Buffer escaped;
    if (appendXmlEscaped(escaped, text, true) && escapeXmlWhitespace(escaped, 0, false)) writeBuffer(escaped);
}

void XmlStreamWriter::writeTextWide(const char16* text) {
    Buffer escaped;
    if (appendXmlEscapedWide(escaped, text) && escapeXmlWhitespace(escaped, 0, false)) writeBuffer(escaped);
}

void XmlStreamWriter::writeInt64(int64 value) {
    char8 area[kNumberAreaSize];
    std::snprintf(area, sizeof(area), "%" PRId64, value);
    writeText8(area);
}

void XmlStreamWriter::writeDouble(double value) {
    char8 area[kNumberAreaSize];
    std::snprintf(area, sizeof(area), "%.50g", value);
    writeText8(area);
}

void XmlStreamWriter::writeComment(const char8* text) {
    writeText8("<!-- ");
    writeText8(text);
    writeText8(" -->");
    writeNewline();
}

void XmlStreamWriter::writeCommentWide(const char16* text) {
    writeText8("<!-- ");
    if (text && *text) {
        size_t units = 0;
        while (text[units])
            ++units;
        // Up to three UTF-8 bytes per 16-bit unit, and the terminator.
        if (units < static_cast<size_t>(std::numeric_limits<int32>::max() / 3)) {
            std::vector<char> utf8(3 * units + 1);
            const int32 bytes =
                Os::wideToMultiByte(Os::kCodePageUtf8, text, -1, utf8.data(), static_cast<int32>(utf8.size()));
            if (bytes > 1) write(utf8.data(), static_cast<uint32>(bytes - 1));
        }
    }
    writeText8(" -->");
    writeNewline();
}

void XmlStreamWriter::writeNewline() {
    write("\r\n", 2);
}

void XmlStreamWriter::flushLine(int32 lineDepth) {
    if (line.getFillSize() == 0) return;
    writeTabs(lineDepth);
    writeBuffer(line);
    writeNewline();
    line.setFillSize(0);
}

} // namespace Korvane
