#include "base/platform/nodes/fnode.h"

#include "base/core/attributes/fattributes.h"
#include "base/core/collections/arrays/cmarray.h"

#include <cstring>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(FNode, CmObject)
KR_IMPLEMENT_CMOBJECT(FTree, CmObject)

namespace {

constexpr char8 kPathSeparator = '\\';
constexpr char8 kAlternativeSeparator = static_cast<char8>(0xA5);
constexpr const char8* kNameAttribute = "IDString";
constexpr const char8* kChildrenAttribute = "Children";
// Children arrays start with room for a few and grow by as many.
constexpr int32 kChildrenCapacity = 5;
// Numbering of clashing names stops before this counter.
constexpr int32 kNumberLimit = 99999999;

} // namespace

FNode::FNode() = default;

FNode::FNode(const char8* text, FNode* parentNode) : parent(parentNode) {
    setName(text);
}

FNode::FNode(const FNode& other)
    : CmObject(other), attachedObject(other.attachedObject), name(other.name), parent(other.parent) {}

FNode::~FNode() {
    removeAllChildren();
    if (children) children->release();
    children = nullptr;
}

bool FNode::ensureChildren() {
    if (!children) children = new (std::nothrow) CmArray(kChildrenCapacity, kChildrenCapacity);
    return children != nullptr;
}

bool FNode::acceptsChild(const FNode* child) const {
    return child && child != this && !child->isAncestorOf(this);
}

void FNode::adopt(FNode* child) {
    child->parent = this;
    if (findChild(child->getName())) {
        // Numbers the name against the current children (the text is copied first: it is the child's own).
        const FString own(child->name);
        child->setName(own.text8());
    }
}

bool FNode::isEqualName(const FNode* other) const {
    return other && std::strcmp(getName(), other->getName()) == 0;
}

const char8* FNode::getName() const {
    const char8* text = name.text8();
    return text ? text : "";
}

void FNode::setName(const char8* text) {
    if (!text) {
        name.assign8("");
        return;
    }
    if (!parent) {
        if (*text) name.assign8(text);
        return;
    }
    const FNode* holder = parent->findChild(text);
    if (!holder || holder == this) {
        name.assign8(text);
        return;
    }
    const FString base(text);
    FString candidate;
    for (int32 counter = 2; counter < kNumberLimit; ++counter) {
        candidate.printf8("%s %d", base.text8(), counter);
        holder = parent->findChild(candidate.text8());
        if (holder == this) return;
        if (!holder) {
            name.assign(candidate);
            return;
        }
    }
}

bool FNode::getPath(String& result, const FNode* stopNode, int32 passThrough) const {
    if (parent && this != stopNode) {
        parent->getPath(result, stopNode, passThrough);
        if (!result.isEmpty()) {
            result.appendChar8(kPathSeparator);
            result.appendFrom8(getName());
        } else {
            result.assign8(getName());
        }
    } else {
        result.assign8("");
    }
    return true;
}

FNode* FNode::findChild(const char8* text) const {
    if (!children) return nullptr;
    if (!text) text = "";
    for (int32 i = 0; i < children->count(); ++i) {
        auto* child = static_cast<FNode*>(children->at(i));
        if (child && std::strcmp(child->getName(), text) == 0) return child;
    }
    return nullptr;
}

FNode* FNode::getParent() const {
    return parent;
}

int32 FNode::countChildren() const {
    return children ? children->count() : 0;
}

FNode* FNode::getChild(int32 index) const {
    return children ? static_cast<FNode*>(children->at(index)) : nullptr;
}

bool FNode::addChild(FNode* child) {
    if (!acceptsChild(child) || !ensureChildren()) return false;
    if (children->containsIdentical(child)) return true;
    FNode* previousParent = child->parent;
    adopt(child);
    if (children->append(child)) return true;
    child->parent = previousParent;
    return false;
}

