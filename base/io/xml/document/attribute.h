// An attribute of an XML element: a wide name (the node's name) and a wide value.
#pragma once

#include "base/io/xml/document/node.h"

namespace Korvane {

class Attribute : public Node {
public:
    KR_DECLARE_CLASS(Attribute, Node)

    Attribute(const char16* name, const char16* value);
    Attribute(const Attribute& other);

    // name="value", both escaped, as UTF-8; tabs and line breaks of the value as character references, so
    // that a reader does not turn them into spaces.
    bool write(IBStream* target) override;

    const String& getValue() const { return value; }
    void setValue(const char16* newValue) { value.assignWide(newValue ? newValue : u""); }

private:
    String value;
};

} // namespace Korvane
