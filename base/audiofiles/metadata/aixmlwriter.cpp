#include "base/audiofiles/metadata/aixmlwriter.h"

#include "base/audiofiles/metadata/aixmlattributes.h"
#include "base/core/collections/lists/cmlinkedlist.h"
#include "base/core/streams/fstream.h"
#include "base/core/text/fstring.h"
#include "base/core/text/utf8text.h"

#include <cstring>
#include <string>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(AIXmlWriter, FXmlWriter)

namespace {

constexpr const char8* kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

bool put(FStream* stream, const void* bytes, int64 count) {
    return stream && (count == 0 || stream->writeRaw(bytes, count) == count);
}

// True when the text is well-formed UTF-8.
bool isUtf8(const char8* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        int follow = 0;
        if (*p < 0x80)
            follow = 0;
        else if (*p >= 0xC2 && *p <= 0xDF)
            follow = 1;
        else if (*p >= 0xE0 && *p <= 0xEF)
            follow = 2;
        else if (*p >= 0xF0 && *p <= 0xF4)
            follow = 3;
        else
            return false;
        ++p;
        for (int i = 0; i < follow; ++i, ++p)
            if ((*p & 0xC0) != 0x80) return false; // also stops at the terminating zero
    }
    return true;
}

// Control characters that an XML 1.0 document cannot hold.
bool isForbiddenInXml(char8 c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r';
}

} // namespace

AIXmlWriter::AIXmlWriter(FStream* stream) : FXmlWriter(stream, kEscapeAttributes) {}

AIXmlWriter::AIXmlWriter(const AIXmlWriter& other) : FXmlWriter(other), endLine(other.endLine), indent(other.indent) {}

AIXmlWriter::~AIXmlWriter() = default;

bool AIXmlWriter::writeLine(const char8* text, int32 depth) {
    if (!text || !*text) return true;
    FStream* out = getOutputStream();
    if (indent) {
        for (int32 i = 0; i < depth; ++i)
            if (!put(out, "\t", 1)) return false;
    }
    if (!put(out, text, static_cast<int64>(std::strlen(text)))) return false;
    return !endLine || put(out, "\r\n", 2);
}

tresult AIXmlWriter::writeText(const char8* text, int32) {
    if (!text) return kResultFalse;
    // Escapes only ASCII bytes, so the bytes of multi-byte UTF-8 sequences pass unchanged. Control
    // characters XML cannot hold are left out, so that the document stays readable.
    std::string escaped;
    for (const char8* p = text; *p; ++p) {
        if (isForbiddenInXml(*p)) continue;
        switch (*p) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        default:
            escaped += *p;
            break;
        }
    }
    return put(getOutputStream(), escaped.data(), static_cast<int64>(escaped.size())) ? kResultOk : kResultFalse;
}

bool AIXmlWriter::writeTextElement(const char8* name, const char8* utf8Text) {
    endLine = false;
    bool ok = startElement(name, nullptr, false);
    indent = false;
    endLine = true;
    if (ok && utf8Text && *utf8Text) ok = writeText(utf8Text, static_cast<int32>(std::strlen(utf8Text))) == kResultOk;
    ok = endElement(name) == kResultOk && ok;
    indent = true;
    return ok;
}

bool AIXmlWriter::writeElement(const char8* name, const AIXmlAttributes& element) {
    bool ok = startElement(name, nullptr, false);
    for (int32 i = 0, n = element.count(); i < n && ok; ++i) {
        FStringIDAttribute* entry = element.at(i);
        if (!entry) continue;
        String entryName(entry->getName());
        const char8* childName = entryName.text8();
        if (!childName || !*childName) continue;
        if (entry->getKind() == FAttributeValue::kObject) {
            CmObject* object = entry->getObject();
            if (object && object->isTypeOf("AIXmlAttributes")) {
                ok = writeElement(childName, *static_cast<AIXmlAttributes*>(object));
            } else if (object && object->isTypeOf("CmLinkedList")) {
                auto* list = static_cast<CmLinkedList*>(object);
                for (int32 k = 0, items = list->count(); k < items && ok; ++k) {
                    CmObject* item = list->at(k);
                    if (item && item->isTypeOf("AIXmlAttributes"))
                        ok = writeElement(childName, *static_cast<AIXmlAttributes*>(item));
                }
            }
        } else if (entry->getKind() == FAttributeValue::kString) {
            if (entry->isWideString()) {
                const std::string utf8 = toUtf8(String(entry->getString16()));
                ok = writeTextElement(childName, utf8.c_str());
            } else {
                // 8-bit text that is not UTF-8 is taken as ANSI text, so the document stays UTF-8.
                const char8* text = entry->getString8();
                if (text && !isUtf8(text)) {
                    const std::string utf8 = toUtf8(String(text));
                    ok = writeTextElement(childName, utf8.c_str());
                } else {
                    ok = writeTextElement(childName, text);
                }
            }
        }
    }
    return endElement(name) == kResultOk && ok;
}

bool AIXmlWriter::writeDocument(const AIXmlAttributes& root) {
    if (!put(getOutputStream(), kDeclaration, static_cast<int64>(std::strlen(kDeclaration)))) return false;
    return writeElement("BWFXML", root);
}

} // namespace Korvane
