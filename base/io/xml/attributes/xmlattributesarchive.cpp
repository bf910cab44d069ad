#include "base/io/xml/attributes/xmlattributesarchive.h"

#include "base/core/attributes/fattributes.h"
#include "base/core/attributes/fattrlist.h"
#include "base/core/attributes/fxmlobject.h"
#include "base/core/object/iptr.h"
#include "base/core/object/metaclass.h"
#include "base/core/streamer/buffer.h"
#include "base/core/streams/fstream.h"
#include "base/core/text/fstring.h"
#include "base/io/xml/attributes/xmlattributesreader.h"
#include "base/io/xml/parser/fxmlparser.h"
#include "base/io/xml/xmlentities.h"

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <string>
#include <unordered_set>

namespace Korvane {

namespace {

using EntryList = FAttributes::EntryList;

// What the writer writes, the tag parser must take back.
static_assert(XmlAttributesArchive::kMaxAttributeString == FXmlParser::kMaxAttrValue);
static_assert(XmlAttributesArchive::kMaxAttributeString < FXmlParser::kTokenSize);
constexpr size_t kMaxValueBytes = static_cast<size_t>(XmlAttributesArchive::kMaxAttributeString);

constexpr const char8* kDeclaration = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";

bool isExactly(const CmObject* object, const char8* className) {
    return classNameEquals(object->className(), className);
}

uint64 identityOf(CmObject* object) {
    if (FXmlObject* wrapper = FXmlObject::castFrom(object)) return wrapper->getIdentity();
    return static_cast<uint64>(reinterpret_cast<std::uintptr_t>(object));
}

const char8* persistentNameOf(CmObject* object) {
    const MetaClass* record = object->getMetaClass();
    const char8* name = record ? record->getPersistentName() : nullptr;
    return name ? name : object->className();
}

// Appends 8-bit text escaped for an attribute value or element content. The four characters XML reserves
// become its predefined references; every other byte the writer's entity table marks, and every byte of
// 0x80 and above, becomes a numeric reference, so the document stays well-formed for any XML reader.
void appendEscaped8(std::string& out, const char8* text, bool escapeLeadingBlanks) {
    bool leading = escapeLeadingBlanks;
    for (const char8* p = text; p && *p; ++p) {
        const auto byte = static_cast<uint8>(*p);
        if (leading && (byte == ' ' || byte == '\t')) {
            char8 reference[16];
            std::snprintf(reference, sizeof reference, "&#x%x;", byte);
            out += reference;
            continue;
        }
        leading = false;
        switch (byte) {
        case '"':
            out += "&quot;";
            continue;
        case '&':
            out += "&amp;";
            continue;
        case '<':
            out += "&lt;";
            continue;
        case '>':
            out += "&gt;";
            continue;
        default:
            break;
        }
        if (byte >= 0x80 || xmlEntityForWriting(byte) || byte == '\r' || byte == '\n') {
            char8 reference[16];
            std::snprintf(reference, sizeof reference, "&#x%x;", byte);
            out += reference;
        } else {
            out += static_cast<char8>(byte);
        }
    }
}

// Wide text as UTF-8 with the reserved characters as references. Line breaks (and, in content, leading
// blanks) become numeric references so that they survive the reader's layout handling.
bool appendEscapedWide(std::string& out, const char16* text, bool escapeLeadingBlanks) {
    Buffer utf8;
    if (!appendXmlEscapedWide(utf8, text ? text : u"")) return false;
    const auto* bytes = reinterpret_cast<const char8*>(utf8.getMemory());
    std::string plain(bytes ? bytes : "", utf8.getFillSize());
    bool leading = escapeLeadingBlanks;
    for (char8 c : plain) {
        if ((leading && (c == ' ' || c == '\t')) || c == '\r' || c == '\n') {
            char8 reference[16];
            std::snprintf(reference, sizeof reference, "&#x%x;", static_cast<uint8>(c));
            out += reference;
            continue;
        }
        leading = false;
        out += c;
    }
    return true;
}

// One document being written: the lines, the objects written so far and those waiting for the end.
class DocumentWriter {
public:
    explicit DocumentWriter(FStream* stream) : stream(stream) {}

