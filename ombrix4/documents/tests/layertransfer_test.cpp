#include "ombrix4/documents/documentsearch.h"
#include "ombrix4/documents/layertransfer.h"
#include "ombrix4/documents/sharedops.h"
#include "ombrix4/documents/tests/testdocs.h"

#include <gtest/gtest.h>

using namespace Ombrix;
using namespace Ombrix::DocTest;

TEST(LayerTransfer, MoveAndCopyKeepOrderAndAreOneStep) {
    struct Case {
        bool move;
        int32 zoneIndex;
        const char* source;
        const char* target;
    } cases[] = {
        {true, -1, "L0", "L5 D6 L7 Z8 L1 Z2 Z9 Z10 Z3 Z4"},
        {true, 0, "L0", "L5 D6 L7 Z8 L1 Z2 Z3 Z4 Z9 Z10"},
        {false, 1, "L0 L1 Z2 Z3 Z4", "L5 D6 L7 Z8 L1 Z2 Z9 Z3 Z4 Z10"},
    };
    for (const Case& c : cases) {
        ObjectDoc* source = buildTree("L(L(Z) Z Z)");
        ObjectDoc* target = buildTree("L(L(Z) Z Z D)");
        // Names continue the numbering of the source.
        int n = 5;
        findObjectDoc(
            [&n](IObjectDoc* doc) {
                queryObjectDocInterface(doc)->_setName(
                    std::u16string(1, static_cast<char16_t>(doc->getName()[0])) +
                    (n < 10 ? std::u16string(1, static_cast<char16_t>(u'0' + n))
                            : std::u16string(u"1") + std::u16string(1, static_cast<char16_t>(u'0' + n - 10))));
                ++n;
                return false;
            },
            target, kFindEverything);
        {
            UndoSetup setup(target);
            const std::string before = describe(target);
            ASSERT_TRUE(transferLayerContent(source, target, c.move, c.zoneIndex));
            EXPECT_EQ(describe(source), c.source);
            EXPECT_EQ(describe(target), c.target);
            ASSERT_EQ(setup.processor()->getUndoCount(), 1);
            EXPECT_TRUE(setup.processor()->undo(kUndoAll));
            EXPECT_EQ(describe(target), before);
        }
        source->release();
        target->release();
    }
}

TEST(LayerTransfer, CopyLayerIntoTakesNameAttributesValuesAndContent) {
    struct Case {
        bool move;
        bool refuseValue;
        bool expected;
        const char* source;
        const char* target;
    } cases[] = {
        {false, false, true, "Src Z1 Z2", "Src Z4 Z1 Z2"},
        {true, false, true, "Src", "Src Z4 Z1 Z2"},
        // A refused value fails the copy, but the other parts are still done.
        {false, true, false, "Src Z1 Z2", "Src Z4 Z1 Z2"},
    };
    for (const Case& c : cases) {
        ObjectDoc* source = buildTree("L(Z Z)");
        ObjectDoc* target = buildTree("L(Z)");
        static_cast<TestLayer*>(target)->zones.at(0)->_setName(u"Z4");
        auto* from = static_cast<TestLayer*>(source);
        auto* to = static_cast<TestLayer*>(target);
        from->_setName(u"Src");
        to->_setName(u"Tgt");
        from->_setAttributes({{"a", u"1"}, {"b", u"2"}});
        to->_setAttributes({{"b", u"old"}, {"c", u"keep"}});
        from->definitions = {{5, 0.0, 0}, {6, 0.0, 0x2}};
        from->values = {{5, 0.3}, {6, 0.4}};
        if (c.refuseValue) to->refused = {5};
        EXPECT_EQ(copyLayerInto(source, target, c.move), c.expected) << c.move;
        EXPECT_EQ(describe(source), c.source) << c.move;
        EXPECT_EQ(describe(target), c.target) << c.move;
        EXPECT_EQ(to->getAttributes(), (ObjectDoc::AttributeMap{{"a", u"1"}, {"b", u"2"}, {"c", u"keep"}}));
        EXPECT_EQ(to->values.count(5), c.refuseValue ? 0u : 1u);
        EXPECT_EQ(to->values.count(6), 0u);
        source->release();
        target->release();
    }
    EXPECT_FALSE(copyLayerInto(nullptr, nullptr, false));
}

namespace {
IObjectDoc* makeLayer() {
    return new TestLayer;
}
} // namespace

TEST(LayerTransfer, ConvertToLayerMovesTheContentIntoANewLayer) {
    setLayerDocFactory(makeLayer);
    struct Case {
        const char* tree;
        bool refuse;
        bool converted;
        const char* layerAfter;
        const char* sourceAfter;
        bool attributesCopied;
    } cases[] = {
        {"P(Z L(Z))", false, true, "Src L2 Z3 Z1", "Src", true},
        {"L(Z L(Z))", false, true, "Src L2 Z3 Z1", "Src", false},
        {"P(Z)", true, false, "", "Src Z1", false},
    };
    for (const Case& c : cases) {
        ObjectDoc* source = buildTree(c.tree);
        auto* from = static_cast<TestLayer*>(source);
        from->_setName(u"Src");
        from->_setAttributes({{"a", u"1"}});
        from->definitions = {{5, 0.0, 0}};
        from->values = {{5, 0.3}};
        // The factory's layers refuse parameter 5 when asked to.
        if (c.refuse)
            setLayerDocFactory([]() -> IObjectDoc* {
                auto* layer = new TestLayer;
                layer->refused = {5};
                return layer;
            });
        ILayerDoc* converted = convertToLayer(source);
        ASSERT_EQ(converted != nullptr, c.converted) << c.tree;
        EXPECT_EQ(describe(source), c.sourceAfter) << c.tree;
        if (converted) {
            auto* layer = static_cast<TestLayer*>(converted);
            EXPECT_EQ(describe(layer), c.layerAfter) << c.tree;
            EXPECT_EQ(layer->values[5], 0.3);
            EXPECT_EQ(layer->getAttributes().count("a"), c.attributesCopied ? 1u : 0u) << c.tree;
            layer->release();
        }
        source->release();
        setLayerDocFactory(makeLayer);
    }
    // A layer that cannot be named is not made, and the document keeps its content.
    setLayerDocFactory([]() -> IObjectDoc* {
        struct NamelessLayer : TestLayer {
            bool setName(const std::u16string&) override { return false; }
        };
        return new NamelessLayer;
    });
    ObjectDoc* kept = buildTree("P(Z L(Z))");
    static_cast<TestLayer*>(kept)->_setName(u"Src");
    EXPECT_EQ(convertToLayer(kept), nullptr);
    EXPECT_EQ(describe(kept), "Src L2 Z3 Z1");
    kept->release();
    setLayerDocFactory(makeLayer);
    EXPECT_EQ(convertToLayer(nullptr), nullptr);
    setLayerDocFactory(nullptr);
    ObjectDoc* source = buildTree("L(Z)");
    EXPECT_EQ(convertToLayer(source), nullptr);
    EXPECT_EQ(describe(source), "L0 Z1");
    source->release();
}
