#include "base/io/xml/document/element.h"

#include "base/core/text/utf8text.h"
#include "base/io/xml/document/attribute.h"
#include "base/io/xml/document/comment.h"
#include "base/io/xml/document/elementdata.h"

#include <algorithm>
#include <string>

namespace Korvane {

namespace {

// A new text node holding a line feed and depth tabs; the caller owns its reference.
ElementData* makeIndent(int32 depth) {
    std::string text("\n");
    text.append(static_cast<size_t>(std::max(depth, 0)), '\t');
    auto* data = new ElementData();
    data->setText(text.data(), static_cast<int32>(text.size()));
    return data;
}

} // namespace

Element::Element(const char16* name, Element* parent) : Node(name), parent(parent) {}

Element::Element(const Element& other) : Node(other), parent(nullptr) {
    attributes.reserve(other.attributes.size());
    for (Attribute* attribute : other.attributes)
        attributes.push_back(new Attribute(*attribute));
    for (Node* child : other.children) {
        Node* copy = nullptr;
        if (auto* element = dynamic_cast<Element*>(child)) {
            auto* elementCopy = new Element(*element);
            elementCopy->parent = this;
            copy = elementCopy;
        } else if (auto* comment = dynamic_cast<Comment*>(child)) {
            copy = new Comment(*comment);
        } else if (auto* data = dynamic_cast<ElementData*>(child)) {
            copy = new ElementData(*data);
        }
        if (copy) children.push_back(copy);
    }
}

Element::~Element() {
    // Unlink before releasing, so that nothing reached during a release sees a node already freed.
    std::list<Node*> oldChildren;
    oldChildren.swap(children);
    for (Node* child : oldChildren) {
        if (auto* element = dynamic_cast<Element*>(child); element && element->parent == this)
            element->parent = nullptr;
        child->release();
    }
    std::vector<Attribute*> oldAttributes;
    oldAttributes.swap(attributes);
    for (Attribute* attribute : oldAttributes)
        attribute->release();
}

bool Element::addChild(Node* node) {
    if (!node) return false;
    node->addRef();
    children.push_back(node);
    return true;
}

bool Element::insertChild(Node* node, int32 index) {
    if (!node || index < 0 || index >= countChildren()) return false;
    auto position = children.begin();
    std::advance(position, index);
    node->addRef();
    children.insert(position, node);
    return true;
}

bool Element::insertChildBefore(Node* node, Node* before) {
    if (!node) return false;
    auto position = std::find(children.begin(), children.end(), before);
    if (position == children.end()) return false;
    node->addRef();
    children.insert(position, node);
    return true;
}

bool Element::removeChild(Node* node) {
    auto position = std::find(children.begin(), children.end(), node);
    if (position == children.end()) return false;
    children.erase(position);
    if (auto* element = dynamic_cast<Element*>(node); element && element->parent == this) element->parent = nullptr;
    node->release();
    return true;
}

bool Element::removeChildAt(int32 index) {
    Node* node = getChild(index);
    if (!node) return false;
    auto position = children.begin();
    std::advance(position, index);
    children.erase(position);
    if (auto* element = dynamic_cast<Element*>(node); element && element->parent == this) element->parent = nullptr;
    node->release();
    return true;
}

Node* Element::getChild(int32 index) const {
    if (index < 0 || index >= countChildren()) return nullptr;
    auto position = children.begin();
    std::advance(position, index);
    return *position;
}

bool Element::addAttribute(Attribute* attribute) {
    if (!attribute) return false;
    attribute->addRef();
    attributes.push_back(attribute);
    return true;
}

bool Element::removeAttribute(Attribute* attribute) {
    auto position = std::find(attributes.begin(), attributes.end(), attribute);
    if (position == attributes.end()) return false;
    attributes.erase(position);
    attribute->release();
    return true;
}

Attribute* Element::findAttribute(const char16* name) const {
    if (!name) return nullptr;
    for (Attribute* attribute : attributes)
        if (attribute->getName().equalsWide(name)) return attribute;
    return nullptr;
}

Attribute* Element::getAttribute(int32 index) const {
    if (index < 0 || index >= countAttributes()) return nullptr;
    return attributes[static_cast<size_t>(index)];
}

bool Element::getText(String& text) const {
    // Work in UTF-8: what the text held before, then the children's bytes.
    std::string bytes = toUtf8(text);
    for (Node* child : children) {
        auto* data = dynamic_cast<ElementData*>(child);
        if (data && !data->isWhitespace()) bytes.append(data->getText(), static_cast<size_t>(data->getLength()));
    }
    auto isSpace = [](char8 c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    size_t first = 0;
    size_t end = bytes.size();
    while (first < end && isSpace(bytes[first]))
        ++first;
    while (end > first && isSpace(bytes[end - 1]))
        --end;
    text.assignFromUtf8(bytes.substr(first, end - first).c_str());
    return !text.isEmpty();
}

bool Element::write(IBStream* target) {
    if (!writeText8(target, "<") || !writeWideUtf8(target, name)) return false;
    for (Attribute* attribute : attributes)
        if (!writeText8(target, " ") || !attribute->write(target)) return false;
    if (children.empty()) return writeText8(target, "/>");
    if (!writeText8(target, ">")) return false;
    for (Node* child : children)
        if (!child->write(target)) return false;
    return writeText8(target, "</") && writeWideUtf8(target, name) && writeText8(target, ">");
}

void Element::reindent(int32 depth) {
    bool lastTextWasWhitespace = false;
    for (auto position = children.begin(); position != children.end();) {
        Node* child = *position;
        auto* element = dynamic_cast<Element*>(child);
        if (element || dynamic_cast<Comment*>(child)) {
            ElementData* indent = makeIndent(depth + 1);
            children.insert(position, indent); // the list takes over the new node's reference
            if (element) element->reindent(depth + 1);
            ++position;
        } else if (auto* data = dynamic_cast<ElementData*>(child)) {
            lastTextWasWhitespace = data->isWhitespace();
            if (lastTextWasWhitespace) {
                position = children.erase(position);
                data->release();
            } else {
                ++position;
            }
        } else {
            ++position;
        }
    }
    if (lastTextWasWhitespace) children.push_back(makeIndent(depth));
}

} // namespace Korvane
