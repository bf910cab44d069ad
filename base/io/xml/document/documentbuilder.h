// Builds an element tree from the events of the XML reader.
#pragma once

#include "base/core/object/fobject.h"
#include "base/io/xml/parser/fxmlparser2.h"
#include "base/io/xml/parser/inewxmlhandler.h"

namespace Korvane {

class Element;

// The first element becomes the root; later elements, text and comments are added to the element open
// when they arrive. Once the root element has ended everything else is ignored. A document nested deeper
// than kMaxDepth elements is refused: the tree's copy, write and release walk it recursively.
class DocumentBuilder : public FObject, public INewXmlHandler {
public:
    KR_DECLARE_CLASS(DocumentBuilder, FObject)

    static constexpr int32 kMaxDepth = 256;

    DocumentBuilder();
    DocumentBuilder(const DocumentBuilder&) = delete;
    DocumentBuilder& operator=(const DocumentBuilder&) = delete;
    ~DocumentBuilder() override;

    // INewXmlHandler answers the handler part; anything else as FObject.
    tresult queryInterface(const TUID iid, void** obj) override;
    KR_DELEGATE_REFCOUNT(FObject)

    // Reads the document; the root element with a reference for the caller, or null when the stream is
    // not well-formed XML (whatever was built is released). Every call reads a document of its own, so one
    // builder serves any number of documents in turn.
    Element* parse(IBStream* source);

    void startElement(IXmlParser* parser, const char8* name, const char8** attributes) override;
    void endElement(IXmlParser* parser, const char8* name) override;
    void characterData(IXmlParser* parser, const char8* text, int32 length) override;
    void comment(IXmlParser* parser, const char8* text) override;

private:
    void clear();

    FXmlParser2 parser;
    Element* root = nullptr;    // one reference
    Element* current = nullptr; // the open element, plain
    int32 depth = 0;            // open elements
    bool done = false;
    bool failed = false;
};

} // namespace Korvane
