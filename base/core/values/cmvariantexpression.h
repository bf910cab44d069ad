// Expression trees over CmVariant values: the operator table, the operation nodes and the two
// operations of the expression parser that depend on the table. Include this header (not
// fexpressionnode.h alone) wherever nodes over CmVariant are used.
#pragma once

#include "base/core/values/cmvariant.h"
#include "base/core/values/fexpressionnode.h"

namespace Korvane {

// Operator codes of CmVariant expressions and their symbols.
enum CmVariantOperator : int32 {
    kVariantOpNone = 0,
    kVariantOpAdd = 1,         // "+"  float sum of getFloat
    kVariantOpSubtract = 2,    // "-"  float difference
    kVariantOpMultiply = 3,    // "*"  float product
    kVariantOpDivide = 4,      // "/"  float quotient, 0 for a zero divisor
    kVariantOpGreater = 5,     // ">"  1 when compare gives 1
    kVariantOpLess = 6,        // "<"  1 when compare gives -1
    kVariantOpEqual = 7,       // "==" 1 when equal
    kVariantOpNotEqual = 8,    // "!=" 1 when not equal
    kVariantOpAnd = 9,         // "&&" 1 when both getInt are non-zero (both sides always evaluated)
    kVariantOpOr = 10,         // "||" 1 when either getInt is non-zero (both sides always evaluated)
    kVariantOpMatches = 11,    // "=~" 1 when the left text matches the right wildcard pattern, ignoring case
    kVariantOpConcatenate = 12 // "."  the left text followed by the right text, as wide text
};

// Codes 1-10: both children evaluated (left first), then the operator applied; code 0, any other code
// or a missing child give the integer 0.
template <> CmVariant& FOperationNode<CmVariant>::evaluate(CmVariant& result, void* context);
// The operator symbol for codes 1-10, the empty text for every other code.
template <> String& FOperationNode<CmVariant>::nodeToString(String& out);

// The operation node the parser makes: adds codes 11 ("=~") and 12 (".") to the base's; a node without
// code or with a missing child evaluates to the empty variant.
class CmVariantOperationNode : public FOperationNode<CmVariant> {
public:
    explicit CmVariantOperationNode(int32 code) : FOperationNode<CmVariant>(code) {}
    CmVariantOperationNode(const CmVariant& left, int32 code, const CmVariant& right)
        : FOperationNode<CmVariant>(left, code, right) {}

    CmVariant& evaluate(CmVariant& result, void* context) override;
    // A CmVariantOperationNode again, so that a copied tree keeps codes 11 and 12.
    FExpressionNode<CmVariant>* clone() const override;
};

// The operations of the CmVariant expression parser that depend on the operator table.
class CmVariantExprParser {
public:
    virtual ~CmVariantExprParser() = default;
    // The code of an operator symbol (compared exactly); 0 for any other text and for null.
    virtual int32 operatorCode(const char8* symbol) const;
    // A new CmVariantOperationNode with that code and no children, or null.
    virtual FOperationNode<CmVariant>* newOperationNode(int32 code) const;
};

} // namespace Korvane
