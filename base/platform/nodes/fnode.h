// Named tree nodes with names unique among siblings (device trees and the like), and their tree.
#pragma once

#include "base/core/object/cmobject.h"
#include "base/core/object/iptr.h"
#include "base/core/text/fstring.h"

namespace Korvane {

class CmArray;
class CmContainer;

// A node with an 8-bit name, a parent (not referenced) and children. The node holds one reference to
// each child: addChild and insertChild take over the reference they are given, removeChild hands it back
// to the caller, and removeAllChildren (and the destruction of the node) releases it. A child that
// outlives its parent is left without a parent.
//
// Names set through setName are made unique among the siblings ("Input", "Input 2", ...). Operations
// that need the children answer neutrally while there are none: 0 children, null child, index -1.
//
// Stored form (attributes): the name as the text "IDString", the children in order in the object list
// "Children".
class FNode : public CmObject {
public:
    KR_DECLARE_CMOBJECT(FNode, CmObject)

    // Empty name, no parent, no children, nothing attached.
    FNode();
    // Sets the parent pointer (without adding the node to the parent), then setName, so that the name is
    // made unique against the parent's current children.
    FNode(const char8* name, FNode* parent);
    // The attached object, the name and the parent pointer; no children.
    FNode(const FNode& other);
    FNode& operator=(const FNode&) = delete;
    // Releases the children (see removeAllChildren) and the attached object.
    ~FNode() override;

    bool storeAttributes(FAttributes& attributes) override;
    // Adds the stored children (objects of other classes are skipped), then takes the stored name as it
    // stands. True.
    bool restoreAttributes(FAttributes& attributes) override;

    // True when the names are equal (case-sensitive).
    virtual bool isEqualName(const FNode* other) const;
    virtual const char8* getName() const;
    // A null text sets the empty name. Without a parent an empty text changes nothing. With a parent a
    // name a sibling already carries is numbered: "Track" becomes "Track 2", "Track 3", ...
    virtual void setName(const char8* text);
    // The names from below the root (or below the stop node) down to this node, separated by
    // backslashes; empty for the root and for the stop node itself. The pass-through argument is handed
    // up unchanged. True.
    virtual bool getPath(String& result, const FNode* stopNode = nullptr, int32 passThrough = 0) const;
    // The first child with exactly that name, or null.
    virtual FNode* findChild(const char8* name) const;
    virtual FNode* getParent() const;
    virtual int32 countChildren() const;
    virtual FNode* getChild(int32 index) const;
    // Adds the child at the end, numbering its name when a sibling carries it. True when added or already
    // a child; false for null, for this node itself or one of its ancestors (a tree has no cycles), or
    // when no memory is left.
    virtual bool addChild(FNode* child);
    // As addChild, at the index (negative: at the end), without the test whether it is a child already.
    virtual bool insertChild(FNode* child, int32 index);
    // Clears the child's parent and takes it out of the children; the reference goes back to the caller.
    virtual bool removeChild(FNode* child);
    virtual int32 indexOfChild(const FNode* child) const;
    // Takes the children out from the last one, clearing the parent of each, and releases them.
    virtual void removeAllChildren();
    // This node's index in its parent, -1 without a parent.
    virtual int32 getIndex() const;

    // The node at the path below this one: names separated by backslashes, else by the byte 0xA5. An
    // empty path gives this node when allowEmpty is set, else null.
    FNode* findByPath(const char8* path, bool allowEmpty = false);
    // True when this node lies above the other one (a node is not its own ancestor).
    bool isAncestorOf(const FNode* node) const;
    // A node without children array counts 1, one with an emptied array 0; else the sum of the children.
    int32 countLeaves() const;
    // Adds this node (includeSelf) first, then each child after its own descendants (recursive).
    void collectNodes(CmContainer& container, bool recursive, bool includeSelf) const;
    // Sorts the children with their own comparison.
    void sortChildren();

    // The object a subclass attaches to the node (held with a reference), or null.
    FUnknown* getAttachedObject() const { return attachedObject; }
    void setAttachedObject(FUnknown* object) { attachedObject = object; }

protected:
    IPtr<FUnknown> attachedObject;
    FString name;
    FNode* parent = nullptr;
    CmArray* children = nullptr;

private:
    // Creates the children array when missing; false when that fails.
    bool ensureChildren();
    // Whether the node may become a child of this one: not null, not this node nor an ancestor.
    bool acceptsChild(const FNode* child) const;
    // Sets the parent and numbers the child's name when a current child carries it.
    void adopt(FNode* child);
};

// A tree of FNodes. Subclasses give their root node; this one has none. A copy is a new empty tree.
class FTree : public CmObject {
public:
    KR_DECLARE_CMOBJECT(FTree, CmObject)

    FTree() = default;
    FTree(const FTree& other) = default;
    ~FTree() override;

    virtual FNode* getRoot() const;
};

} // namespace Korvane
