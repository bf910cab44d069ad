#include "base/io/xml/parser/fxmlattribute.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(FXmlAttribute, CmObject)

namespace {
const char8* textOrEmpty(const String& string) {
    const char8* text = string.isEmpty() || string.isWide() ? nullptr : string.text8();
    return text ? text : "";
}
} // namespace

FXmlAttribute::FXmlAttribute(const char8* name, const char8* value)
    : name(name ? name : ""), value(value ? value : "") {}

FXmlAttribute::FXmlAttribute(const FXmlAttribute& other) : CmObject(other), name(other.name), value(other.value) {}

FXmlAttribute::~FXmlAttribute() = default;

const char8* FXmlAttribute::getName() const {
    return textOrEmpty(name);
}

const char8* FXmlAttribute::getValue() const {
    return textOrEmpty(value);
}

void FXmlAttribute::setName(const char8* text) {
    name = String(text ? text : "");
}

void FXmlAttribute::setValue(const char8* text) {
    value = String(text ? text : "");
}

void FXmlAttribute::makeValueWide() {
    value.toWideString();
}

} // namespace Korvane
