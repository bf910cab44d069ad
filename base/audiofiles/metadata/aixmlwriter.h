// Writes an audio metadata document from a tree of AIXmlAttributes.
#pragma once

#include "base/io/xml/writer/fxmlwriter.h"

namespace Korvane {

class AIXmlAttributes;

// The framework's XML writer with two switches that shape each written line, so that a text element
// is one line: its start tag without line end, the escaped text, and its end tag without indent.
class AIXmlWriter : public FXmlWriter {
public:
    KR_DECLARE_CMOBJECT(AIXmlWriter, FXmlWriter)

    explicit AIXmlWriter(FStream* stream = nullptr);
    AIXmlWriter(const AIXmlWriter& other);
    ~AIXmlWriter() override;

    // One tab per enclosing element when indenting, the text, CR LF when ending lines.
    bool writeLine(const char8* text, int32 depth) override;
    // The text escaped ("&", "<", ">"), without indent or line end.
    tresult writeText(const char8* text, int32 length) override;

    // The declaration, then the root as element "BWFXML" with its entries in name order.
    bool writeDocument(const AIXmlAttributes& root);
    // One element of the given name with its entries.
    bool writeElement(const char8* name, const AIXmlAttributes& element);

    void setEndLine(bool state) { endLine = state; }
    void setIndent(bool state) { indent = state; }

private:
    bool writeTextElement(const char8* name, const char8* utf8Text);

    bool endLine = true;
    bool indent = true;
};

} // namespace Korvane
