#include "base/io/xml/document/documentbuilder.h"

#include "base/io/xml/document/attribute.h"
#include "base/io/xml/document/comment.h"
#include "base/io/xml/document/element.h"
#include "base/io/xml/document/elementdata.h"

namespace Korvane {

namespace {

String fromUtf8(const char8* text) {
    String result;
    result.assignFromUtf8(text ? text : "");
    if (!result.isWide()) result.toWideString();
    return result;
}

} // namespace

DocumentBuilder::DocumentBuilder() : parser(nullptr, nullptr) {}

DocumentBuilder::~DocumentBuilder() {
    clear();
}

tresult DocumentBuilder::queryInterface(const TUID iid, void** obj) {
    KR_QUERY_INTERFACE(iid, obj, INewXmlHandler)
    return FObject::queryInterface(iid, obj);
}

void DocumentBuilder::clear() {
    if (root) root->release();
    root = nullptr;
    current = nullptr;
    depth = 0;
    done = false;
    failed = false;
}

Element* DocumentBuilder::parse(IBStream* source) {
    clear();
    // Each document starts on a fresh parser: one that read (or failed) a document before takes no more.
    if (!parser.reset(nullptr)) return nullptr;
    parser.setHandler(this);
    bool ok = source && parser.parse(source);
    // The parser holds a reference on its handler: let go of it so the builder can be freed.
    parser.setHandler(nullptr);
    if (!ok || failed || !root || !done) {
        clear();
        return nullptr;
    }
    Element* result = root;
    root = nullptr;
    current = nullptr;
    return result;
}

void DocumentBuilder::startElement(IXmlParser* source, const char8* name, const char8** attributes) {
    if (done || failed) return;
    if (depth >= kMaxDepth) {
        failed = true;
        if (source) source->abort();
        return;
    }
    ++depth;
    auto* element = new Element(fromUtf8(name).text16(), current);
    for (const char8** attribute = attributes; attribute && attribute[0] && attribute[1]; attribute += 2) {
        auto* node = new Attribute(fromUtf8(attribute[0]).text16(), fromUtf8(attribute[1]).text16());
        element->addAttribute(node);
        node->release();
    }
    if (!root) {
        root = element; // the builder keeps the new element's reference
    } else {
        current->addChild(element);
        element->release();
    }
    current = element;
}

void DocumentBuilder::endElement(IXmlParser*, const char8*) {
    if (done || failed || !current) return;
    --depth;
    if (current == root) {
        done = true;
        current = nullptr;
    } else {
        current = current->getParent();
    }
}

void DocumentBuilder::characterData(IXmlParser*, const char8* text, int32 length) {
    if (done || failed || !current) return;
    auto* data = new ElementData();
    data->setText(text, length);
    current->addChild(data);
    data->release();
}

void DocumentBuilder::comment(IXmlParser*, const char8* text) {
    if (done || failed || !current) return;
    auto* node = new Comment(fromUtf8(text).text16());
    current->addChild(node);
    node->release();
}

} // namespace Korvane
