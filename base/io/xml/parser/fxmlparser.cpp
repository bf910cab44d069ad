// The tag-based XML parser: reading layer, tokenizer and parse loop.
#include "base/io/xml/parser/fxmlparser.h"

#include "base/core/streams/fstream.h"
#include "base/core/values/cmstring.h"
#include "base/io/xml/parser/fxmlattribute.h"
#include "base/io/xml/xmlentities.h"

#include "base/core/object/metaclass.h"
#include "base/core/streams/ibstream.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

namespace Korvane {

namespace {

bool isBlank(int32 c) {
    return c == ' ' || c == '\t';
}
bool isSpace(int32 c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool isNameStart(int32 c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || c >= 0x80;
}
bool isLetter(int32 c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Decodes one reference body (the text between '&' and ';'); false when it is not a valid reference
// or would decode to a zero byte (which would end the text early).
bool decodeOne(const char8* body, int32 length, bool macEntities, uint8& out) {
    if (length <= 0) return false;
    if (body[0] == '#') {
        uint32 value = 0;
        int32 i = 1;
        bool hex = length > 1 && body[1] == 'x';
        if (hex) i = 2;
        if (i >= length) return false;
        for (; i < length; i++) {
            int32 c = static_cast<uint8>(body[i]);
            uint32 digit;
            if (c >= '0' && c <= '9')
                digit = static_cast<uint32>(c - '0');
            else if (hex && c >= 'a' && c <= 'f')
                digit = static_cast<uint32>(c - 'a' + 10);
            else if (hex && c >= 'A' && c <= 'F')
                digit = static_cast<uint32>(c - 'A' + 10);
            else
                return false;
            value = (value * (hex ? 16u : 10u) + digit) & 0xFFFFFFu; // only the low 8 bits matter
        }
        out = static_cast<uint8>(value & 0xFF);
        return out != 0;
    }
    for (int32 r = 0; r < kXmlEntityCount; r++) {
        const XmlEntity& row = kXmlEntities[r];
        if (static_cast<int32>(std::strlen(row.name)) == length && std::memcmp(row.name, body, length) == 0) {
            out = macEntities ? row.macChar : static_cast<uint8>(row.windowsChar);
            return out != 0;
        }
    }
    return false;
}

} // namespace

FXmlParser::FXmlParser(FStream* stream, bool bigBuffer) : readBuffer(bigBuffer ? 2048u : 1u) {
    elementStack.setOwnership(true);
    setStream(stream);
}

FXmlParser::~FXmlParser() {
    if (inputStream) inputStream->release();
    for (FXmlAttribute* attribute : attributePool)
        attribute->release();
    elementStack.removeAll();
}

void FXmlParser::setStream(FStream* stream) {
    if (stream) stream->addRef();
    if (inputStream) inputStream->release();
    inputStream = stream;
    readPos = fillSize = 0;
    pushBack.clear();
}

bool FXmlParser::endElement(const char8*, void*) {
    return true;
}
void FXmlParser::characters(const char8*, int32, void*) {}
void FXmlParser::comment(const char8*, void*, bool) {}

// ---- reading ----

int32 FXmlParser::getChar() {
    if (!pushBack.empty()) {
        int32 c = pushBack.back();
        pushBack.pop_back();
        return c;
    }
    if (readPos < fillSize) return readBuffer.getMemory()[readPos++];
    readPos = fillSize = 0;
    if (!inputStream) return -1;
    int64 n = inputStream->readRaw(readBuffer.getMemory(), readBuffer.getSize());
    if (n <= 0) return -1;
    fillSize = static_cast<int32>(n);
    return readBuffer.getMemory()[readPos++];
}

void FXmlParser::unreadChar(int32 c) {
    if (c > 0) pushBack.push_back(static_cast<uint8>(c));
}

int32 FXmlParser::peekChar() {
    int32 c = getChar();
    if (c >= 0) pushBack.push_back(static_cast<uint8>(c));
    return c < 0 ? 0 : c;
}

int64 FXmlParser::getPosition() const {
    if (!inputStream) return 0;
    return inputStream->tell() - (fillSize - readPos) - static_cast<int64>(pushBack.size());
}

void FXmlParser::syncStreamPosition() {
    if (!inputStream) return;
    int64 ahead = (fillSize - readPos) + static_cast<int64>(pushBack.size());
    if (ahead > 0) inputStream->seek(-ahead, 1);
    readPos = fillSize = 0;
    pushBack.clear();
}

// ---- tokens ----

int32 FXmlParser::nextToken(char8* token, int32& length, bool inTag) {
    length = 0;
    token[0] = 0;
    auto put = [&](int32 c) {
        if (length >= kTokenSize) return false;
        token[length++] = static_cast<char8>(c);
        token[length] = 0;
        return true;
    };
    int32 c = getChar();
    if (inTag) {
        while (isSpace(c)) {
            if (c == '\n' || (c == '\r' && peekChar() != '\n')) lineCounter++;
            c = getChar();
        }
        if (c < 0) return kTokEnd;
        if (c == '/') return getChar() == '>' ? kTokEmptyTagEnd : kTokMalformed;
        if (c == '?') return getChar() == '>' ? kTokProcessingEnd : kTokMalformed;
        if (c == '>') return kTokTagEnd;
        // An attribute: name, optional blanks, '=', optional blanks, quoted value.
        while (c >= 0 && c != '=' && !isSpace(c) && c != '>' && c != '/' && c != '"' && c != '\'') {
            if (!put(c)) return kTokMalformed;
            c = getChar();
        }
        while (isSpace(c)) {
            if (!put(c)) return kTokMalformed;
            c = getChar();
        }
        if (c != '=' || !put(c)) return kTokMalformed;
        c = getChar();
        while (isSpace(c)) {
            if (!put(c)) return kTokMalformed;
            c = getChar();
        }
        if (c != '"' && c != '\'') return kTokMalformed;
        int32 quote = c;
        if (!put(c)) return kTokMalformed;
        for (;;) {
            c = getChar();
            if (c < 0 || !put(c)) return kTokMalformed;
            if (c == quote) return kTokAttribute;
            if (c == '\\' && (flags & kBackslashEscapes)) {
                int32 d = getChar();
                if (d < 0 || !put(d)) return kTokMalformed;
            }
        }
    }

    if (c < 0) return kTokEnd;
    if (isBlank(c) && !(flags & kKeepWhitespace)) {
        while (isBlank(c))
            c = getChar();
        unreadChar(c);
        return kTokWhitespace;
    }
    if (c == '\r' || c == '\n') {
        int32 d = getChar();
        if (!((c == '\r' && d == '\n') || (c == '\n' && d == '\r'))) unreadChar(d);
        lineCounter++;
        return kTokLineBreak;
    }
    if (c != '<') {
        unreadChar(c);
        return kTokText;
    }
    int32 d = getChar();
    if (d == '/') {
        for (c = getChar(); c != '>'; c = getChar())
            if (c < 0 || !put(c)) return kTokMalformed;
        return kTokEndTag;
    }
    if (d == '?' || isNameStart(d)) {
        c = d == '?' ? getChar() : d;
        while (c >= 0 && !isSpace(c) && c != '>' && c != '/' && c != '?') {
            if (!put(c)) return kTokMalformed;
            c = getChar();
        }
        unreadChar(c);
        if (length == 0) return kTokMalformed;
        return d == '?' ? kTokProcessing : kTokStartTag;
    }
    if (d == '!') {
        int32 e = getChar();
        if (e == '-') {
            int32 f = getChar();
            if (f == '-') return kTokComment;
            unreadChar(f);
        } else if (e == '[') {
            return kTokCData;
        } else if (e == 'D' || e == 'd') {
            return kTokDocType;
        }
        unreadChar(e);
    }
    // Not markup: the run of text starts with this '<'.
    unreadChar(d);
    unreadChar('<');
    return kTokText;
}

// ---- the loop ----

bool FXmlParser::parse(void* userData) {
    return runLoop(userData);
}

bool FXmlParser::skipElement() {
    errorCode = 0;
    skipFlag = true;
    bool result = runLoop(nullptr);
    skipFlag = false;
    return result;
}

bool FXmlParser::runLoop(void* userData) {
    const int32 entryDepth = elementStack.count();
    std::vector<char8> token(kTokenSize + 1);
    while (errorCode == 0 && !stopFlag) {
        int32 length = 0;
        int32 kind = nextToken(token.data(), length, false);
        switch (kind) {
        case kTokEnd:
            // Input that ends with elements still open is truncated.
            if (elementStack.count() > 0) setError(kUnexpectedEnd);
            return errorCode == 0;
        case kTokLineBreak:
        case kTokWhitespace:
            break;
        case kTokStartTag:
            handleStartTag(token.data(), userData);
            break;
        case kTokEndTag:
            handleEndTag(token.data(), userData);
            if (errorCode == 0 &&
                (elementStack.count() < entryDepth || ((flags & kStopAtDocumentEnd) && elementStack.count() == 0)))
                return true;
            break;
        case kTokText:
            // A '>' outside every element cannot close anything: the document is malformed.
            if (elementStack.count() == 0 && peekChar() == '>') {
                setError(kMalformed);
                break;
            }
            if (!handleText(userData)) return errorCode == 0;
            break;
        case kTokProcessing: {
            bool isEmpty = false;
            std::vector<FXmlAttribute*> used;
            if (readAttributes(used, true, isEmpty)) {
                for (FXmlAttribute* attribute : used)
                    if (std::strcmp(attribute->getName(), "encoding") == 0 &&
                        std::strcmp(attribute->getValue(), "utf-8") == 0)
                        codePage = 65001;
            }
            poolUsed -= static_cast<int32>(used.size());
            break;
        }
        case kTokComment:
            handleComment(userData);
            break;
        case kTokCData:
            skipCData();
            break;
        case kTokDocType:
            skipDocType();
            break;
        default:
            setError(kMalformed);
            break;
        }
    }
    return errorCode == 0;
}

bool FXmlParser::readAttributes(std::vector<FXmlAttribute*>& used, bool processing, bool& isEmpty) {
    std::vector<char8> token(kTokenSize + 1);
    for (;;) {
        int32 length = 0;
        int32 kind = nextToken(token.data(), length, true);
        if (kind == kTokTagEnd && !processing) {
            isEmpty = false;
            return true;
        }
        if (kind == kTokEmptyTagEnd && !processing) {
            isEmpty = true;
            return true;
        }
        if (kind == kTokProcessingEnd && processing) return true;
        if (kind != kTokAttribute) {
            setError(kMalformed);
            return false;
        }
        // Split "name = 'value'".
        char8* text = token.data();
        int32 nameLength = 0;
        while (nameLength < length && text[nameLength] != '=' && !isSpace(static_cast<uint8>(text[nameLength])))
            nameLength++;
        int32 valueStart = nameLength;
        while (text[valueStart] != '"' && text[valueStart] != '\'')
            valueStart++;
        int32 valueLength = length - valueStart - 2;
        // A zero byte would cut the name short (an empty name, were it the first), so it is malformed.
        if (nameLength == 0 || nameLength > kMaxAttrName || valueLength > kMaxAttrValue ||
            std::memchr(text, 0, static_cast<size_t>(nameLength))) {
            setError(kMalformed);
            return false;
        }
        text[nameLength] = 0;
        char8* value = text + valueStart + 1;
        value[valueLength] = 0;
        bool highByte = false;
        decodeReferences(value, (flags & kMacEntities) != 0, &highByte);
        FXmlAttribute* attribute;
        if (poolUsed < static_cast<int32>(attributePool.size())) {
            attribute = attributePool[poolUsed];
            attribute->setName(text);
            attribute->setValue(value);
        } else {
            attribute = new FXmlAttribute(text, value);
            attributePool.push_back(attribute);
        }
        if (highByte && (flags & kWideHighValues)) attribute->makeValueWide();
        poolUsed++;
        used.push_back(attribute);
    }
}

void FXmlParser::handleStartTag(const char8* name, void* userData) {
    bool isEmpty = false;
    std::vector<FXmlAttribute*> used;
    if (readAttributes(used, false, isEmpty) && errorCode == 0) {
        if (!isEmpty) elementStack.push(new CmString(name));
        CmLinkedList attributes;
        for (FXmlAttribute* attribute : used)
            attributes.add(attribute);
        if (!startElement(name, attributes, isEmpty, skipFlag ? nullptr : userData)) setError(kUnexpectedTag);
        attributes.removeAll();
    }
    poolUsed -= static_cast<int32>(used.size());
}

void FXmlParser::handleEndTag(const char8* text, void* userData) {
    CmObject* top = elementStack.pop();
    auto* name = static_cast<CmString*>(top);
    if (!name) {
        setError(kMalformed);
        return;
    }
    // The end tag must name the innermost element; blanks may follow the name.
    const char8* expected = name->text8();
    size_t n = std::strlen(expected);
    bool match = std::strncmp(text, expected, n) == 0;
    for (const char8* rest = text + n; match && *rest; rest++)
        match = isSpace(static_cast<uint8>(*rest));
    if (!match)
        setError(kMalformed);
    else if (!skipFlag && !endElement(expected, userData))
        setError(kUnexpectedTag);
    top->release();
}

bool FXmlParser::isEndOfCurrent() {
    // Called after a '<' was read: tests for "/name" followed by '>' or a blank. Everything read is
    // pushed back either way.
    const char8* name = getCurrentElementName();
    std::vector<int32> seen;
    bool match = false;
    int32 c = getChar();
    seen.push_back(c);
    if (c == '/') {
        match = true;
        for (const char8* p = name; *p; p++) {
            c = getChar();
            seen.push_back(c);
            if (c != static_cast<uint8>(*p)) {
                match = false;
                break;
            }
        }
        if (match) {
            c = getChar();
            seen.push_back(c);
            match = c == '>' || isSpace(c);
        }
    }
    for (auto it = seen.rbegin(); it != seen.rend(); ++it)
        unreadChar(*it);
    return match;
}

bool FXmlParser::handleText(void* userData) {
    textBuffer.resize(kTokenSize + 1);
    char8* text = textBuffer.data();
    const bool inElement = elementStack.count() > 0;
    int32 length = 0;
    bool runEnds = false;
    // The first piece runs to the end tag of the innermost element (or the next '<' outside elements).
    while (length < kTokenSize) {
        int32 c = getChar();
        if (c < 0) {
            // Not delivered; only an error when an element is left open.
            if (inElement) setError(kUnexpectedEnd);
            return false;
        }
        if (c == '<' && length > 0 && (!inElement || isEndOfCurrent())) {
            unreadChar(c);
            runEnds = true;
            break;
        }
        text[length++] = static_cast<char8>(c);
    }
    if (!skipFlag) characters(text, length, userData);
    // Further pieces end before anything that looks like markup.
    while (!runEnds) {
        length = 0;
        while (length < kTokenSize) {
            int32 c = getChar();
            if (c < 0) {
                setError(kUnexpectedEnd);
                return false;
            }
            if (c == '<') {
                int32 d = peekChar();
                if (d == '!' || d == '/' || d == '?' || d == '_' || isLetter(d)) {
                    unreadChar(c);
                    runEnds = true;
                    break;
                }
            }
            text[length++] = static_cast<char8>(c);
        }
        if (!skipFlag && length > 0) characters(text, length, userData);
    }
    if (!skipFlag) characters(text, 0, userData);
    return true;
}

void FXmlParser::handleComment(void* userData) {
    const bool report = (flags & kReportComments) != 0;
    textBuffer.resize(kTokenSize + 1);
    char8* text = textBuffer.data();
    int32 length = 0;
    bool delivered = false;
    int32 level = 1;
    auto finish = [&]() {
        if (report && (length > 0 || delivered)) {
            text[length] = 0;
            comment(text, userData, true);
        }
        length = 0;
        delivered = false;
    };
    for (;;) {
        int32 c = getChar();
        if (c < 0) {
            setError(kUnexpectedEnd);
            return;
        }
        if (c == '-') {
            int32 d = getChar();
            if (d != '-') {
                unreadChar(d);
                continue;
            }
            int32 e = getChar();
            if (e == '>') {
                if (--level == 0) {
                    finish();
                    return;
                }
                continue;
            }
            unreadChar(e);
            unreadChar(d);
            continue;
        }
        if (c == '<') {
            int32 d = getChar();
            if (d == '!') {
                int32 e = getChar();
                if (e == '-') {
                    int32 f = getChar();
                    if (f == '-') {
                        if (flags & kCommentsDontNest)
                            finish();
                        else
                            level++;
                        continue;
                    }
                    unreadChar(f);
                }
                unreadChar(e);
            }
            unreadChar(d);
            continue;
        }
        if (c == '\n' || (c == '\r' && peekChar() != '\n')) lineCounter++;
        if (!report) continue;
        if (length >= kCommentPiece) {
            text[length] = 0;
            comment(text, userData, false);
            delivered = true;
            length = 0;
        }
        text[length++] = static_cast<char8>(c);
    }
}

void FXmlParser::skipCData() {
    int32 brackets = 0;
    for (;;) {
        int32 c = getChar();
        if (c < 0) {
            setError(kUnexpectedEnd);
            return;
        }
        if (c == '>' && brackets >= 2) return;
        brackets = c == ']' ? brackets + 1 : 0;
    }
}

void FXmlParser::skipDocType() {
    bool quoted = false;
    int32 depth = 0;
    for (;;) {
        int32 c = getChar();
        if (c < 0) {
            setError(kUnexpectedEnd);
            return;
        }
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == '[')
            depth++;
        else if (!quoted && c == ']' && depth > 0)
            depth--;
        else if (!quoted && depth == 0 && c == '>')
            return;
    }
}

const char8* FXmlParser::getCurrentElementName() const {
    auto* top = static_cast<CmString*>(elementStack.top());
    return top ? top->text8() : nullptr;
}

// ---- references and texts ----

void FXmlParser::decodeReferences(char8* text, bool macEntities, bool* highByte, int32 maxName) {
    char8* out = text;
    const char8* in = text;
    while (*in) {
        if (*in == '&') {
            const char8* semicolon = std::strchr(in + 1, ';');
            int32 bodyLength = semicolon ? static_cast<int32>(semicolon - in - 1) : -1;
            uint8 byte = 0;
            if (semicolon && (maxName <= 0 || bodyLength <= maxName) &&
                decodeOne(in + 1, bodyLength, macEntities, byte)) {
                *out++ = static_cast<char8>(byte);
                if (byte >= 0x80 && highByte) *highByte = true;
                in = semicolon + 1;
                continue;
            }
        }
        *out++ = *in++;
    }
    *out = 0;
}

int32 FXmlParser::normalizeXmlText(uint8 options, const char8* text, int32 length, char8* out, bool macEntities) {
    std::string result;
    bool lineStart = true;
    for (int32 i = 0; i < length; i++) {
        char8 c = text[i];
        if (c == '\r' || c == '\n') {
            if (i + 1 < length && (text[i + 1] == '\r' || text[i + 1] == '\n')) i++;
            result.push_back((options & 0x01) ? ' ' : '\n');
            lineStart = true;
            continue;
        }
        if (lineStart && isBlank(static_cast<uint8>(c))) continue;
        lineStart = false;
        result.push_back(c);
    }
    if (options & 0x02) {
        // Zero bytes in the text would stop the in-place decoder; decode the pieces between them.
        std::string decoded;
        size_t start = 0;
        while (start <= result.size()) {
            size_t end = result.find('\0', start);
            if (end == std::string::npos) end = result.size();
            std::string piece = result.substr(start, end - start);
            decodeReferences(piece.data(), macEntities, nullptr, 9);
            decoded.append(piece.c_str());
            if (end < result.size()) decoded.push_back('\0');
            start = end + 1;
        }
        result.swap(decoded);
    }
    std::memcpy(out, result.data(), result.size());
    return static_cast<int32>(result.size());
}

const char16* FXmlParser::getErrorText() const {
    switch (errorCode) {
    case 1:
        return u"Xml data malformed!";
    case 2:
        return u"Unexpected tag or invalid attributes!";
    case 3:
        return u"Unexpected end of file!";
    case 4:
        return u"Not enough actual attributes in tag!";
    case 5:
        return u"Unexpected Tag!";
    default:
        return u"";
    }
}

void FXmlParser::getLineText(char8* out, int32 size) const {
    if (out && size > 0) std::snprintf(out, static_cast<size_t>(size), "Line %d", lineCounter + 1);
}

// ---- the component ----

KR_IMPLEMENT_CMOBJECT_EX(XmlTagParser, CmObject, "XmlTagParser", IXmlTagParser::iid.toTUID(), 0)

namespace {
FObject* newXmlTagParser() {
    return new (std::nothrow) XmlTagParser;
}
// The second identifier the component is created under.
MetaClass xmlTagParserRecord2("XmlTagParser2", &newXmlTagParser, IXmlTagParser::iid2.toTUID(),
                              &CmObject::metaClassRecord, 0);
} // namespace

XmlTagParser::XmlTagParser() : FXmlParser(nullptr, true) {}
XmlTagParser::XmlTagParser(const XmlTagParser&) : CmObject(), FXmlParser(nullptr, true), IXmlTagParser() {}
XmlTagParser::~XmlTagParser() = default;

tresult XmlTagParser::queryInterface(const TUID iid, void** obj) {
    KR_QUERY_INTERFACE(iid, obj, IXmlTagParser)
    if (obj && iidEqual(iid, IXmlTagParser::iid2.toTUID())) {
        addRef();
        *obj = static_cast<IXmlTagParser*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, obj);
}

bool XmlTagParser::startElement(const char8* name, CmContainer& attributes, bool isEmpty, void* userData) {
    int32 count = attributes.count();
    if (count > kMaxHandlerAttributes) return false;
    const char8* names[kMaxHandlerAttributes];
    const char8* values[kMaxHandlerAttributes];
    for (int32 i = 0; i < count; i++) {
        auto* attribute = static_cast<FXmlAttribute*>(attributes.at(i));
        names[i] = attribute->getName();
        values[i] = attribute->getValue();
    }
    return handler && handler->startElement(this, name, count, names, values, isEmpty, userData);
}

bool XmlTagParser::endElement(const char8* name, void* userData) {
    return handler && handler->endElement(this, name, userData);
}

void XmlTagParser::characters(const char8* text, int32 length, void* userData) {
    if (handler) handler->characters(this, text, length, userData);
}

tresult XmlTagParser::initialize(FUnknown* stream, IXmlTagHandler* newHandler) {
    if (handler) return kResultFalse;
    handler = newHandler;
    if (!stream) return kInvalidArgument;
    void* interface = nullptr;
    if (stream->queryInterface(IBStream::iid.toTUID(), &interface) != kResultOk || !interface) return kInvalidArgument;
    auto* byteStream = static_cast<IBStream*>(interface);
    CmObject* object = CmObject::fromUnknown(byteStream);
    tresult result = kInvalidArgument;
    if (object && object->isTypeOf("FStream")) {
        setStream(static_cast<FStream*>(object));
        result = kResultOk;
    }
    byteStream->release();
    return result;
}

tresult XmlTagParser::parse(void* userData) {
    if (!handler) return kUnexpected;
    errorCode = 0;
    return FXmlParser::parse(userData) ? kResultOk : kResultFalse;
}

tresult XmlTagParser::abort(int32 mode) {
    if (!handler) return kUnexpected;
    errorCode = mode == 1 ? 2 : 1;
    return kResultOk;
}

tresult XmlTagParser::getCurrentElementName(char8* out, int32 size) {
    if (!out || size <= 0) return kInvalidArgument;
    const char8* name = FXmlParser::getCurrentElementName();
    std::snprintf(out, static_cast<size_t>(size), "%s", name ? name : "");
    return kResultOk;
}

tresult XmlTagParser::setKeepWhitespace(bool state) {
    flags = state ? (flags | kKeepWhitespace) : (flags & ~static_cast<uint32>(kKeepWhitespace));
    return kResultOk;
}

tresult XmlTagParser::setStopAtDocumentEnd() {
    flags |= kStopAtDocumentEnd;
    return kResultOk;
}

tresult XmlTagParser::syncStreamPosition() {
    FXmlParser::syncStreamPosition();
    return kResultOk;
}

} // namespace Korvane
