// An XML document held as a tree: the root element, read from a stream and written back as UTF-8.
#pragma once

#include "base/core/object/fobject.h"

namespace Korvane {

class Element;
class IBStream;

class Document : public FObject {
public:
    KR_DECLARE_CLASS(Document, FObject)

    // Takes a reference on the root (null allowed).
    explicit Document(Element* root = nullptr);
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;
    ~Document() override;

    // Releases the current tree and reads a new one; true when a root element was built. A failed load
    // leaves the document without a root.
    bool load(IBStream* source);
    // Byte-order mark, declaration and the root element. With format the tree is re-indented first
    // (which changes the tree). False without a root or when the stream does not take a piece whole.
    bool write(IBStream* target, bool format);

    // Read directly by the document's users; owned (one reference).
    Element* root;
};

} // namespace Korvane
