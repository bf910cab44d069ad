// The event interface every reader of an XML format implements.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

class IXmlParser;

// Receives the events of a parse. Texts are UTF-8 whatever the document's encoding; names arrive as
// written (prefixes included, no namespace processing). The slot order is shared with modules built apart
// and must not change.
class INewXmlHandler : public FUnknown {
public:
    static constexpr FUID iid{0x8BC2E9B8, 0x99104B12, 0xAB3540EA, 0x0F9DD7E1};

    // attributes alternates names and values and ends with a null entry.
    virtual void startElement(IXmlParser* parser, const char8* name, const char8** attributes) = 0;
    virtual void endElement(IXmlParser* parser, const char8* name) = 0;
    // A piece of an element's text, not zero-terminated; one text may come in several calls.
    virtual void characterData(IXmlParser* parser, const char8* text, int32 length) = 0;
    virtual void comment(IXmlParser* parser, const char8* text) = 0;

protected:
    ~INewXmlHandler() = default;
};

} // namespace Korvane
