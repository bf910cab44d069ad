// A name/value pair of an XML start tag.
#pragma once

#include "base/core/object/cmobject.h"
#include "base/core/text/fstring.h"

namespace Korvane {

// One attribute of an XML element, both texts 8-bit: what the tag-based parser delivers and what
// FXmlWriter::startElement writes.
class FXmlAttribute : public CmObject {
public:
    KR_DECLARE_CMOBJECT(FXmlAttribute, CmObject)

    // Null texts are taken as empty.
    explicit FXmlAttribute(const char8* name = nullptr, const char8* value = nullptr);
    FXmlAttribute(const FXmlAttribute& other);
    ~FXmlAttribute() override;

    // Never null. A value made wide (below) answers "" here: read it through getValueString.
    const char8* getName() const;
    const char8* getValue() const;
    // The value in either width.
    const String& getValueString() const { return value; }
    // Converts the value to a wide text through the ANSI code page (for values holding decoded bytes
    // of 0x80 and above, which the parser was asked to deliver wide).
    void makeValueWide();
    void setName(const char8* text);
    void setValue(const char8* text);

private:
    String name;
    String value;
};

} // namespace Korvane
