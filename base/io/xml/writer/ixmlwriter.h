// The interface through which other components write XML with the framework's writer.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

// Writes one element, end tag or text line per line. Results: kResultOk (0) when written, kResultFalse (1)
// otherwise. The slot order is shared with components built apart and must not change.
class IXmlWriter : public FUnknown {
public:
    static constexpr FUID iid{0xB17ED555, 0xCA824F33, 0xAF3AE93C, 0x6B7260B7};

    // Replaces the output. Null leaves the writer without one; an object that is not a framework stream
    // is not kept. Always kResultOk.
    virtual tresult setStream(FUnknown* stream) = 0;
    // A start tag (or an empty-element tag) with count attributes taken pairwise from names and values.
    virtual tresult startElement(const char8* name, int32 count, const char8* const* names, const char8* const* values,
                                 bool isEmpty) = 0;
    // The end tag of the innermost open element; kResultFalse (nothing written) for any other name.
    virtual tresult endElement(const char8* name) = 0;
    // The zero-terminated text as lines at the current depth, unescaped. A length of 0 writes nothing and
    // answers kResultFalse; otherwise the length is not used.
    virtual tresult writeText(const char8* text, int32 length) = 0;

protected:
    ~IXmlWriter() = default;
};

} // namespace Korvane
