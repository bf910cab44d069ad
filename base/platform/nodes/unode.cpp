#include "base/platform/nodes/unode.h"

#include "base/core/attributes/fattributes.h"
#include "base/core/collections/arrays/cmarray.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(UNode, CmObject)
KR_IMPLEMENT_CMOBJECT(UTree, CmObject)

namespace {

constexpr const char8* kNameAttribute = "String";
constexpr const char8* kChildrenAttribute = "Children";
constexpr int32 kChildrenCapacity = 5;

} // namespace

UNode::UNode(const ConstString& text, UNode* parentNode) : name(text), parent(parentNode) {}

UNode::UNode(const UNode& other) : CmObject(other), name(other.name), parent(other.parent) {}

UNode::~UNode() {
    if (children) {
        while (children->count() > 0) {
            const int32 last = children->count() - 1;
            CmObject* element = children->at(last);
            if (!element) break;
            children->removeAt(last);
            if (element->isTypeOf(UNode::staticClassName())) {
                auto* child = static_cast<UNode*>(element);
                if (child->parent == this) child->parent = nullptr;
            }
            element->release();
        }
        children->release();
        children = nullptr;
    }
}

bool UNode::ensureChildren() {
    if (!children) children = new (std::nothrow) CmArray(kChildrenCapacity, kChildrenCapacity);
    return children != nullptr;
}

bool UNode::isEqualName(const UNode* other) const {
    return other && name.compare(other->name, ConstString::caseSensitive) == 0;
}

int32 UNode::countChildren() const {
    return children ? children->count() : 0;
}

UNode* UNode::getChild(int32 index) const {
    return children ? static_cast<UNode*>(children->at(index)) : nullptr;
}

UNode* UNode::findChild(const ConstString& text) const {
    for (int32 i = 0; i < countChildren(); ++i) {
        UNode* child = getChild(i);
        if (child && child->name.compare(text, ConstString::caseSensitive) == 0) return child;
    }
    return nullptr;
}

bool UNode::insertChild(UNode* child, int32 index) {
    if (!child || child == this || child->isAncestorOf(this) || !ensureChildren()) return false;
    UNode* previousParent = child->parent;
    child->parent = this;
    const bool inserted =
        (index < 0 || index >= children->count()) ? children->append(child) : children->insertAt(index, child);
    if (!inserted) child->parent = previousParent;
    return inserted;
}

bool UNode::removeChild(UNode* child) {
    if (!children || !child) return false;
    if (child->parent == this) child->parent = nullptr;
    return children->remove(child);
}

int32 UNode::indexOfChild(const UNode* child) const {
    return children ? children->indexOfIdentical(child) : -1;
}

int32 UNode::getIndex() const {
    return parent ? parent->indexOfChild(this) : -1;
}

bool UNode::isAncestorOf(const UNode* node) const {
    for (const UNode* up = node ? node->parent : nullptr; up; up = up->parent)
        if (up == this) return true;
    return false;
}

int32 UNode::countLeaves() const {
    if (!children) return 1;
    int32 leaves = 0;
    for (int32 i = 0; i < children->count(); ++i) {
        CmObject* element = children->at(i);
        if (element && element->isTypeOf(UNode::staticClassName()))
            leaves += static_cast<UNode*>(element)->countLeaves();
    }
    return leaves;
}

void UNode::collectNodes(CmContainer& container, bool recursive, bool includeSelf) const {
    if (includeSelf) container.add(const_cast<UNode*>(this));
    for (int32 i = 0; i < countChildren(); ++i) {
        UNode* child = getChild(i);
        if (!child) continue;
        if (recursive) child->collectNodes(container, true, false);
        container.add(child);
    }
}

bool UNode::storeAttributes(FAttributes& attributes) {
    attributes.setString(kNameAttribute, name);
    for (int32 i = 0; i < countChildren(); ++i) {
        if (UNode* child = getChild(i)) attributes.queueObject(kChildrenAttribute, child, false);
    }
    return true;
}

bool UNode::restoreAttributes(FAttributes& attributes) {
    attributes.resetQueue(kChildrenAttribute);
    const int32 stored = attributes.getQueueCount(kChildrenAttribute);
    for (int32 i = 0; i < stored; ++i) {
        CmObject* object = attributes.unqueueObject(kChildrenAttribute, UNode::staticClassName());
        if (!object) continue;
        auto* child = static_cast<UNode*>(object);
        // Each child comes with a reference of its own, which the node keeps.
        if (indexOfChild(child) >= 0 || !insertChild(child, -1)) child->release();
    }
    attributes.resetQueue(kChildrenAttribute);
    String text;
    if (attributes.getString(kNameAttribute, text)) name.assign(text);
    return true;
}

UTree::~UTree() = default;

UNode* UTree::getRoot() const {
    return nullptr;
}

} // namespace Korvane
