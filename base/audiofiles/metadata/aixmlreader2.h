// Reads an audio metadata document into a tree of AIXmlAttributes.
#pragma once

#include "base/core/collections/lists/cmstack.h"
#include "base/io/xml/parser/xmlhandler.h"

#include <string>

namespace Korvane {

class AIXmlAttributes;
class IBStream;

// Turns the events of the framework's XML parser into a tree: leaf elements become text entries of
// their parent, elements with children become child elements, the repeated elements of the known lists
// (TRACK, SYNC_POINT, ATTR, ITEM) become lists; empty elements and XML attributes are dropped.
class AIXmlReader2 : public XmlHandler {
public:
    KR_DECLARE_CMOBJECT(AIXmlReader2, XmlHandler)

    enum State : int32 { kNothingRead = 0, kElementStarted = 1, kElementEnded = 2, kTextCollected = 3 };

    AIXmlReader2();
    AIXmlReader2(const AIXmlReader2& other);
    ~AIXmlReader2() override;

    void startElement(IXmlParser* parser, const char8* name, const char8** attributes) override;
    void endElement(IXmlParser* parser, const char8* name) override;
    void characterData(IXmlParser* parser, const char8* text, int32 length) override;
    void comment(IXmlParser* parser, const char8* text) override;

    // The root "BWFXML" with at least one child entry, with one reference for the caller; else null.
    AIXmlAttributes* takeRoot();

    // Parses the whole stream and answers its root as takeRoot does; null for a broken document.
    static AIXmlAttributes* readDocument(IBStream* stream);

private:
    AIXmlAttributes* topNode() const;

    int32 state = kNothingRead;
    CmStack nodes;            // owning: AIXmlAttributes, innermost on top
    CmStack names;            // owning: CmString per open element, innermost on top
    std::string text;         // bytes of the current leaf element
    std::string pendingSpace; // white space after the text so far, kept only when more text follows
    bool rootIsBwfXml = false;
    int32 depth = 0;
    bool tooDeep = false;
};

} // namespace Korvane
