// The framework's own tag-based XML parser: a tokenizer over an 8-bit FStream with a stack of open
// elements and four virtual callbacks. It accepts the XML our own writers produce, plus declarations,
// comments, CDATA sections and document type declarations (which it skips). It neither validates nor
// decodes UTF-8: 8-bit text passes through as bytes.
#pragma once

#include "base/core/collections/lists/cmlinkedlist.h"
#include "base/core/collections/lists/cmstack.h"
#include "base/core/streamer/buffer.h"

#include <vector>

namespace Korvane {

class FStream;
class FXmlAttribute;

class FXmlParser {
public:
    // Bits of the flags word.
    enum Flags : uint32 {
        kReportComments = 0x01,    // deliver comments to comment()
        kBackslashEscapes = 0x02,  // a backslash escapes the quote inside a quoted attribute value
        kCommentsDontNest = 0x04,  // a comment opener inside a comment starts a new comment
        kKeepWhitespace = 0x08,    // keep runs of spaces and tabs between markup as text
        kStopAtDocumentEnd = 0x10, // stop when the element stack becomes empty after an end tag
        kWideHighValues = 0x20,    // attribute values with decoded bytes >= 0x80 become wide strings
        kMacEntities = 0x40,       // named references decode to the Mac Roman column
    };

    // Error codes; 4 and 5 are set only by handlers.
    enum Errors : int32 {
        kNoError = 0,
        kMalformed = 1,
        kUnexpectedTag = 2,
        kUnexpectedEnd = 3,
        kTooFewAttributes = 4,
        kUnexpectedTagHandler = 5,
    };

    // Token kinds of the tokenizer.
    enum Token : int32 {
        kTokEnd = 0,
        kTokMalformed = 1,
        kTokStartTag = 2,
        kTokEndTag = 3,
        kTokEmptyTagEnd = 4,
        kTokAttribute = 5,
        kTokTagEnd = 6,
        kTokText = 7,
        kTokLineBreak = 8,
        kTokWhitespace = 9,
        kTokProcessing = 10,
        kTokProcessingEnd = 11,
        kTokComment = 12,
        kTokCData = 14,
        kTokDocType = 16,
    };

    static constexpr int32 kTokenSize = 4096;    // longest token
    static constexpr int32 kMaxAttrName = 47;    // longest attribute name
    static constexpr int32 kMaxAttrValue = 2047; // longest attribute value
    static constexpr int32 kCommentPiece = 4094; // longest piece of comment text per call

    // References the stream (null allowed; parse then meets end of input). bigBuffer false reads the
    // stream byte by byte (for callers that hand the stream on after a parse).
    explicit FXmlParser(FStream* stream, bool bigBuffer = true);
    FXmlParser(const FXmlParser&) = delete;
    FXmlParser& operator=(const FXmlParser&) = delete;
    virtual ~FXmlParser();

    // attributes holds FXmlAttribute objects owned by the parser, valid during the call.
    virtual bool startElement(const char8* name, CmContainer& attributes, bool isEmpty, void* userData) = 0;
    virtual bool endElement(const char8* name, void* userData);
    virtual void characters(const char8* text, int32 length, void* userData);
    virtual void comment(const char8* text, void* userData, bool isLast);

    // Reads markup until the element innermost at the call is closed (with an empty stack: the whole
    // document), the input ends, an error occurs or the stop flag is set. True when no error occurred.
    bool parse(void* userData);
    // Passes over the content of the current element (start tags are still reported, with no user
    // data; handlers check isSkipping). Clears the error code first.
    bool skipElement();

    int32 peekChar();
    // Pushes back a character returned by the reader; 0 and end of input are ignored.
    void unreadChar(int32 c);
    // Stream position of the next character to consume.
    int64 getPosition() const;
    // Moves the stream back by the bytes read ahead, so it stands after the last consumed character.
    void syncStreamPosition();

    const char16* getErrorText() const;
    // "Line %d" with the line counter plus one.
    void getLineText(char8* out, int32 size) const;

