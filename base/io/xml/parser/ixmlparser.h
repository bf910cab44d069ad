// The interface of the conforming XML reader.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

class IBStream;
class INewXmlHandler;
class String;

// Reads a document from a stream and reports its events to a handler. The slot order is shared with
// modules built apart and must not change. The identifier is also the class identifier of the reader.
class IXmlParser : public FUnknown {
public:
    static constexpr FUID iid{0xF36C8ED3, 0x96534BCC, 0xB627E1B8, 0x4951078F};

    // Releases the previous handler and keeps a reference to the new one (null allowed).
    virtual void setHandler(INewXmlHandler* handler) = 0;
    // True when the document was read whole, a handler suspended the parse, or the document element was
    // followed by other data (the stream is then left at the start of that data).
    virtual bool parse(IBStream* stream) = 0;
    // Stops the running (or suspended) parse with the error "aborted".
    virtual void abort() = 0;
    // Pauses after the current event; always true (a refusal is recorded as the error).
    virtual bool suspend() = 0;
    // Continues a suspended parse with the buffered data, then reads on from the stream.
    virtual bool resume(IBStream* stream) = 0;
    // Prepares the parser for a new document in the given encoding (null: detected).
    virtual bool reset(const char8* encoding) = 0;
    // Sets the document's encoding; only before parsing starts.
    virtual bool setEncoding(const char8* encoding) = 0;
    // False when there is no error; otherwise the error message with its line.
    virtual bool getErrorText(String& text) = 0;

protected:
    ~IXmlParser() = default;
};

} // namespace Korvane
