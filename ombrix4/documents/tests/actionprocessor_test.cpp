#include "ombrix4/documents/documentexecutors.h"
#include "ombrix4/documents/tests/testdocs.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Ombrix;
using namespace Ombrix::DocTest;

namespace {

// A layer with one number, set through an executor of a chosen category that merges with later ones.
class ValueLayer : public TestLayer {
public:
    int32 getValue() { return value; }
    bool _setValue(int32 v) {
        if (v < 0) return false;
        value = v;
        log.push_back(v);
        return true;
    }
    bool setValue(int32 v, int32 category = kUndoParameter, bool record = true);
    int32 value = 0;
    std::vector<int32> log;
};

class SetValueExecutor : public DocExecutor<ValueLayer, SetValueExecutor> {
public:
    KR_DECLARE_CLASS(SetValueExecutor, Executor)
    SetValueExecutor(ValueLayer* layer, int32 v, int32 category, bool recordIt)
        : DocExecutor(layer), value(v), record(recordIt) {
        setContext(category);
        setTitle(u"Set Value");
    }
    bool doIt() override {
        saved = doc->getValue();
        if (!record) setTargetState(kDoneNotRecorded);
        return doc->_setValue(value);
    }
    void takeSaved() { value = saved; }
    bool mergeWith(SetValueExecutor*) { return true; }
    int32 value;
    int32 saved = 0;
    bool record;
};

bool ValueLayer::setValue(int32 v, int32 category, bool record) {
    if (v == value) return true;
    ActionProcessor* processor = actionProcessorOf(this);
    if (!processor) return _setValue(v);
    return processor->perform(new SetValueExecutor(this, v, category, record));
}

Korvane::int64 fakeTime = 0;
Korvane::int64 fakeClock() {
    return fakeTime;
}

std::u16string titleOf(GAction* action) {
    const char16_t* text = action->getTitle().text16();
    return text ? std::u16string(text) : std::u16string();
}

class ActionProcessorTest : public ::testing::Test {
protected:
    ActionProcessorTest() : layer(new ValueLayer), setup(new UndoSetup(layer)) {
        processor()->getHistory()->setClock(fakeClock);
        fakeTime = 0;
    }
    ~ActionProcessorTest() override {
        ActionProcessor::setMaxUndoSteps(0);
        setup.reset();
        layer->release();
    }
    ActionProcessor* processor() { return setup->processor(); }
    // Each edit arrives well apart from the previous one, so nothing merges.
    void edit(int32 v, int32 category = kUndoParameter) {
        fakeTime += 10000;
        ASSERT_TRUE(layer->setValue(v, category));
    }

    ValueLayer* layer;
    std::unique_ptr<UndoSetup> setup;
};

} // namespace

TEST_F(ActionProcessorTest, NestedGroupsAreOneStepUnderTheOuterTitle) {
    {
        ExecuterGroup outer(processor(), kUndoDocument, u"Outer");
        edit(1);
        {
            ExecuterGroup inner(processor(), kUndoDocument, u"Inner");
            edit(2);
            edit(3);
            EXPECT_EQ(processor()->getUndoCount(), 0);
            EXPECT_TRUE(inner.close());
        }
        edit(4);
        EXPECT_EQ(processor()->getUndoCount(), 0);
        EXPECT_TRUE(outer.close());
    }
    ASSERT_EQ(processor()->getUndoCount(), 1);
    GAction* step = processor()->getUndoList()[0];
    EXPECT_EQ(titleOf(step), u"Outer");
    ASSERT_EQ(step->getTargetCount(), 4);
    const int32 expected[] = {1, 2, 3, 4};
    for (int32 i = 0; i < 4; ++i)
        EXPECT_EQ(static_cast<SetValueExecutor*>(step->getTarget(i))->value, expected[i]);
    layer->log.clear();
    EXPECT_TRUE(processor()->undo(kUndoAll));
    EXPECT_EQ(layer->value, 0);
    EXPECT_EQ(layer->log, (std::vector<int32>{3, 2, 1, 0}));
    EXPECT_TRUE(processor()->redo(kUndoAll));
    EXPECT_EQ(layer->value, 4);
}

TEST_F(ActionProcessorTest, DestroyingAnOpenGroupUndoesItsEditsBackwards) {
    {
        ExecuterGroup group(processor(), kUndoDocument, u"G");
        edit(1);
        edit(2);
        edit(3);
        layer->log.clear();
    }
    EXPECT_EQ(layer->log, (std::vector<int32>{2, 1, 0}));
    EXPECT_EQ(layer->value, 0);
    EXPECT_EQ(processor()->getUndoCount(), 0);
    EXPECT_EQ(processor()->getOpenGroupCount(), 0);
    EXPECT_FALSE(processor()->cancelGroup());
    EXPECT_FALSE(processor()->closeGroup(nullptr));
}

