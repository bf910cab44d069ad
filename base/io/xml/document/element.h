// An XML element: a wide name, attributes in document order and child nodes (elements, text, comments)
// in document order. The element holds one reference on each attribute and each child; its parent is
// a plain pointer (ownership runs from the parent to its children).
#pragma once

#include "base/io/xml/document/node.h"

#include <list>
#include <vector>

namespace Korvane {

class Attribute;

class Element : public Node {
public:
    KR_DECLARE_CLASS(Element, Node)

    // The parent is kept without a reference.
    explicit Element(const char16* name, Element* parent = nullptr);
    // A deep copy: the name, copies of every attribute and of every child (child elements deeply, with
    // the copy as their parent). The copy has no parent.
    Element(const Element& other);
    ~Element() override;

    // Appends a child with a reference of the element's own. False for null.
    bool addChild(Node* node);
    // Inserts before the child at index (0 = first). False (and nothing inserted) for an index below 0 or
    // not below the number of children.
    bool insertChild(Node* node, int32 index);
    // Inserts before the given child. False (and nothing inserted) when before is not a child.
    bool insertChildBefore(Node* node, Node* before);
    // Removes the first occurrence of the child and releases the element's reference. A removed child
    // element's parent pointer is cleared when it pointed to this element.
    bool removeChild(Node* node);
    // False for an index outside the list.
    bool removeChildAt(int32 index);
    int32 countChildren() const { return static_cast<int32>(children.size()); }
    // The child at index, or null; no reference added.
    Node* getChild(int32 index) const;
    const std::list<Node*>& getChildren() const { return children; }

    // Appends the attribute with a reference of the element's own. False for null.
    bool addAttribute(Attribute* attribute);
    // Removes the attribute and releases the element's reference; false when it is not there.
    bool removeAttribute(Attribute* attribute);
    // The first attribute with that name (case-sensitive), or null; no reference added.
    Attribute* findAttribute(const char16* name) const;
    int32 countAttributes() const { return static_cast<int32>(attributes.size()); }
    // The attribute at index, or null; no reference added.
    Attribute* getAttribute(int32 index) const;

    // Appends the texts of the children that are not white space only to text (not cleared first),
    // trims white space at both ends and decodes the result from UTF-8. True when text is not empty.
    bool getText(String& text) const;

    Element* getParent() const { return parent; }
    void setParent(Element* newParent) { parent = newParent; }

    // The element, its attributes and its children as UTF-8 XML; "/>" when it has no children.
    bool write(IBStream* target) override;

    // Replaces the white-space text between children with line feeds and tabs (depth tabs for the
    // closing tag, one more for the children), for a child element recursively.
    void reindent(int32 depth);

private:
    Element* parent;
    std::list<Node*> children;
    std::vector<Attribute*> attributes;
};

} // namespace Korvane