    int32 getErrorCode() const { return errorCode; }
    void setErrorCode(int32 code) { errorCode = code; }
    bool isStopped() const { return stopFlag; }
    void setStop(bool state) { stopFlag = state; }
    bool isSkipping() const { return skipFlag; }
    uint32 getFlags() const { return flags; }
    void setFlags(uint32 f) { flags = f; }
    int32 getLineNumber() const { return lineCounter; }
    uint32 getCodePage() const { return codePage; }
    int32 getDepth() const { return elementStack.count(); }
    // The innermost open element's name, null when none is open.
    const char8* getCurrentElementName() const;
    void setStream(FStream* stream);
    FStream* getStream() const { return inputStream; }

    // Copies text into out (at least length bytes): spaces and tabs at the start of each line are
    // dropped, a line break becomes one space (option 0x01) or one line feed; option 0x02 decodes
    // references (names up to 9 characters). Returns the output length.
    static int32 normalizeXmlText(uint8 options, const char8* text, int32 length, char8* out, bool macEntities = false);
    // Decodes the references of a zero-terminated text in place; sets highByte when a decoded byte is
    // 0x80 or above. maxName limits the reference name length (0: up to the semicolon).
    static void decodeReferences(char8* text, bool macEntities, bool* highByte, int32 maxName = 0);

protected:
    int32 getChar();
    int32 nextToken(char8* token, int32& length, bool inTag);

    FStream* inputStream = nullptr;
    int32 lineCounter = 0;
    bool skipFlag = false;
    bool stopFlag = false;
    int32 readPos = 0;
    int32 errorCode = 0;
    Buffer readBuffer;
    CmStack elementStack;
    std::vector<FXmlAttribute*> attributePool;
    uint32 flags = 0;
    uint32 codePage = 0;

private:
    bool runLoop(void* userData);
    void handleStartTag(const char8* name, void* userData);
    bool readAttributes(std::vector<FXmlAttribute*>& used, bool processing, bool& isEmpty);
    void handleEndTag(const char8* text, void* userData);
    bool handleText(void* userData);
    void handleComment(void* userData);
    void skipCData();
    void skipDocType();
    bool isEndOfCurrent();
    void setError(int32 code) {
        if (errorCode == 0) errorCode = code;
    }

    int32 fillSize = 0;
    // Characters given back to the reader (the most recent last); they are read before the buffer.
    std::vector<uint8> pushBack;
    // Pool entries in use by the start tags being handled (handlers may parse nested content).
    int32 poolUsed = 0;
    std::vector<char8> textBuffer;
};

} // namespace Korvane

#include "base/core/object/cmobject.h"
#include "base/io/xml/parser/ixmltagparser.h"

namespace Korvane {

// The tag parser published as a component: a 2048-byte-buffer parser that forwards its callbacks to an
// IXmlTagHandler (at most 50 attributes per tag).
class XmlTagParser : public CmObject, public FXmlParser, public IXmlTagParser {
public:
    KR_DECLARE_CMOBJECT(XmlTagParser, CmObject)

    static constexpr int32 kMaxHandlerAttributes = 50;

    XmlTagParser();
    // A fresh parser without stream or handler.
    XmlTagParser(const XmlTagParser& other);
    ~XmlTagParser() override;

    tresult queryInterface(const TUID iid, void** obj) override;
    KR_DELEGATE_REFCOUNT(CmObject)

    bool startElement(const char8* name, CmContainer& attributes, bool isEmpty, void* userData) override;
    bool endElement(const char8* name, void* userData) override;
    void characters(const char8* text, int32 length, void* userData) override;

    tresult initialize(FUnknown* stream, IXmlTagHandler* handler) override;
    tresult parse(void* userData) override;
    tresult abort(int32 mode) override;
    tresult getCurrentElementName(char8* out, int32 size) override;
    tresult setKeepWhitespace(bool state) override;
    tresult setStopAtDocumentEnd() override;
    tresult syncStreamPosition() override;

private:
    IXmlTagHandler* handler = nullptr;
};

} // namespace Korvane
