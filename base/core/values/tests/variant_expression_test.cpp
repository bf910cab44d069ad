#include "base/core/object/iptr.h"
#include "base/core/values/cmstring.h"
#include "base/core/values/cmvariantexpression.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace Korvane {
namespace {

using Node = FExpressionNode<CmVariant>;
using OperationNode = FOperationNode<CmVariant>;
using DataNode = FDataNode<CmVariant>;

CmVariant wide(const char16* text) {
    CmVariant v;
    v.setString16(text, true);
    return v;
}

CmVariant narrow(const char8* text) {
    CmVariant v;
    v.setString8(text, true);
    return v;
}

CmVariant evaluate(Node& node) {
    CmVariant result(int64(-99));
    CmVariant& returned = node.evaluate(result, nullptr);
    EXPECT_EQ(&returned, &result);
    return result;
}

std::u16string textOf(const CmVariant& v) {
    FString s;
    EXPECT_TRUE(v.toString(s));
    return std::u16string(s.text16());
}

// A leaf that notes the order in which leaves are evaluated and the context it was given.
class RecordingNode : public Node {
public:
    RecordingNode(std::vector<int>& log, int id, CmVariant value) : log(log), id(id), value(value) {}
    CmVariant& evaluate(CmVariant& result, void* context) override {
        log.push_back(id);
        lastContext = context;
        result = value;
        return result;
    }
    String& nodeToString(String& out) override { return out; }
    Node* clone() const override { return new RecordingNode(log, id, value); }
    void accept(FExpressionVisitor<CmVariant>&, void*) override {}

