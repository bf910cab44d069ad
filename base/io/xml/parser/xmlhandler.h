// The base class of XML format readers: every event does nothing.
#pragma once

#include "base/core/collections/arrays/cmarray.h"
#include "base/core/object/cmobject.h"
#include "base/io/xml/parser/inewxmlhandler.h"

namespace Korvane {

// A reader overrides the events it needs. The owning array is for the reader's own state, typically a
// stack of objects under construction whose top is element 0.
class XmlHandler : public CmObject, public INewXmlHandler {
public:
    KR_DECLARE_CMOBJECT(XmlHandler, CmObject)

    XmlHandler();
    XmlHandler(const XmlHandler& other);
    ~XmlHandler() override;

    // INewXmlHandler answers the handler part; anything else as FObject.
    tresult queryInterface(const TUID iid, void** obj) override;
    KR_DELEGATE_REFCOUNT(CmObject)

    void startElement(IXmlParser* parser, const char8* name, const char8** attributes) override;
    void endElement(IXmlParser* parser, const char8* name) override;
    void characterData(IXmlParser* parser, const char8* text, int32 length) override;
    void comment(IXmlParser* parser, const char8* text) override;

    // The stack takes over the reference handed in.
    void push(CmObject* object) { stack.insertAt(0, object); }
    CmObject* top() const { return stack.count() > 0 ? stack.at(0) : nullptr; }
    void pop() {
        if (stack.count() > 0) stack.removeAt(0);
    }

protected:
    CmArray stack;
};

} // namespace Korvane
