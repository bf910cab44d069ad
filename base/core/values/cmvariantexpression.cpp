#include "base/core/values/cmvariantexpression.h"

#include "base/core/values/cmregularexpression.h"

#include <cstring>

namespace Korvane {

namespace {

// Symbols of the codes 1 to 12, in code order.
constexpr const char8* kSymbols[] = {"+", "-", "*", "/", ">", "<", "==", "!=", "&&", "||", "=~", "."};
constexpr int32 kBaseCodes = 10;
constexpr int32 kAllCodes = 12;

CmVariant integerVariant(bool value) {
    return CmVariant(static_cast<int64>(value ? 1 : 0));
}

// The wide text a value holds, or the empty text for every other value.
const char16* wideTextOf(const CmVariant& value) {
    const char16* text = value.getString16();
    return text ? text : u"";
}

} // namespace

template <> CmVariant& FOperationNode<CmVariant>::evaluate(CmVariant& result, void* context) {
    if (code == kVariantOpNone || !left || !right) {
        result = integerVariant(false);
        return result;
    }
    CmVariant a;
    CmVariant b;
    left->evaluate(a, context);
    right->evaluate(b, context);
    switch (code) {
    case kVariantOpAdd:
        result = CmVariant(a.getFloat() + b.getFloat());
        break;
    case kVariantOpSubtract:
        result = CmVariant(a.getFloat() - b.getFloat());
        break;
    case kVariantOpMultiply:
        result = CmVariant(a.getFloat() * b.getFloat());
        break;
    case kVariantOpDivide: {
        double divisor = b.getFloat();
        result = CmVariant(divisor == 0 ? 0.0 : a.getFloat() / divisor);
        break;
    }
    case kVariantOpGreater:
        result = integerVariant(a.compare(b) == 1);
        break;
    case kVariantOpLess:
        result = integerVariant(a.compare(b) == -1);
        break;
    case kVariantOpEqual:
        result = integerVariant(a.equals(b));
        break;
    case kVariantOpNotEqual:
        result = integerVariant(!a.equals(b));
        break;
    case kVariantOpAnd:
        result = integerVariant(a.getInt() != 0 && b.getInt() != 0);
        break;
    case kVariantOpOr:
        result = integerVariant(a.getInt() != 0 || b.getInt() != 0);
        break;
    default:
        result = integerVariant(false);
        break;
    }
    return result;
}

template <> String& FOperationNode<CmVariant>::nodeToString(String& out) {
    if (code >= 1 && code <= kBaseCodes)
        out.assign8(kSymbols[code - 1]);
    else
        out.assignWide(u"");
    return out;
}

CmVariant& CmVariantOperationNode::evaluate(CmVariant& result, void* context) {
    result.clear();
    if (code == kVariantOpNone || !left || !right) return result;

    if (code == kVariantOpMatches) {
        CmVariant patternValue;
        right->evaluate(patternValue, context);
        CmRegularExpression pattern(wideTextOf(patternValue), false);
        CmVariant textValue;
        left->evaluate(textValue, context);
        result = integerVariant(pattern.matches(wideTextOf(textValue)));
        return result;
    }

    if (code == kVariantOpConcatenate) {
        CmVariant value;
        FString text;
        FString rightText;
        left->evaluate(value, context);
        value.toString(text);
        right->evaluate(value, context);
        value.toString(rightText);
        text.append(rightText);
        result.setString16(text.text16(), true);
        return result;
    }

    CmVariant value;
    FOperationNode<CmVariant>::evaluate(value, context);
    result = value;
    return result;
}

FExpressionNode<CmVariant>* CmVariantOperationNode::clone() const {
    return cloneInto(new (std::nothrow) CmVariantOperationNode(code));
}

int32 CmVariantExprParser::operatorCode(const char8* symbol) const {
    if (!symbol) return 0;
    for (int32 i = 0; i < kAllCodes; ++i)
        if (std::strcmp(symbol, kSymbols[i]) == 0) return i + 1;
    return 0;
}

FOperationNode<CmVariant>* CmVariantExprParser::newOperationNode(int32 code) const {
    return new (std::nothrow) CmVariantOperationNode(code);
}

} // namespace Korvane