    bool line(int32 level, const std::string& text) {
        std::string out;
        out.reserve(static_cast<size_t>(level) * 3 + text.size() + 2);
        for (int32 i = 0; i < level; ++i)
            out += "   ";
        out += text;
        out += "\r\n";
        return raw(out);
    }
    bool raw(const std::string& text) {
        return stream &&
               stream->writeRaw(text.data(), static_cast<int64>(text.size())) == static_cast<int64>(text.size());
    }

    bool writeBody(FAttributes& attributes, int32 level);
    bool writeEntry(FStringIDAttribute& entry, int32 level);
    bool writeObjectEntry(const std::string& name, CmObject* object, int32 level);
    bool writeList(const std::string& name, FAttrList* list, int32 level);
    bool writeBinary(const std::string& name, const void* data, int64 size, int32 level);
    bool writeObject(CmObject* object, int32 level, const std::string* name);
    bool writeDeferred();

    // Enters an object in the written set; false when it was there already.
    bool enter(CmObject* object) { return written.insert(object).second; }
    void defer(CmObject* object) { queue.push_back(object); }

    // " name=\"...\"" for an escaped name into attribute; false (kNameTooLong) when the reader could not
    // take the name back.
    bool nameAttribute(const std::string& escaped, std::string& attribute);
    // Records why the write stops (the first reason wins); answers false.
    bool fail(int32 reason) {
        if (error == XmlAttributesArchive::kNoWriteError) error = reason;
        return false;
    }
    // The reason recorded, or kWriteFailed for a write that failed without one.
    int32 failure() const {
        return error != XmlAttributesArchive::kNoWriteError ? error : XmlAttributesArchive::kWriteFailed;
    }

private:
    FStream* stream;
    int32 error = XmlAttributesArchive::kNoWriteError;
    std::unordered_set<CmObject*> written;
    std::deque<CmObject*> queue;
};

bool DocumentWriter::nameAttribute(const std::string& escaped, std::string& attribute) {
    if (escaped.size() > kMaxValueBytes) return fail(XmlAttributesArchive::kNameTooLong);
    attribute = " name=\"" + escaped + "\"";
    return true;
}

std::string escapedName(const ConstString& name) {
    std::string out;
    if (name.isWide()) {
        appendEscapedWide(out, name.text16(), false);
    } else {
        appendEscaped8(out, name.text8(), false);
    }
    return out;
}

std::string idText(uint64 identity) {
    char8 text[32];
    std::snprintf(text, sizeof text, "%" PRIu64, identity);
    return text;
}

bool DocumentWriter::writeBody(FAttributes& attributes, int32 level) {
    EntryList& entries = attributes.getAttributeList();
    for (int32 i = 0, n = entries.count(); i < n; ++i) {
        FStringIDAttribute* entry = entries.at(i);
        if (entry && !writeEntry(*entry, level)) return false;
    }
    return true;
}

bool DocumentWriter::writeEntry(FStringIDAttribute& entry, int32 level) {
    const std::string name = escapedName(entry.getName());
    std::string named;
    char8 number[96];
    switch (entry.getKind()) {
    case FAttributeValue::kInteger:
        if (!nameAttribute(name, named)) return false;
        std::snprintf(number, sizeof number, "%" PRId64, entry.getInt());
        return line(level, "<int" + named + " value=\"" + number + "\"/>");
    case FAttributeValue::kFloat:
        if (!nameAttribute(name, named)) return false;
        std::snprintf(number, sizeof number, "%.50g", entry.getFloat());
        return line(level, "<float" + named + " value=\"" + number + "\"/>");
    case FAttributeValue::kString: {
        const bool wide = entry.isWideString();
        const char16* text16 = wide ? entry.getString16() : nullptr;
        const char8* text8 = wide ? nullptr : entry.getString8();
        // A wide text that cannot be converted is left out.
        auto escape = [&](std::string& out, bool escapeLeadingBlanks) {
            if (wide) return appendEscapedWide(out, text16, escapeLeadingBlanks);
            appendEscaped8(out, text8, escapeLeadingBlanks);
            return true;
        };
        std::string value;
        if (!escape(value, false)) return true;
        if (!nameAttribute(name, named)) return false;
        std::string tag = "<string" + named + (wide ? " wide=\"true\"" : "");
        // The form is chosen by the escaped text, as the reader will see it: an attribute value up to the
        // reader's limit, element content (of any length) beyond it.
        if (value.size() <= kMaxValueBytes) return line(level, tag + " value=\"" + value + "\"/>");
        std::string text;
        if (!escape(text, true)) return true;
        return line(level, tag + ">") && line(0, text) && line(level, "</string>");
    }
    case FAttributeValue::kObject:
    case FAttributeValue::kInterface: {
        CmObject* object = entry.resolveObject();
        return object ? writeObjectEntry(name, object, level) : true;
    }
    default:
        return true;
    }
}

bool DocumentWriter::writeObjectEntry(const std::string& name, CmObject* object, int32 level) {
    std::string named;
    if (FAttributes* nested = FAttributes::castFrom(object)) {
        return nameAttribute(name, named) && line(level, "<member" + named + ">") && writeBody(*nested, level + 1) &&
               line(level, "</member>");
    }
    if (object->isTypeOf(FAttrList::staticClassName(), true))
        return writeList(name, static_cast<FAttrList*>(object), level);
    const void* bytes = nullptr;
    int64 byteCount = 0;
    if (FAttributes::getBinaryBytes(object, bytes, byteCount)) return writeBinary(name, bytes, byteCount, level);
    // A reference stands for its target.
    if (auto* reference =
            object->isTypeOf(FXmlReference::staticClassName(), true) ? static_cast<FXmlReference*>(object) : nullptr) {
        if (reference->getTarget()) object = reference->getTarget();
    }
    if (!nameAttribute(name, named)) return false;
    if (enter(object)) {
        if (level < XmlAttributesArchive::kMaxInlineLevel) return writeObject(object, level, &name);
        defer(object);
    }
    return line(level, "<obj" + named + " ID=\"" + idText(identityOf(object)) + "\"/>");
}

// The object an element of an object list is written as: a reference stands for its target; null for an
// element that is written not at all (none, or a reference that found no object).
CmObject* listedObject(CmObject* element) {
    if (element && element->isTypeOf(FXmlReference::staticClassName(), true))
        return static_cast<FXmlReference*>(element)->getTarget();
    return element;
}

bool DocumentWriter::writeList(const std::string& name, FAttrList* list, int32 level) {
    const int32 m = list->count();
    if (m <= 0) return true;
    list->setReadPosition(0);
    const char8* type = nullptr;
    if (isExactly(list, FObjectList::staticClassName())) {
        type = "obj";
        // A list none of whose elements is written is left out, as an empty list is: written empty, it
        // would read back as an empty list and so be left out from the next writing on.
        auto* objects = static_cast<FObjectList*>(list);
        bool anyWritten = false;
        for (int32 i = 0; !anyWritten && i < m; ++i)
            anyWritten = listedObject(objects->at(i)) != nullptr;
        if (!anyWritten) return true;
    } else if (isExactly(list, FSubList::staticClassName()))
        type = "list";
    else if (isExactly(list, FIntList::staticClassName()))
        type = "int";
    else if (isExactly(list, FFloatList::staticClassName()))
        type = "float";
    else if (isExactly(list, FStringList::staticClassName()))
        type = "string";
    if (!type) return true;
    std::string named;
    if (!nameAttribute(name, named) || !line(level, "<list" + named + " type=\"" + type + "\">")) return false;
    const int32 inner = level + 1;
    char8 number[96];
    bool ok = true;
    for (int32 i = 0; ok && i < m; ++i) {
        switch (type[0] == 'o' ? 0 : type[0] == 'l' ? 1 : type[0] == 'i' ? 2 : type[0] == 'f' ? 3 : 4) {
        case 0: {
            CmObject* object = listedObject(static_cast<FObjectList*>(list)->at(i));
            if (!object) break;
            if (enter(object)) {
                if (inner < XmlAttributesArchive::kMaxInlineLevel) {
                    ok = writeObject(object, inner, nullptr);
                    break;
                }
                defer(object);
            }
            ok = line(inner, "<item value=\"" + idText(identityOf(object)) + "\"/>");
            break;
        }
        case 1: {
            FAttributes* nested = FAttributes::castFrom(static_cast<FSubList*>(list)->at(i));
            ok = line(inner, "<item>") && (!nested || writeBody(*nested, inner + 1)) && line(inner, "</item>");
            break;
        }
        case 2:
            std::snprintf(number, sizeof number, "%" PRId64, static_cast<FIntList*>(list)->at(i));
            ok = line(inner, std::string("<item value=\"") + number + "\"/>");
            break;
        case 3:
            std::snprintf(number, sizeof number, "%.50g", static_cast<FFloatList*>(list)->at(i));
            ok = line(inner, std::string("<item value=\"") + number + "\"/>");
            break;
        default: {
            // As a string entry: the attribute form up to the reader's limit (counted as written), the
            // text as element content beyond it.
            const char16* item = static_cast<FStringList*>(list)->at(i);
            std::string value;
            if (!appendEscapedWide(value, item, false)) break;
            if (value.size() <= kMaxValueBytes) {
                ok = line(inner, "<item value=\"" + value + "\"/>");
                break;
            }
            std::string text;
            if (!appendEscapedWide(text, item, true)) break;
            ok = line(inner, "<item>") && line(0, text) && line(inner, "</item>");
            break;
        }
        }
    }
    list->setReadPosition(0);
    return ok && line(level, "</list>");
}

bool DocumentWriter::writeBinary(const std::string& name, const void* data, int64 size, int32 level) {
    std::string named;
    if (!nameAttribute(name, named) || !line(level, "<bin" + named + ">")) return false;
    static constexpr char8 kDigits[] = "0123456789ABCDEF";
    const auto* bytes = static_cast<const uint8*>(data);
    for (int64 offset = 0; bytes && offset < size; offset += 32) {
        std::string text(static_cast<size_t>(level) + 1, '\t');
        for (int64 i = offset; i < size && i < offset + 32; ++i) {
            text += kDigits[bytes[i] >> 4];
            text += kDigits[bytes[i] & 15];
        }
        if (!line(0, text)) return false;
    }
    return line(level, "</bin>");
}

bool DocumentWriter::writeObject(CmObject* object, int32 level, const std::string* name) {
    if (!object) return fail(XmlAttributesArchive::kWriteFailed);
    std::string className;
    uint64 identity = identityOf(object);
    IPtr<FAttributes> stored;
    FAttributes* attributes = nullptr;
    auto* instance =
        object->isTypeOf(FXmlInstance::staticClassName(), true) ? static_cast<FXmlInstance*>(object) : nullptr;
    if (instance && instance->getStoredAttributes()) {
        className = instance->getStoredClassName();
        attributes = instance->getStoredAttributes();
    } else {
        if (instance) {
            object = instance->getObject();
            if (!object) return fail(XmlAttributesArchive::kWriteFailed);
        }
        stored = IPtr<FAttributes>(new FAttributes, false);
        if (!object->storeAttributes(*stored)) return fail(XmlAttributesArchive::kWriteFailed);
        attributes = stored;
        className = persistentNameOf(object);
    }
    std::string escapedClass;
    appendEscaped8(escapedClass, className.c_str(), false);
    if (escapedClass.size() > kMaxValueBytes) return fail(XmlAttributesArchive::kNameTooLong);
    std::string tag = "<obj class=\"" + escapedClass + "\"";
    std::string named;
    if (name) {
        if (!nameAttribute(*name, named)) return false;
        tag += named;
    }
    tag += " ID=\"" + idText(identity) + "\">";
    return line(level, tag) && writeBody(*attributes, level + 1) && line(level, "</obj>");
}

bool DocumentWriter::writeDeferred() {
    if (queue.empty()) return true;
    if (!raw("\r\n")) return false;
    while (!queue.empty()) {
        CmObject* object = queue.front();
        queue.pop_front();
        if (!writeObject(object, 1, nullptr) || !raw("\r\n")) return false;
    }
    return true;
}

} // namespace

bool XmlAttributesArchive::isDocumentName(const char8* name) {
    if (!name) return false;
    auto isNameStart = [](char8 c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':'; };
    if (!isNameStart(name[0])) return false;
    size_t length = 1;
    for (const char8* p = name + 1; *p; ++p, ++length) {
        if (!isNameStart(*p) && !(*p >= '0' && *p <= '9') && *p != '-' && *p != '.') return false;
    }
    return length <= kMaxValueBytes;
}

// The document element is a tag name, which the tag parser neither unescapes nor decodes: only a plain
// name is written, exactly as the reader will compare it.
bool XmlAttributesArchive::writeAttributes(const char8* rootName, FAttributes& attributes) {
    writeError = kWriteFailed;
    if (!stream || !rootName) return false;
    if (!isDocumentName(rootName)) {
        writeError = kBadDocumentName;
        return false;
    }
    DocumentWriter writer(stream);
    const std::string root = rootName;
    const bool ok = writer.line(0, kDeclaration) && writer.line(0, "<" + root + ">") &&
                    writer.writeBody(attributes, 1) && writer.writeDeferred() && writer.line(0, "</" + root + ">");
    writeError = ok ? kNoWriteError : writer.failure();
    return ok;
}

bool XmlAttributesArchive::writeRootObjects(const char8* documentName) {
    writeError = kWriteFailed;
    if (!stream || !documentName) return false;
    if (!isDocumentName(documentName)) {
        writeError = kBadDocumentName;
        return false;
    }
    DocumentWriter writer(stream);
    const std::string root = documentName;
    auto finish = [&](bool ok) {
        writeError = ok ? kNoWriteError : writer.failure();
        return ok;
    };
    if (!writer.line(0, kDeclaration) || !writer.line(0, "<" + root + ">") || !writer.line(1, "<rootObjects>"))
        return finish(false);
    std::string named;
    for (int32 i = 0, n = referenceRoots.count(); i < n; ++i) {
        FStringIDAttribute* entry = referenceRoots.at(i);
        CmObject* object = entry ? entry->resolveObject() : nullptr;
        if (!object || !writer.nameAttribute(escapedName(entry->getName()), named)) return finish(false);
        if (writer.enter(object)) writer.defer(object);
        if (!writer.line(2, "<root" + named + " ID=\"" + idText(identityOf(object)) + "\"/>")) return finish(false);
    }
    for (int32 i = 0, n = contentRoots.count(); i < n; ++i) {
        FStringIDAttribute* entry = contentRoots.at(i);
        CmObject* object = entry ? entry->resolveObject() : nullptr;
        if (!object || !writer.nameAttribute(escapedName(entry->getName()), named)) return finish(false);
        IPtr<FAttributes> stored(new FAttributes, false);
        if (!object->storeAttributes(*stored)) return finish(false);
        if (!writer.line(2, "<root" + named + ">") || !writer.writeBody(*stored, 3) || !writer.line(2, "</root>"))
            return finish(false);
    }
    return finish(writer.line(1, "</rootObjects>") && writer.writeDeferred() && writer.line(0, "</" + root + ">"));
}

bool XmlAttributesArchive::readAttributes(const char8* rootName, FAttributes& attributes) {
    if (!stream || !rootName) return false;
    // A first pass into a scratch list checks the whole document, so that a bad one adds nothing to the
    // attributes; the second pass fills them.
    const int64 start = stream->tell();
    if (start < 0) return false;
    {
        XFAttributes scratch;
        XmlAttributesReader check(stream, &scratch, this);
        if (!check.readDocument(rootName)) return false;
    }
    if (stream->seek(start, 0) != start) return false;
    XmlAttributesReader reader(stream, &attributes, this);
    return reader.readDocument(rootName);
}

bool XmlAttributesArchive::readRootObjects(const char8* documentName, const char8* rootFilter, bool macEntities) {
    if (!stream || !documentName) return false;
    XmlAttributesReader reader(stream, &referenceRoots, &contentRoots, rootFilter, this);
    reader.setMacEntities(macEntities);
    return reader.readDocument(documentName);
}

} // namespace Korvane
