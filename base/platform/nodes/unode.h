// Named tree nodes whose names may be of either width and need not be unique (the media library's
// category, style and character trees), and their tree.
#pragma once

#include "base/core/object/cmobject.h"
#include "base/core/text/fstring.h"

namespace Korvane {

class CmArray;
class CmContainer;

// A node with a name, a parent (not referenced) and children, held like FNode's: insertChild takes over
// the reference it is given, removeChild hands it back, destruction releases the children (a child that
// outlives its parent is left without one).
//
// Stored form (attributes): the name as the text "String", the children in order in the object list
// "Children".
class UNode : public CmObject {
public:
    KR_DECLARE_CMOBJECT(UNode, CmObject)

    UNode() = default;
    // Sets the parent pointer without adding the node to the parent's children.
    explicit UNode(const ConstString& name, UNode* parent = nullptr);
    // The name and the parent pointer; no children.
    UNode(const UNode& other);
    UNode& operator=(const UNode&) = delete;
    ~UNode() override;

    bool storeAttributes(FAttributes& attributes) override;
    // Adds the stored children (objects of other classes and children already present are skipped),
    // then takes the stored name. True.
    bool restoreAttributes(FAttributes& attributes) override;

    // True when the names are equal (case-sensitive).
    virtual bool isEqualName(const UNode* other) const;

    const FString& getName() const { return name; }
    void setName(const ConstString& text) { name.assign(text); }
    UNode* getParent() const { return parent; }
    void setParent(UNode* node) { parent = node; }
    int32 countChildren() const;
    UNode* getChild(int32 index) const;
    // The first child with exactly that name, or null.
    UNode* findChild(const ConstString& text) const;
    // Sets the child's parent and inserts it at the index (negative: at the end). False for null, for this
    // node or one of its ancestors (a tree has no cycles), or when no memory is left.
    bool insertChild(UNode* child, int32 index = -1);
    // Clears the child's parent and takes it out; the reference goes back to the caller.
    bool removeChild(UNode* child);
    int32 indexOfChild(const UNode* child) const;
    int32 getIndex() const;
    bool isAncestorOf(const UNode* node) const;
    int32 countLeaves() const;
    void collectNodes(CmContainer& container, bool recursive, bool includeSelf) const;

protected:
    FString name;
    UNode* parent = nullptr;
    CmArray* children = nullptr;

private:
    bool ensureChildren();
};

// A tree of UNodes. Subclasses give their root node; this one has none.
class UTree : public CmObject {
public:
    KR_DECLARE_CMOBJECT(UTree, CmObject)

    UTree() = default;
    UTree(const UTree& other) = default;
    ~UTree() override;

    virtual UNode* getRoot() const;
};

} // namespace Korvane
