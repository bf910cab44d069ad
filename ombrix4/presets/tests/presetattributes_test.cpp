#include "ombrix4/documents/tests/testdocs.h"
#include "ombrix4/presets/presetattributes.h"

#include <gtest/gtest.h>

#include <string>

using namespace Ombrix;
using namespace Ombrix::DocTest;

TEST(PresetAttributes, CopiesWithOrWithoutOverwriting) {
    struct Case {
        bool overwrite;
        ObjectDoc::AttributeMap expected;
    } cases[] = {
        {true, {{"a", u"1"}, {"b", u"2"}, {"c", u"keep"}}},
        {false, {{"a", u"1"}, {"b", u"old"}, {"c", u"keep"}}},
    };
    for (const Case& c : cases) {
        auto* source = new TestLayer;
        auto* target = new TestLayer;
        source->_setAttributes({{"a", u"1"}, {"b", u"2"}});
        target->_setAttributes({{"b", u"old"}, {"c", u"keep"}});
        {
            UndoSetup setup(target);
            EXPECT_TRUE(copyDocumentAttributes(target, source, c.overwrite));
            EXPECT_EQ(target->getAttributes(), c.expected) << c.overwrite;
            EXPECT_EQ(source->getAttributes(), (ObjectDoc::AttributeMap{{"a", u"1"}, {"b", u"2"}}));
            // Each attribute went in through the undoable setter.
            while (setup.processor()->getUndoCount() > 0)
                ASSERT_TRUE(setup.processor()->undo(kUndoAll));
            EXPECT_EQ(target->getAttributes(), (ObjectDoc::AttributeMap{{"b", u"old"}, {"c", u"keep"}}));
        }
        EXPECT_FALSE(copyDocumentAttributes(nullptr, source, true));
        EXPECT_FALSE(copyDocumentAttributes(target, nullptr, true));
        source->release();
        target->release();
    }
}
