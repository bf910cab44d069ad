#include "base/io/xml/writer/fxmlwriter.h"

#include "base/core/collections/cmcontainer.h"
#include "base/core/streams/fstream.h"
#include "base/core/values/cmstring.h"
#include "base/io/xml/parser/fxmlattribute.h"
#include "base/io/xml/xmlentities.h"

#include <cstring>
#include <memory>
#include <new>

namespace Korvane {

namespace {
// The class identifier of the writer component: a new writer without a stream in mode 2.
constexpr FUID kXmlWriterClassId{0xB17ED555, 0xCA824F33, 0xAF3AE93C, 0x6B7260B7};
} // namespace

KR_IMPLEMENT_CMOBJECT_EX(FXmlWriter, CmObject, "FXmlWriter", kXmlWriterClassId.toTUID(), 0)

FXmlWriter::FXmlWriter(FStream* stream, int32 mode) : mode(mode & (kSkipEmptyAttributes | kEscapeAttributes)) {
    elements.setOwnership(true);
    setOutputStream(stream);
}

FXmlWriter::FXmlWriter(const FXmlWriter& other)
    : CmObject(other), IXmlWriter(), elements(other.elements), mode(other.mode), line(other.line) {
    setOutputStream(other.stream);
}

FXmlWriter::~FXmlWriter() {
    // The stream goes first; the line buffer and the element stack follow as members.
    setOutputStream(nullptr);
}

tresult FXmlWriter::queryInterface(const TUID queryIid, void** obj) {
    KR_QUERY_INTERFACE(queryIid, obj, IXmlWriter)
    return CmObject::queryInterface(queryIid, obj);
}

void FXmlWriter::setOutputStream(FStream* newStream) {
    if (newStream) newStream->addRef();
    if (stream) stream->release();
    stream = newStream;
}

//------------------------------------------------------------------------------------------------------
// IXmlWriter

tresult FXmlWriter::setStream(FUnknown* object) {
    setOutputStream(nullptr);
    if (!object) return kResultOk;
    void* interface = nullptr;
    if (object->queryInterface(IBStream::iid.toTUID(), &interface) != kResultOk || !interface) return kResultOk;
    auto* byteStream = static_cast<IBStream*>(interface);
    CmObject* cmObject = CmObject::fromUnknown(byteStream); // releases only its own query
    if (cmObject && cmObject->isTypeOf("FStream")) setOutputStream(static_cast<FStream*>(cmObject));
    byteStream->release();
    return kResultOk;
}

tresult FXmlWriter::startElement(const char8* name, int32 count, const char8* const* names, const char8* const* values,
                                 bool isEmpty) {
    CmStack attributes; // any owning list keeps container order with add
    attributes.setOwnership(true);
    if (count > 0 && names && values) {
        for (int32 i = 0; i < count; ++i) {
            auto* attribute = new (std::nothrow) FXmlAttribute(names[i], values[i]);
            if (!attribute) return kResultFalse;
            if (!attributes.add(attribute)) {
                attribute->release();
                return kResultFalse;
            }
        }
    }
    return startElement(name, &attributes, isEmpty) ? kResultOk : kResultFalse;
}

tresult FXmlWriter::endElement(const char8* name) {
    auto* top = static_cast<CmString*>(elements.top());
    if (!name || !top) return kResultFalse;
    const char8* topName = top->text8();
    if (!topName || std::strcmp(topName, name) != 0) return kResultFalse;
    elements.pop()->release();
    line.setFillSize(0);
    const bool ok = line.put('<') && line.put('/') && line.appendText8(name) && line.put('>');
    return ok && writeLineBuffer(elements.count()) ? kResultOk : kResultFalse;
}

tresult FXmlWriter::writeText(const char8* text, int32 length) {
    if (length == 0 || !text) return kResultFalse;
    const int32 depth = elements.count();
    bool ok = true;
    const char8* piece = text;
    for (const char8* p = text;; ++p) {
        if (*p != '\n' && *p != 0) continue;
        if (p > piece) {
            line.setFillSize(0);
            ok = line.put(piece, static_cast<uint32>(p - piece)) && writeLineBuffer(depth) && ok;
        }
        if (*p == 0) break;
        piece = p + 1;
    }
    return ok ? kResultOk : kResultFalse;
}

//------------------------------------------------------------------------------------------------------
// Writer operations

bool FXmlWriter::startElement(const char8* name, const CmContainer* attributes, bool isEmpty) {
    if (!name) return false;
    line.setFillSize(0);
    bool ok = line.put('<') && line.appendText8(name);
    if (attributes) {
        std::unique_ptr<CmIterator> iterator(attributes->newIterator());
        for (CmObject* object = iterator ? iterator->next() : nullptr; object && ok; object = iterator->next()) {
            if (!object->isTypeOf("FXmlAttribute")) continue;
            auto* attribute = static_cast<FXmlAttribute*>(object);
            const char8* value = attribute->getValue();
            if ((mode & kSkipEmptyAttributes) && *value == 0) continue;
            ok = line.put(' ') && line.appendText8(attribute->getName()) && line.put('=') && line.put('"');
            if (ok) ok = (mode & kEscapeAttributes) ? appendXmlEscaped(line, value, false) : line.appendText8(value);
            ok = ok && line.put('"');
        }
    }
    if (!ok) return false;
    if (isEmpty) return line.put('/') && line.put('>') && writeLineBuffer(elements.count());
    const int32 depth = elements.count();
    auto* entry = new (std::nothrow) CmString(name);
    if (!entry || !line.put('>')) {
        if (entry) entry->release();
        return false;
    }
    elements.push(entry);
    return writeLineBuffer(depth);
}

bool FXmlWriter::writeComment(const char8* text) {
    if (!text) return true;
    String trimmed(text);
    trimmed.trim();
    const char8* body = trimmed.isEmpty() ? nullptr : trimmed.text8();
    if (!body || !*body) return true;
    line.setFillSize(0);
    if (line.appendText8("<!-- ") && line.appendText8(body) && line.appendText8(" -->"))
        writeLineBuffer(elements.count());
    return true;
}

bool FXmlWriter::writeNewline() {
    return writeBytes("\r\n", 2);
}

bool FXmlWriter::writeLine(const char8* text, int32 depth) {
    if (!text || !*text) return true;
    for (int32 i = 0; i < depth; ++i)
        if (!writeBytes("\t", 1)) return false;
    return writeBytes(text, static_cast<int64>(std::strlen(text))) && writeBytes("\r\n", 2);
}

bool FXmlWriter::writeBytes(const void* bytes, int64 count) {
    return stream && stream->writeRaw(bytes, count) == count;
}

bool FXmlWriter::writeLineBuffer(int32 depth) {
    // Terminate the assembled line for writeLine; the terminator is not part of the fill.
    const uint32 fill = line.getFillSize();
    if (!line.put(static_cast<uint8>(0))) return false;
    line.setFillSize(fill);
    return writeLine(reinterpret_cast<const char8*>(line.getMemory()), depth);
}

} // namespace Korvane
