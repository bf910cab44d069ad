// The conforming XML reader: expat behind the parser interface.
#pragma once

#include "base/core/object/cmobject.h"
#include "base/io/xml/parser/ixmlparser.h"

struct XML_ParserStruct;

namespace Korvane {

// Reads a document from a stream in blocks of 32768 bytes; expat checks well-formedness and decodes the
// document's encoding, and the four events go to the handler as UTF-8. External entities and an
// external DTD are never loaded; expat's entity amplification limits stay on.
class FXmlParser2 : public CmObject, public IXmlParser {
public:
    KR_DECLARE_CMOBJECT(FXmlParser2, CmObject)

    static constexpr int32 kBlockSize = 32768;

    // encoding null: expat detects UTF-8 or UTF-16 from a byte-order mark or the declaration.
    explicit FXmlParser2(INewXmlHandler* handler = nullptr, const char8* encoding = nullptr);
    // A fresh parser (detected encoding) with the same handler.
    FXmlParser2(const FXmlParser2& other);
    FXmlParser2& operator=(const FXmlParser2&) = delete;
    ~FXmlParser2() override;

    // IXmlParser answers the parser part; anything else as FObject.
    tresult queryInterface(const TUID iid, void** obj) override;
    KR_DELEGATE_REFCOUNT(CmObject)

    void setHandler(INewXmlHandler* handler) override;
    bool parse(IBStream* stream) override;
    void abort() override;
    bool suspend() override;
    bool resume(IBStream* stream) override;
    bool reset(const char8* encoding) override;
    bool setEncoding(const char8* encoding) override;
    bool getErrorText(String& text) override;

    // expat's current line (1-based), one less after an abort.
    int64 getCurrentLine() const;
    // expat's error code (0 none); also an abort of a suspended parse reads as "aborted".
    int32 getErrorCode() const;

private:
    void installCallbacks();
    bool readBlocks(IBStream* stream);
    bool finishWithError(IBStream* stream);

    static void onStartElement(void* userData, const char* name, const char** attributes);
    static void onEndElement(void* userData, const char* name);
    static void onCharacterData(void* userData, const char* text, int length);
    static void onComment(void* userData, const char* text);
    static int onExternalEntityRef(XML_ParserStruct* parser, const char* context, const char* base,
                                   const char* systemId, const char* publicId);

    XML_ParserStruct* parser = nullptr;
    INewXmlHandler* handler = nullptr;
    // Stream position at which the document began, for the position of data after it.
    int64 startPosition = 0;
    bool abortedWhileSuspended = false;
};

} // namespace Korvane
