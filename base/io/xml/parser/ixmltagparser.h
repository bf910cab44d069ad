// The component form of the tag-based XML parser and the plain callback table it calls.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

class IXmlTagParser;

// Callbacks of the tag parser component; a plain table, not reference counted. names and values hold
// count 8-bit texts each.
class IXmlTagHandler {
public:
    virtual bool startElement(IXmlTagParser* parser, const char8* name, int32 count, const char8* const* names,
                              const char8* const* values, bool isEmpty, void* userData) = 0;
    virtual bool endElement(IXmlTagParser* parser, const char8* name, void* userData) = 0;
    virtual void characters(IXmlTagParser* parser, const char8* text, int32 length, void* userData) = 0;

protected:
    ~IXmlTagHandler() = default;
};

// The tag parser as a component. The slot order is shared with components built apart and must not
// change. Both identifiers answer the interface and create the component.
class IXmlTagParser : public FUnknown {
public:
    static constexpr FUID iid{0x1E918FA1, 0x96E911D5, 0xBECC00A0, 0xC9A636BC};
    static constexpr FUID iid2{0x2537E8B9, 0xF40C4885, 0x8FFD8E5D, 0x5FE6C312};
    static constexpr tresult kUnexpected = static_cast<tresult>(0x8000FFFF);

    // kResultFalse when a handler is already set; otherwise keeps the handler and answers
    // kInvalidArgument unless the stream is a framework stream, which replaces the parser's.
    virtual tresult initialize(FUnknown* stream, IXmlTagHandler* handler) = 0;
    // Clears the error and parses; 0 when the loop ended normally, 1 when an error ended it.
    virtual tresult parse(void* userData) = 0;
    // Ends a running parse with error 2 (mode 1) or 1 (any other mode).
    virtual tresult abort(int32 mode) = 0;
    // The innermost open element's name, or an empty text. out holds size bytes.
    virtual tresult getCurrentElementName(char8* out, int32 size) = 0;
    virtual tresult setKeepWhitespace(bool state) = 0;
    virtual tresult setStopAtDocumentEnd() = 0;
    // Moves the stream back to just after the last character the parser consumed.
    virtual tresult syncStreamPosition() = 0;

protected:
    ~IXmlTagParser() = default;
};

} // namespace Korvane
