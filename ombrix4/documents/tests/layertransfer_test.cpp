#include "ombrix4/documents/documentsearch.h"
#include "ombrix4/documents/layertransfer.h"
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
