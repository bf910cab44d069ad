#include "base/io/xml/parser/xmlhandler.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(XmlHandler, CmObject)

XmlHandler::XmlHandler() : stack(0, 10) {
    stack.setOwnership(true);
}

XmlHandler::XmlHandler(const XmlHandler& other) : CmObject(other), INewXmlHandler(), stack(other.stack) {}

XmlHandler::~XmlHandler() = default;

tresult XmlHandler::queryInterface(const TUID iid, void** obj) {
    KR_QUERY_INTERFACE(iid, obj, INewXmlHandler)
    return FObject::queryInterface(iid, obj);
}

void XmlHandler::startElement(IXmlParser*, const char8*, const char8**) {}
void XmlHandler::endElement(IXmlParser*, const char8*) {}
void XmlHandler::characterData(IXmlParser*, const char8*, int32) {}
void XmlHandler::comment(IXmlParser*, const char8*) {}

} // namespace Korvane
