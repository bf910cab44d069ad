// Character data inside an XML element, held as the document's UTF-8 bytes (kept zero-terminated).
// The node's name is empty.
#pragma once

#include "base/io/xml/document/node.h"

#include <vector>

namespace Korvane {

class ElementData : public Node {
public:
    KR_DECLARE_CLASS(ElementData, Node)

    ElementData();
    ElementData(const ElementData& other);

    // Replaces the text with length bytes (null bytes or a length below 1 give an empty text).
    void setText(const char8* bytes, int32 length);
    // The text bytes, always followed by a zero byte.
    const char8* getText() const { return text.data(); }
    int32 getLength() const { return static_cast<int32>(text.size()) - 1; }

    // True when every byte is a tab, line feed, carriage return or space; an empty text counts too.
    bool isWhitespace() const;

    // The text escaped for XML (ampersand, less-than, greater-than, double quote, and a carriage return as a
    // character reference, which a reader would otherwise turn into a line feed).
    bool write(IBStream* target) override;

private:
    std::vector<char8> text; // the bytes and a terminating zero
};

} // namespace Korvane