TEST_F(ActionProcessorTest, UndoAndRedoAreRefusedWhileAGroupIsOpen) {
    edit(1);
    processor()->undo(kUndoAll);
    edit(5);
    processor()->undo(kUndoAll); // value 0, one redo available
    ExecuterGroup group(processor(), kUndoDocument, u"G");
    EXPECT_FALSE(processor()->undo(kUndoAll));
    EXPECT_FALSE(processor()->redo(kUndoAll));
    EXPECT_EQ(layer->value, 0);
    EXPECT_TRUE(group.close());
    EXPECT_TRUE(processor()->redo(kUndoAll));
    EXPECT_EQ(layer->value, 5);
}

TEST_F(ActionProcessorTest, EmptyGroupsLeaveNoStepAndTitlesFollowTheRules) {
    {
        ExecuterGroup group(processor(), kUndoDocument, u"Nothing");
        EXPECT_TRUE(group.close());
    }
    EXPECT_EQ(processor()->getUndoCount(), 0);
    struct Case {
        const char16_t* groupTitle;
        const char16_t* closeTitle; // null: close()
        const char16_t* expected;
    } cases[] = {{u"Group", nullptr, u"Group"}, {u"", nullptr, u"Set Value"}, {u"Group", u"", u""}};
    int32 v = 10;
    for (const Case& c : cases) {
        ExecuterGroup group(processor(), kUndoDocument, c.groupTitle);
        edit(++v);
        if (c.closeTitle)
            group.close(c.closeTitle);
        else
            group.close();
        EXPECT_EQ(titleOf(processor()->getUndoList()[0]), c.expected);
    }
}

TEST_F(ActionProcessorTest, StepLimitKeepsThatManySteps) {
    struct Case {
        int32 setting;
        int32 kept;
    } cases[] = {{3, 3}, {1, 1}, {0, 6}, {101, 6}, {100, 6}};
    for (const Case& c : cases) {
        ValueLayer* doc = new ValueLayer;
        auto own = std::make_unique<UndoSetup>(doc);
        own->processor()->getHistory()->setClock(fakeClock);
        ActionProcessor::setMaxUndoSteps(c.setting);
        for (int32 i = 1; i <= 6; ++i) {
            fakeTime += 10000;
            doc->setValue(i);
        }
        EXPECT_EQ(own->processor()->getUndoCount(), c.kept) << c.setting;
        int32 undone = 0;
        while (own->processor()->undo(kUndoAll))
            ++undone;
        EXPECT_EQ(undone, c.kept);
        EXPECT_EQ(doc->value, 6 - c.kept);
        own.reset();
        doc->release();
    }
}

TEST_F(ActionProcessorTest, EditsInsideTheMergeIntervalAreOneStep) {
    fakeTime = 1000;
    layer->setValue(1);
    fakeTime += 300;
    layer->setValue(2);
    fakeTime += 799;
    layer->setValue(3);
    ASSERT_EQ(processor()->getUndoCount(), 1);
    EXPECT_TRUE(processor()->undo(kUndoAll));
    EXPECT_EQ(layer->value, 0);
    EXPECT_TRUE(processor()->redo(kUndoAll));
    EXPECT_EQ(layer->value, 3);
    // Past the interval a new step starts; after an undo nothing merges into the undone step either.
    fakeTime += 800;
    layer->setValue(4);
    EXPECT_EQ(processor()->getUndoCount(), 2);
}

TEST_F(ActionProcessorTest, ExecutorsOfOtherDocumentsNeverMerge) {
    ValueLayer* other = new ValueLayer;
    layer->_insertSubLayer(0, other);
    fakeTime = 1000;
    layer->setValue(1);
    other->setValue(1);
    EXPECT_EQ(processor()->getUndoCount(), 2);
    other->release();
}

TEST_F(ActionProcessorTest, UndoFiltersByCategory) {
    edit(1, kUndoParameter);
    edit(2, kUndoDocument);
    EXPECT_TRUE(processor()->undo(kUndoParameter));
    // The parameter step was taken back out of order; the document step stays.
    EXPECT_EQ(layer->log.back(), 0);
    EXPECT_EQ(processor()->getUndoCount(), 1);
    EXPECT_FALSE(processor()->undo(kUndoParameter));
    EXPECT_TRUE(processor()->undo(kUndoDocument));
    EXPECT_EQ(layer->log.back(), 1);
}

TEST_F(ActionProcessorTest, UndoRedoToWalksToTheAction) {
    for (int32 v = 1; v <= 4; ++v)
        edit(v);
    GAction* second = processor()->getUndoList()[2];
    EXPECT_TRUE(processor()->undoRedoTo(second, kUndoAll));
    EXPECT_EQ(layer->value, 1);
    GAction* last = processor()->getRedoList().back();
    EXPECT_TRUE(processor()->undoRedoTo(last, kUndoAll));
    EXPECT_EQ(layer->value, 4);
    EXPECT_FALSE(processor()->undoRedoTo(last, kUndoDocument));
    EXPECT_EQ(layer->value, 4);
}

