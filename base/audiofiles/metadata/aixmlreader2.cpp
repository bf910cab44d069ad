#include "base/audiofiles/metadata/aixmlreader2.h"

#include "base/audiofiles/metadata/aixmlattributes.h"
#include "base/core/collections/lists/cmlinkedlist.h"
#include "base/core/values/cmstring.h"
#include "base/io/xml/parser/fxmlparser2.h"

#include <cstring>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(AIXmlReader2, XmlHandler)

namespace {

constexpr const char8* kRootName = "BWFXML";
// Metadata documents are a few levels deep; a deeper one is refused so that no tree of it is built
// (its destruction and writing recurse per level).
constexpr int32 kMaxDepth = 64;

bool isWhiteSpace(char8 c) {
    return c == '\t' || c == '\n' || c == '\r' || c == ' ';
}

// The repeated elements that become list items of their parent.
bool isListPair(const char8* element, const char8* parent) {
    static const char8* const pairs[][2] = {
        {"TRACK", "TRACK_LIST"}, {"SYNC_POINT", "SYNC_POINT_LIST"}, {"ATTR", "ATTR_LIST"}, {"ITEM", "ITEM_LIST"}};
    if (!element || !parent) return false;
    for (const auto& pair : pairs)
        if (std::strcmp(element, pair[0]) == 0 && std::strcmp(parent, pair[1]) == 0) return true;
    return false;
}

const char8* nameOf(CmObject* object) {
    return object ? static_cast<CmString*>(object)->text8() : nullptr;
}

} // namespace

AIXmlReader2::AIXmlReader2() {
    nodes.setOwnership(true);
    names.setOwnership(true);
}

AIXmlReader2::AIXmlReader2(const AIXmlReader2& other)
    : XmlHandler(other), state(other.state), nodes(other.nodes), names(other.names), text(other.text),
      pendingSpace(other.pendingSpace), rootIsBwfXml(other.rootIsBwfXml), depth(other.depth), tooDeep(other.tooDeep) {}

AIXmlReader2::~AIXmlReader2() = default;

AIXmlAttributes* AIXmlReader2::topNode() const {
    return static_cast<AIXmlAttributes*>(nodes.top());
}

void AIXmlReader2::startElement(IXmlParser* parser, const char8* name, const char8**) {
    if (!name) return;
    if (++depth > kMaxDepth) {
        tooDeep = true;
        if (parser) parser->abort();
        return;
    }
    if (state == kNothingRead && names.count() == 0 && nodes.count() == 0)
        rootIsBwfXml = std::strcmp(name, kRootName) == 0;
    auto* entry = new (std::nothrow) CmString(name);
    if (!entry) return;
    names.push(entry);
    text.clear();
    pendingSpace.clear();
    if (state == kElementStarted) {
        // The enclosing element has a child: it gets a node.
        if (auto* node = new (std::nothrow) AIXmlAttributes) nodes.push(node);
    } else {
        state = kElementStarted;
    }
}

void AIXmlReader2::characterData(IXmlParser*, const char8* bytes, int32 length) {
    if (!bytes || length <= 0) return;
    bool blank = true;
    for (int32 i = 0; i < length && blank; ++i)
        blank = isWhiteSpace(bytes[i]);
    if (blank) {
        // White space between pieces of one text (line breaks arrive as pieces of their own) is kept;
        // white space alone, or after the last piece, is not.
        if (state == kTextCollected) pendingSpace.append(bytes, static_cast<size_t>(length));
        return;
    }
    text.append(pendingSpace);
    pendingSpace.clear();
    text.append(bytes, static_cast<size_t>(length));
    state = kTextCollected;
}

void AIXmlReader2::endElement(IXmlParser*, const char8*) {
    --depth;
    CmObject* nameEntry = names.pop();
    const char8* name = nameOf(nameEntry);
    pendingSpace.clear();
    if (state == kTextCollected) {
        AIXmlAttributes* node = topNode();
        if (node && name && !text.empty()) node->setText8(name, text.c_str());
        text.clear();
    } else if (state == kElementEnded && name && std::strcmp(name, kRootName) != 0) {
        auto* node = static_cast<AIXmlAttributes*>(nodes.pop()); // the reference passes to us
        AIXmlAttributes* parent = topNode();
        const char8* parentName = nameOf(names.top());
        if (!node || !parent || node->isEmpty()) {
            if (node) node->release();
        } else if (isListPair(name, parentName)) {
            CmLinkedList* list = parent->getList(name);
            if (!list && !parent->find(name)) {
                list = new (std::nothrow) CmLinkedList;
                if (list) {
                    list->setOwnership(true);
                    parent->setList(name, list);
                }
            }
            if (!list || !list->append(node)) node->release();
        } else {
            parent->setElement(name, node);
        }
    }
    if (nameEntry) nameEntry->release();
    state = kElementEnded;
}

void AIXmlReader2::comment(IXmlParser*, const char8*) {}

AIXmlAttributes* AIXmlReader2::takeRoot() {
    if (!rootIsBwfXml || tooDeep) return nullptr;
    AIXmlAttributes* root = topNode();
    if (!root || root->isEmpty()) return nullptr;
    root->addRef();
    return root;
}

AIXmlAttributes* AIXmlReader2::readDocument(IBStream* stream) {
    if (!stream) return nullptr;
    auto* reader = new (std::nothrow) AIXmlReader2;
    if (!reader) return nullptr;
    AIXmlAttributes* root = nullptr;
    if (auto* parser = new (std::nothrow) FXmlParser2(reader)) {
        // A document broken anywhere applies nothing.
        if (parser->parse(stream)) root = reader->takeRoot();
        parser->release();
    }
    reader->release();
    return root;
}

} // namespace Korvane
