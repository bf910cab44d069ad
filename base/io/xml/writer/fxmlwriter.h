// The framework's line-oriented XML writer.
#pragma once

#include "base/core/collections/lists/cmstack.h"
#include "base/core/object/cmobject.h"
#include "base/core/streamer/buffer.h"
#include "base/io/xml/writer/ixmlwriter.h"

namespace Korvane {

class CmContainer;
class FStream;

// Writes XML through an FStream one line at a time: each start tag, empty-element tag, end tag, text
// line and comment on a line of its own, indented by one tab per open element and ended by CR LF. Keeps
// the names of the open elements on a stack so that end tags must match. Published as IXmlWriter.
//
// Writing fails (false, kResultFalse) when the stream takes less than it was given or there is no
// stream; what was written before stays in the stream.
class FXmlWriter : public CmObject, public IXmlWriter {
public:
    KR_DECLARE_CMOBJECT(FXmlWriter, CmObject)

    // Mode bits.
    enum Mode : int32 {
        kSkipEmptyAttributes = 1 << 0, // leave out attributes whose value is empty
        kEscapeAttributes = 1 << 1,    // escape attribute values (entity table, not strict)
    };

    // Keeps a reference to the stream (which may be null).
    explicit FXmlWriter(FStream* stream = nullptr, int32 mode = kEscapeAttributes);
    // Its own reference to the same stream; copies of the element stack, mode and line buffer.
    FXmlWriter(const FXmlWriter& other);
    FXmlWriter& operator=(const FXmlWriter&) = delete;
    ~FXmlWriter() override;

    // FUnknown: IXmlWriter; anything else as FObject.
    tresult queryInterface(const TUID queryIid, void** obj) override;
    KR_DELEGATE_REFCOUNT(CmObject)

    // IXmlWriter
    tresult setStream(FUnknown* stream) override;
    tresult startElement(const char8* name, int32 count, const char8* const* names, const char8* const* values,
                         bool isEmpty) override;
    tresult endElement(const char8* name) override;
    tresult writeText(const char8* text, int32 length) override;

    // A start tag with the FXmlAttribute entries of the container (null entries and other objects are
    // skipped; the container may be null). A non-empty element is pushed even when the write fails.
    bool startElement(const char8* name, const CmContainer* attributes, bool isEmpty);
    // "<!-- text -->" with the text trimmed at both ends, unescaped; nothing for a blank text. Always true.
    bool writeComment(const char8* text);
    // An empty line (CR LF).
    bool writeNewline();
    // Depth tabs, the text and CR LF; an empty text writes nothing and succeeds.
    virtual bool writeLine(const char8* text, int32 depth);

    // The output: releases the stream held before and keeps a reference to the new one (may be null).
    void setOutputStream(FStream* stream);
    FStream* getOutputStream() const { return stream; }
    int32 getMode() const { return mode; }
    // Number of open elements.
    int32 getDepth() const { return elements.count(); }

private:
    bool writeBytes(const void* bytes, int64 count);
    bool writeLineBuffer(int32 depth);

    FStream* stream = nullptr;
    CmStack elements; // owning: one CmString per open element, innermost on top
    int32 mode;
    Buffer line;
};

} // namespace Korvane
