#include "base/io/xml/document/document.h"

#include "base/core/streams/ibstream.h"
#include "base/io/xml/document/documentbuilder.h"
#include "base/io/xml/document/element.h"

namespace Korvane {

Document::Document(Element* root) : root(root) {
    if (root) root->addRef();
}

Document::~Document() {
    if (root) root->release();
}

bool Document::load(IBStream* source) {
    if (root) {
        Element* old = root;
        root = nullptr;
        old->release();
    }
    auto* builder = new DocumentBuilder();
    root = builder->parse(source);
    builder->release();
    return root != nullptr;
}

bool Document::write(IBStream* target, bool format) {
    if (!root || !target) return false;
    static const char8 header[] = "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\n";
    const int32 headerLength = static_cast<int32>(sizeof(header) - 1);
    int32 written = 0;
    if (target->write(header, headerLength, &written) != kResultOk || written != headerLength) return false;
    if (format) root->reindent(0);
    return root->write(target);
}

} // namespace Korvane
