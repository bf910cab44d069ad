// Expression trees over a value type: data leaves and two-operand operation nodes.
#pragma once

#include "base/core/object/ftypes.h"
#include "base/core/text/fstring.h"

#include <new>

namespace Korvane {

template <class T> class FDataNode;
template <class T> class FOperationNode;

// Visits the nodes of a tree: leaves come to the first operation, operation nodes to the second.
template <class T> class FExpressionVisitor {
public:
    virtual ~FExpressionVisitor() = default;
    virtual void visitDataNode(FDataNode<T>& node, void* context) = 0;
    virtual void visitOperationNode(FOperationNode<T>& node, void* context) = 0;
};

// A node of an expression tree. Nodes are plain objects (not reference counted); a node owns its
// children. The context is handed through evaluation unchanged, for nodes that look values up in it.
template <class T> class FExpressionNode {
public:
    FExpressionNode() = default;
    FExpressionNode(const FExpressionNode&) = delete;
    FExpressionNode& operator=(const FExpressionNode&) = delete;

    virtual ~FExpressionNode() = default;
    // The node's value, computed into result; returns result.
    virtual T& evaluate(T& result, void* context) = 0;
    // The node's own text (an operation node's operator symbol, a leaf's value), assigned to out.
    virtual String& nodeToString(String& out) = 0;
    // A new node of the same class with cloned children, or null when memory runs out.
    virtual FExpressionNode* clone() const = 0;
    virtual void accept(FExpressionVisitor<T>& visitor, void* context) = 0;
    virtual FExpressionNode* getLeft() const { return nullptr; }
    virtual FExpressionNode* getRight() const { return nullptr; }
};

// A leaf holding one value.
template <class T> class FDataNode : public FExpressionNode<T> {
public:
    FDataNode() = default;
    explicit FDataNode(const T& value) : value(value) {}

    // A copy of the value.
    T& evaluate(T& result, void* /*context*/) override {
        result = value;
        return result;
    }
    // The value's text form.
    String& nodeToString(String& out) override {
        if (!value.toString(out)) out.assignWide(u"");
        return out;
    }
    FExpressionNode<T>* clone() const override { return new (std::nothrow) FDataNode(value); }
    void accept(FExpressionVisitor<T>& visitor, void* context) override { visitor.visitDataNode(*this, context); }

    const T& getValue() const { return value; }
    T& getValue() { return value; }

private:
    T value;
};

// An operation on the values of two children. The value type supplies the meaning of the operator
// codes: evaluate and nodeToString are defined for each value type that uses the node.
template <class T> class FOperationNode : public FExpressionNode<T> {
public:
    // No children.
    explicit FOperationNode(int32 code = 0) : code(code) {}
    // Two leaves holding copies of the values (a leaf that cannot be made stays missing).
    FOperationNode(const T& left, int32 code, const T& right)
        : code(code), left(new (std::nothrow) FDataNode<T>(left)), right(new (std::nothrow) FDataNode<T>(right)) {}
    ~FOperationNode() override {
        delete left;
        delete right;
    }

    T& evaluate(T& result, void* context) override;
    String& nodeToString(String& out) override;
    FExpressionNode<T>* clone() const override { return cloneInto(new (std::nothrow) FOperationNode(code)); }
    void accept(FExpressionVisitor<T>& visitor, void* context) override { visitor.visitOperationNode(*this, context); }
    FExpressionNode<T>* getLeft() const override { return left; }
    FExpressionNode<T>* getRight() const override { return right; }

    int32 getCode() const { return code; }
    // Take over a child, deleting the one held before.
    void setLeft(FExpressionNode<T>* node) {
        if (node == left) return;
        delete left;
        left = node;
    }
    void setRight(FExpressionNode<T>* node) {
        if (node == right) return;
        delete right;
        right = node;
    }

protected:
    // Gives a new node of the same code clones of the children; null (and the node deleted) when
    // anything could not be made.
    FOperationNode* cloneInto(FOperationNode* copy) const {
        if (!copy) return nullptr;
        if (left && !(copy->left = left->clone())) {
            delete copy;
            return nullptr;
        }
        if (right && !(copy->right = right->clone())) {
            delete copy;
            return nullptr;
        }
        return copy;
    }

    int32 code;
    FExpressionNode<T>* left = nullptr;
    FExpressionNode<T>* right = nullptr;
};

} // namespace Korvane
