// A comment in an XML document; the node's name holds the comment text.
#pragma once

#include "base/io/xml/document/node.h"

namespace Korvane {

class Comment : public Node {
public:
    KR_DECLARE_CLASS(Comment, Node)

    explicit Comment(const char16* text) : Node(text) {}
    Comment(const Comment& other) : Node(other) {}

    // "<!--", the text as UTF-8 (not escaped), "-->".
    bool write(IBStream* target) override;

    const String& getText() const { return name; }
};

} // namespace Korvane