    std::vector<int>& log;
    int id;
    CmVariant value;
    void* lastContext = nullptr;
};

TEST(ValuesVariantExpression, BaseOperatorsOneToTen) {
    struct Case {
        CmVariant left;
        int32 code;
        CmVariant right;
        uint16 type;
        double value;
    };
    const Case cases[] = {
        {CmVariant(int64(2)), 1, CmVariant(int64(3)), CmVariant::kFloat, 5.0},
        {narrow("7"), 1, wide(u"x0.5"), CmVariant::kFloat, 7.5},
        {CmVariant(int64(2)), 2, CmVariant(0.5), CmVariant::kFloat, 1.5},
        {CmVariant(int64(2)), 3, CmVariant(int64(3)), CmVariant::kFloat, 6.0}, // a double, not an integer
        {CmVariant(int64(1)), 4, CmVariant(int64(4)), CmVariant::kFloat, 0.25},
        {CmVariant(int64(1)), 4, CmVariant(int64(0)), CmVariant::kFloat, 0.0},
        {CmVariant(int64(1)), 4, narrow("zero"), CmVariant::kFloat, 0.0},
        {wide(u"10"), 5, CmVariant(int64(9)), CmVariant::kInteger, 1},
        {wide(u"10"), 5, wide(u"9"), CmVariant::kInteger, 0}, // two texts compare as texts
        {CmVariant(int64(9)), 5, CmVariant(int64(9)), CmVariant::kInteger, 0},
        {CmVariant(int64(1)), 6, CmVariant(2.0), CmVariant::kInteger, 1},
        {CmVariant(int64(2)), 6, CmVariant(2.0), CmVariant::kInteger, 0},
        {CmVariant(int64(5)), 7, CmVariant(5.0), CmVariant::kInteger, 1},
        {narrow("abc"), 7, wide(u"abc"), CmVariant::kInteger, 1},
        {CmVariant(), 7, CmVariant(int64(0)), CmVariant::kInteger, 0},
        {CmVariant(), 8, CmVariant(int64(0)), CmVariant::kInteger, 1},
        {CmVariant(int64(5)), 8, CmVariant(5.0), CmVariant::kInteger, 0},
        {CmVariant(int64(2)), 9, CmVariant(0.9), CmVariant::kInteger, 0}, // getInt truncates 0.9 to 0
        {CmVariant(int64(2)), 9, wide(u"a1"), CmVariant::kInteger, 1},
        {CmVariant(int64(0)), 10, CmVariant(int64(0)), CmVariant::kInteger, 0},
        {CmVariant(int64(0)), 10, CmVariant(-1.5), CmVariant::kInteger, 1},
        // Code 0 and codes the base does not know give the integer 0.
        {CmVariant(int64(1)), 0, CmVariant(int64(1)), CmVariant::kInteger, 0},
        {wide(u"a"), 11, wide(u"*"), CmVariant::kInteger, 0},
        {wide(u"a"), 12, wide(u"b"), CmVariant::kInteger, 0},
        {CmVariant(int64(1)), -3, CmVariant(int64(1)), CmVariant::kInteger, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " expected " << c.value);
        OperationNode node(c.left, c.code, c.right);
        CmVariant result = evaluate(node);
        ASSERT_EQ(result.getTypeWord(), c.type);
        if (c.type == CmVariant::kFloat)
            EXPECT_DOUBLE_EQ(result.getFloatValue(), c.value);
        else
            EXPECT_EQ(result.getIntValue(), static_cast<int64>(c.value));

        // The parser's node agrees on the codes 1 to 10.
        if (c.code >= 1 && c.code <= 10) {
            CmVariantOperationNode derived(c.left, c.code, c.right);
            EXPECT_TRUE(evaluate(derived).equals(result));
        }
    }
}

TEST(ValuesVariantExpression, MissingChildren) {
    OperationNode bare(1);
    CmVariant result = evaluate(bare);
    EXPECT_EQ(result.getTypeWord(), CmVariant::kInteger);
    EXPECT_EQ(result.getIntValue(), 0);

    std::vector<int> log;
    OperationNode oneSided(7);
    oneSided.setLeft(new RecordingNode(log, 1, CmVariant(int64(1))));
    EXPECT_EQ(evaluate(oneSided).getIntValue(), 0);
    EXPECT_TRUE(log.empty()); // nothing evaluated without both children

    // The parser's node gives the empty variant instead.
    for (int32 code : {0, 1, 11, 12}) {
        CmVariantOperationNode node(code);
        EXPECT_TRUE(evaluate(node).isEmpty()) << code;
        node.setRight(new DataNode(CmVariant(int64(1))));
        EXPECT_TRUE(evaluate(node).isEmpty()) << code;
    }
    CmVariantOperationNode zero(CmVariant(int64(1)), 0, CmVariant(int64(1)));
    EXPECT_TRUE(evaluate(zero).isEmpty());
}

TEST(ValuesVariantExpression, EvaluationOrderAndContext) {
    int context = 0;
    struct Case {
        int32 code;
        std::vector<int> order;
    };
    const Case cases[] = {
        {1, {1, 2}},  {9, {1, 2}},  {10, {1, 2}}, // both sides always, left first
        {12, {1, 2}}, {11, {2, 1}},               // the pattern (right) first
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        std::vector<int> log;
        CmVariantOperationNode node(c.code);
        auto* left = new RecordingNode(log, 1, CmVariant(int64(0)));
        auto* right = new RecordingNode(log, 2, CmVariant(int64(1)));
        node.setLeft(left);
        node.setRight(right);
        CmVariant result;
        node.evaluate(result, &context);
        EXPECT_EQ(log, c.order);
        EXPECT_EQ(left->lastContext, &context);
        EXPECT_EQ(right->lastContext, &context);
    }
}

TEST(ValuesVariantExpression, PatternMatchAndConcatenation) {
    struct MatchCase {
        CmVariant left;
        CmVariant right;
        int64 expected;
    };
    const MatchCase matchCases[] = {
        {wide(u"Loop.WAV"), wide(u"*.wav"), 1},                                       // case-insensitive
        {wide(u"Loop.aif"), wide(u"*.wav"), 0}, {CmVariant(int64(5)), wide(u"*"), 1}, // not a wide text: the empty text
        {CmVariant(int64(5)), wide(u"5"), 0},   {CmVariant(int64(5)), wide(u""), 1},
        {narrow("abc"), wide(u"abc"), 0},                                          // an 8-bit text counts as empty too
        {wide(u"abc"), narrow("abc"), 0},                                          // and so does an 8-bit pattern
        {wide(u""), narrow("abc"), 1},          {wide(u"a**b"), wide(u"A**B"), 1}, // plain-text pattern, ignoring case
    };
    for (const MatchCase& c : matchCases) {
        CmVariantOperationNode node(c.left, kVariantOpMatches, c.right);
        CmVariant result = evaluate(node);
        EXPECT_EQ(result.getTypeWord(), CmVariant::kInteger);
        EXPECT_EQ(result.getIntValue(), c.expected);
    }

    IPtr<CmString> object(new CmString("obj"), false);
    CmVariant holding;
    holding.setObject(static_cast<FObject*>(object.get()));
    struct JoinCase {
        CmVariant left;
        CmVariant right;
        const char16* expected;
    };
    const JoinCase joinCases[] = {
        {CmVariant(int64(1)), CmVariant(0.5), u"10.50"},
        {narrow("ab"), wide(u"\u00E9"), u"ab\u00E9"},
        {CmVariant(), wide(u"x"), u"x"}, // no text form: nothing
        {holding, CmVariant(int64(-2)), u"obj-2"},
        {CmVariant(), CmVariant(), u""},
    };
    for (const JoinCase& c : joinCases) {
        CmVariantOperationNode node(c.left, kVariantOpConcatenate, c.right);
        CmVariant result = evaluate(node);
        EXPECT_EQ(result.getTypeWord(), CmVariant::kString16 | CmVariant::kOwner);
        ASSERT_NE(result.getString16(), nullptr);
        EXPECT_EQ(std::u16string(result.getString16()), c.expected);
    }
}

TEST(ValuesVariantExpression, TextForms) {
    const char* symbols[] = {"+", "-", "*", "/", ">", "<", "==", "!=", "&&", "||"};
    for (int32 code = 1; code <= 10; ++code) {
        OperationNode node(code);
        FString out(u"old");
        EXPECT_STREQ(node.nodeToString(out).text8(), symbols[code - 1]);
        CmVariantOperationNode derived(code);
        EXPECT_STREQ(derived.nodeToString(out).text8(), symbols[code - 1]);
    }
    for (int32 code : {0, 11, 12, 13, -1}) {
        CmVariantOperationNode node(code);
        FString out(u"old");
        EXPECT_TRUE(node.nodeToString(out).isEmpty()) << code;
    }
    DataNode number(CmVariant(2.0));
    FString out;
    EXPECT_EQ(std::u16string(number.nodeToString(out).text16()), u"2.00");
    DataNode empty{CmVariant()};
    EXPECT_TRUE(empty.nodeToString(out).isEmpty());
}

TEST(ValuesVariantExpression, DataNodesHandOutCopies) {
    IPtr<CmString> object(new CmString(u"o"), false);
    CmVariant holding;
    holding.setObject(static_cast<FObject*>(object.get()));
    DataNode node(holding);
    CmVariant first = evaluate(node);
    ASSERT_NE(first.getObject(), nullptr);
    EXPECT_NE(first.getObject(), object.get()); // the leaf's object cloned
    EXPECT_TRUE(first.getObject()->equals(object.get()));

    DataNode text(wide(u"t"));
    CmVariant copy = evaluate(text);
    EXPECT_NE(copy.getString16(), text.getValue().getString16());
    EXPECT_EQ(textOf(copy), u"t");
    EXPECT_EQ(node.getLeft(), nullptr);
    EXPECT_EQ(node.getRight(), nullptr);
}

TEST(ValuesVariantExpression, ClonesAreIndependentAndKeepTheirClass) {
    // ("abc" . "def") =~ "*CD*"
    auto* join = new CmVariantOperationNode(wide(u"abc"), kVariantOpConcatenate, wide(u"def"));
    auto tree = std::make_unique<CmVariantOperationNode>(kVariantOpMatches);
    tree->setLeft(join);
    tree->setRight(new DataNode(wide(u"*CD*")));
    ASSERT_EQ(evaluate(*tree).getIntValue(), 1);

    std::unique_ptr<Node> copy(tree->clone());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(dynamic_cast<CmVariantOperationNode*>(copy.get()), nullptr);
    ASSERT_NE(copy->getLeft(), join);
    ASSERT_NE(dynamic_cast<CmVariantOperationNode*>(copy->getLeft()), nullptr);
    tree.reset();
    CmVariant result = evaluate(*copy);
    EXPECT_EQ(result.getTypeWord(), CmVariant::kInteger);
    EXPECT_EQ(result.getIntValue(), 1);

    OperationNode base(CmVariant(int64(2)), kVariantOpMultiply, CmVariant(int64(3)));
    std::unique_ptr<Node> baseCopy(base.clone());
    ASSERT_NE(baseCopy, nullptr);
    EXPECT_EQ(dynamic_cast<CmVariantOperationNode*>(baseCopy.get()), nullptr);
    EXPECT_EQ(evaluate(*baseCopy).getFloatValue(), 6.0);

    // Replacing a child deletes the old one (ASan reports a leak otherwise).
    base.setLeft(new DataNode(CmVariant(int64(4))));
    EXPECT_EQ(evaluate(base).getFloatValue(), 12.0);
}

class CountingVisitor : public FExpressionVisitor<CmVariant> {
public:
    void visitDataNode(DataNode& node, void* context) override {
        ++data;
        lastContext = context;
        if (Node* l = node.getLeft()) l->accept(*this, context);
    }
    void visitOperationNode(OperationNode& node, void* context) override {
        operations.push_back(node.getCode());
        lastContext = context;
        if (Node* l = node.getLeft()) l->accept(*this, context);
        if (Node* r = node.getRight()) r->accept(*this, context);
    }
    int data = 0;
    std::vector<int32> operations;
    void* lastContext = nullptr;
};

TEST(ValuesVariantExpression, VisitorsSeeEachNodeKind) {
    CmVariantOperationNode tree(kVariantOpAnd);
    tree.setLeft(new OperationNode(CmVariant(int64(1)), kVariantOpLess, CmVariant(int64(2))));
    tree.setRight(new DataNode(CmVariant(int64(1))));
    CountingVisitor visitor;
    int context = 0;
    tree.accept(visitor, &context);
    EXPECT_EQ(visitor.operations, (std::vector<int32>{kVariantOpAnd, kVariantOpLess}));
    EXPECT_EQ(visitor.data, 3);
    EXPECT_EQ(visitor.lastContext, &context);
}

TEST(ValuesVariantExpression, ParserOperatorTable) {
    CmVariantExprParser parser;
    const char* symbols[] = {"+", "-", "*", "/", ">", "<", "==", "!=", "&&", "||", "=~", "."};
    for (int32 code = 1; code <= 12; ++code)
        EXPECT_EQ(parser.operatorCode(symbols[code - 1]), code) << symbols[code - 1];
    for (const char* other : std::vector<const char*>{"", "=", "!", "<=", ">=", "+ ", "~=", "**", nullptr})
        EXPECT_EQ(parser.operatorCode(other), 0) << (other ? other : "(null)");

    std::unique_ptr<OperationNode> node(parser.newOperationNode(kVariantOpConcatenate));
    ASSERT_NE(node, nullptr);
    EXPECT_NE(dynamic_cast<CmVariantOperationNode*>(node.get()), nullptr);
    EXPECT_EQ(node->getCode(), kVariantOpConcatenate);
    EXPECT_EQ(node->getLeft(), nullptr);
    EXPECT_EQ(node->getRight(), nullptr);
    node->setLeft(new DataNode(wide(u"a")));
    node->setRight(new DataNode(CmVariant(int64(1))));
    EXPECT_EQ(textOf(evaluate(*node)), u"a1");
}

} // namespace
} // namespace Korvane
