#include "ombrix4/documents/documentexecutors.h"

namespace Ombrix {

ObjectSetNameExecutor::ObjectSetNameExecutor(ObjectDoc* document, const std::u16string& newName)
    : DocExecutor(document), value(newName) {
    setContext(kUndoDocument);
    setTitle(u"Set Name");
}

bool ObjectSetNameExecutor::doIt() {
    saved = doc->getName();
    return doc->_setName(value);
}

ObjectSetAttributeExecutor::ObjectSetAttributeExecutor(ObjectDoc* document, const char8* attributeName,
                                                       const std::u16string& newValue)
    : DocExecutor(document), name(attributeName ? attributeName : ""), value(newValue) {
    setContext(kUndoDocument);
    setTitle(u"Set Attribute");
}

bool ObjectSetAttributeExecutor::doIt() {
    const char16* current = doc->getAttribute(name.c_str());
    saved = current ? std::optional<std::u16string>(current) : std::nullopt;
    if (!value) return doc->_removeAttribute(name.c_str());
    return doc->_setAttribute(name.c_str(), *value);
}

ObjectRemoveAttributeExecutor::ObjectRemoveAttributeExecutor(ObjectDoc* document, const char8* attributeName)
    : doc(document), name(attributeName ? attributeName : "") {
    setContext(kUndoDocument);
    setTitle(u"Remove Attribute");
    doc->addRef();
}

ObjectRemoveAttributeExecutor::~ObjectRemoveAttributeExecutor() {
    doc->release();
}

bool ObjectRemoveAttributeExecutor::doIt() {
    const char16* current = doc->getAttribute(name.c_str());
    if (!current) return false;
    saved = current;
    return doc->_removeAttribute(name.c_str());
}

bool ObjectRemoveAttributeExecutor::undoIt() {
    return doc->_setAttribute(name.c_str(), saved);
}

ObjectRemoveAttributesExecutor::ObjectRemoveAttributesExecutor(ObjectDoc* document) : doc(document) {
    setContext(kUndoDocument);
    setTitle(u"Remove Attributes");
    doc->addRef();
}

ObjectRemoveAttributesExecutor::~ObjectRemoveAttributesExecutor() {
    doc->release();
}

bool ObjectRemoveAttributesExecutor::doIt() {
    saved = doc->getAttributes();
    return doc->_removeAttributes();
}

bool ObjectRemoveAttributesExecutor::undoIt() {
    return doc->_setAttributes(saved);
}

} // namespace Ombrix