bool FNode::insertChild(FNode* child, int32 index) {
    if (!acceptsChild(child) || !ensureChildren()) return false;
    FNode* previousParent = child->parent;
    adopt(child);
    const bool inserted =
        (index < 0 || index >= children->count()) ? children->append(child) : children->insertAt(index, child);
    if (!inserted) child->parent = previousParent;
    return inserted;
}

bool FNode::removeChild(FNode* child) {
    if (!children || !child) return false;
    if (child->parent == this) child->parent = nullptr;
    return children->remove(child);
}

int32 FNode::indexOfChild(const FNode* child) const {
    return children ? children->indexOfIdentical(child) : -1;
}

void FNode::removeAllChildren() {
    if (!children) return;
    while (children->count() > 0) {
        const int32 last = children->count() - 1;
        CmObject* element = children->at(last);
        if (!element) break;
        children->removeAt(last);
        if (element->isTypeOf(FNode::staticClassName())) {
            auto* child = static_cast<FNode*>(element);
            // A child someone else still holds is left without a parent.
            if (child->parent == this) child->parent = nullptr;
        }
        element->release();
    }
}

int32 FNode::getIndex() const {
    return parent ? parent->indexOfChild(this) : -1;
}

FNode* FNode::findByPath(const char8* path, bool allowEmpty) {
    if (!path || !*path) return allowEmpty ? this : nullptr;
    const char8* separator = std::strchr(path, kPathSeparator);
    if (!separator) separator = std::strchr(path, kAlternativeSeparator);
    if (!separator) return findChild(path);
    const FString first(path, static_cast<int32>(separator - path));
    FNode* child = findChild(first.text8());
    return child ? child->findByPath(separator + 1, false) : nullptr;
}

bool FNode::isAncestorOf(const FNode* node) const {
    for (const FNode* up = node ? node->parent : nullptr; up; up = up->parent)
        if (up == this) return true;
    return false;
}

int32 FNode::countLeaves() const {
    if (!children) return 1;
    int32 leaves = 0;
    for (int32 i = 0; i < children->count(); ++i) {
        CmObject* element = children->at(i);
        if (element && element->isTypeOf(FNode::staticClassName()))
            leaves += static_cast<FNode*>(element)->countLeaves();
    }
    return leaves;
}

void FNode::collectNodes(CmContainer& container, bool recursive, bool includeSelf) const {
    if (includeSelf) container.add(const_cast<FNode*>(this));
    for (int32 i = 0; i < countChildren(); ++i) {
        FNode* child = getChild(i);
        if (!child) continue;
        if (recursive) child->collectNodes(container, true, false);
        container.add(child);
    }
}

void FNode::sortChildren() {
    if (children) children->sort();
}

bool FNode::storeAttributes(FAttributes& attributes) {
    attributes.setString8(kNameAttribute, getName());
    for (int32 i = 0; i < countChildren(); ++i) {
        if (FNode* child = getChild(i)) attributes.queueObject(kChildrenAttribute, child, false);
    }
    return true;
}

bool FNode::restoreAttributes(FAttributes& attributes) {
    attributes.resetQueue(kChildrenAttribute);
    const int32 stored = attributes.getQueueCount(kChildrenAttribute);
    for (int32 i = 0; i < stored; ++i) {
        // Only nodes are taken; each comes with a reference of its own, which the node keeps.
        CmObject* object = attributes.unqueueObject(kChildrenAttribute, FNode::staticClassName());
        if (!object) continue;
        auto* child = static_cast<FNode*>(object);
        if (indexOfChild(child) >= 0 || !addChild(child)) child->release();
    }
    attributes.resetQueue(kChildrenAttribute);
    if (const char8* text = attributes.getString8(kNameAttribute)) name.assign8(text);
    return true;
}

FTree::~FTree() = default;

FNode* FTree::getRoot() const {
    return nullptr;
}

} // namespace Korvane
