// The base of the XML document model's nodes: a reference-counted object with a wide name that can write
// itself to a stream as UTF-8 XML.
#pragma once

#include "base/core/object/fobject.h"
#include "base/core/text/fstring.h"

namespace Korvane {

class IBStream;

class Node : public FObject {
public:
    KR_DECLARE_CLASS(Node, FObject)

    // Copies the name; null gives an empty name.
    explicit Node(const char16* name = nullptr);
    Node(const Node& other);
    Node& operator=(const Node&) = delete;

    // Writes the node's XML; false as soon as the stream does not take a piece whole.
    virtual bool write(IBStream* target) = 0;

    const String& getName() const { return name; }
    void setName(const char16* newName) { name.assignWide(newName ? newName : u""); }

protected:
    // Writes the bytes; true when the stream took all of them (nothing to write is success).
    static bool writeBytes(IBStream* target, const void* bytes, int32 count);
    static bool writeText8(IBStream* target, const char8* text);
    // Writes wide text as UTF-8, unescaped.
    static bool writeWideUtf8(IBStream* target, const String& text);

    String name;
};

} // namespace Korvane