TEST_F(ActionProcessorTest, FailedAndUnrecordedExecutorsLeaveNoStep) {
    EXPECT_FALSE(layer->setValue(-5));
    EXPECT_EQ(layer->value, 0);
    EXPECT_TRUE(layer->setValue(7, kUndoParameter, false));
    EXPECT_EQ(layer->value, 7);
    EXPECT_EQ(processor()->getUndoCount(), 0);
    {
        ExecuterGroup group(processor(), kUndoDocument, u"G");
        EXPECT_FALSE(layer->setValue(-1));
        edit(8);
        group.close();
    }
    ASSERT_EQ(processor()->getUndoCount(), 1);
    EXPECT_EQ(processor()->getUndoList()[0]->getTargetCount(), 1);
}

TEST_F(ActionProcessorTest, NameAndAttributeEditsAreUndoable) {
    layer->setName(u"Old");
    layer->setAttribute("a", u"1");
    const int32 steps = processor()->getUndoCount();
    EXPECT_TRUE(layer->setName(u"Old"));
    EXPECT_TRUE(layer->setAttribute("a", u"1"));
    EXPECT_EQ(processor()->getUndoCount(), steps);
    EXPECT_TRUE(layer->setAttribute("b", u"2"));
    EXPECT_TRUE(layer->removeAttribute("a"));
    EXPECT_TRUE(layer->removeAttributes());
    EXPECT_EQ(layer->getAttributeCount(), 0);
    EXPECT_TRUE(processor()->undo(kUndoAll));
    EXPECT_EQ(layer->getAttributeCount(), 1);
    EXPECT_TRUE(processor()->undo(kUndoAll));
    EXPECT_EQ(std::u16string(layer->getAttribute("a")), u"1");
    EXPECT_TRUE(processor()->undo(kUndoAll));
    EXPECT_EQ(layer->getAttribute("b"), nullptr); // the attribute did not exist before
    EXPECT_TRUE(processor()->undo(kUndoAll));
    EXPECT_TRUE(processor()->undo(kUndoAll));
    EXPECT_FALSE(processor()->undo(kUndoAll));
    EXPECT_EQ(layer->getName(), u"");
    EXPECT_EQ(layer->getAttributeCount(), 0);
    EXPECT_TRUE(processor()->redo(kUndoAll));
    EXPECT_EQ(layer->getName(), u"Old");
}

TEST_F(ActionProcessorTest, InsertAndRemoveChildrenAreUndoable) {
    ObjectDoc* zone = new TestZone;
    EXPECT_EQ(layer->insertZone(0, zone), 0);
    EXPECT_EQ(zone->getParent(), static_cast<IObjectDoc*>(layer));
    EXPECT_TRUE(layer->removeZone(0));
    EXPECT_EQ(zone->getParent(), nullptr);
    EXPECT_FALSE(layer->removeZone(0)); // nothing there: no step
    EXPECT_EQ(processor()->getUndoCount(), 2);
    EXPECT_TRUE(processor()->undo(kUndoAll));
    EXPECT_EQ(layer->getZone(0), zone);
    EXPECT_TRUE(processor()->undo(kUndoAll));
    EXPECT_EQ(layer->getZoneCount(), 0);
    EXPECT_TRUE(processor()->redo(kUndoAll));
    EXPECT_EQ(layer->getZone(0), zone);
    zone->release();
}

TEST(DocExecutors, MoveIsUndoneByTheMirrorMove) {
    struct Case {
        int32 from, to;
        std::string after;
    } cases[] = {{2, 5, "Z0 Z1 Z3 Z4 Z2 Z5"}, {5, 2, "Z0 Z1 Z5 Z2 Z3 Z4"}, {0, 6, "Z1 Z2 Z3 Z4 Z5 Z0"}};
    for (const Case& c : cases) {
        auto* layer = new TestLayer;
        for (int32 i = 0; i < 6; ++i) {
            auto* zone = new TestZone;
            zone->_setName(u"Z" + std::u16string(1, static_cast<char16_t>(u'0' + i)));
            layer->_insertZone(-1, zone);
            zone->release();
        }
        auto names = [layer] {
            std::string out;
            for (int32 i = 0; i < layer->getZoneCount(); ++i)
                out += (i ? " " : "") + layer->getZone(i)->getName8();
            return out;
        };
        const std::string before = names();
        auto* move = new moveExecuter<TestLayer, &TestLayer::_moveZone>(layer, c.from, c.to, u"Move");
        ASSERT_TRUE(move->executeAction(IActionTarget::kDo));
        EXPECT_EQ(names(), c.after);
        ASSERT_TRUE(move->executeAction(IActionTarget::kUndo));
        EXPECT_EQ(names(), before);
        EXPECT_EQ(move->getTargetState(), IActionTarget::kUndone);
        move->release();
        layer->release();
    }
}
