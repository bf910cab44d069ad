#include "base/appframework/actions/gaction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Korvane;

namespace {

int64 fakeTime = 0;
int64 fakeClock() {
    return fakeTime;
}

// Adds its step to a shared value; records the calls in a log.
class StepTarget : public GActionTarget {
public:
    StepTarget(int& shared, int stepBy, std::string& logText, char tag, bool mergeable = false)
        : value(shared), step(stepBy), log(logText), name(tag), canMerge(mergeable) {}
    bool executeAction(int32 kind) override {
        if (failOn == kind) return false;
        log += name;
        log += kind == kUndo ? '-' : '+';
        value += kind == kUndo ? -step : step;
        state = kind == kUndo ? kUndone : kDone;
        return true;
    }
    int32 getTargetState() override { return state; }
    bool getActionTitle(String&) override { return false; }
    bool mergeTarget(IActionTarget* other) override {
        auto* later = dynamic_cast<StepTarget*>(other);
        if (!canMerge || !later) return false;
        step += later->step;
        return true;
    }
    void unmergeTarget(IActionTarget*) override {}
    void acceptVisitor(IActionTargetVisitor* visitor) override {
        visitor->visitTarget(static_cast<IActionTarget*>(this));
    }

    int& value;
    int step;
    std::string& log;
    char name;
    bool canMerge;
    int32 failOn = -1;
    int32 state = kBuilt;
};

GAction* doneAction(int& value, int step, std::string& log, char tag, bool mergeable = false) {
    auto* action = new GAction("Edit", "Command");
    auto* target = new StepTarget(value, step, log, tag, mergeable);
    target->executeAction(IActionTarget::kDo);
    action->addTarget(target, false);
    return action;
}

struct LimitGuard {
    ~LimitGuard() { GActionProcessor::setGlobalStepLimit(-1); }
};

} // namespace

TEST(GAction, UndoRunsTargetsBackwardAndRollsBackOnFailure) {
    int value = 0;
    std::string log;
    GAction action("Edit", "Command");
    auto* a = new StepTarget(value, 1, log, 'a');
    auto* b = new StepTarget(value, 10, log, 'b');
    auto* c = new StepTarget(value, 100, log, 'c');
    for (auto* t : {a, b, c}) {
        t->executeAction(IActionTarget::kDo);
        action.addTarget(t, false);
    }
    EXPECT_EQ(action.getState(), GAction::kDone);
    log.clear();
    ASSERT_TRUE(action.undo());
    EXPECT_EQ(log, "c-b-a-");
    EXPECT_EQ(value, 0);
    EXPECT_EQ(action.getState(), GAction::kUndone);
    ASSERT_TRUE(action.redo());
    EXPECT_EQ(value, 111);
    log.clear();
    a->failOn = IActionTarget::kUndo;
    EXPECT_FALSE(action.undo());
    EXPECT_EQ(log, "c-b-b+c+");
    EXPECT_EQ(value, 111);
    EXPECT_EQ(action.getState(), GAction::kDone);
}

TEST(GActionProcessor, TakesOnlyDoneActionsAndUndoesRedoes) {
    int value = 0;
    std::string log;
    GActionProcessor history;
    GAction fresh("Edit", "Command");
    EXPECT_FALSE(history.add(&fresh));
    GAction* first = doneAction(value, 1, log, 'a');
    ASSERT_TRUE(history.add(first));
    first->release();
    GAction* second = doneAction(value, 10, log, 'b');
    history.add(second);
    second->release();
    EXPECT_EQ(history.getActionCount(), 2);
    EXPECT_TRUE(history.undo());
    EXPECT_EQ(value, 1);
    EXPECT_TRUE(history.undo());
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(history.undo());
    EXPECT_TRUE(history.redo());
    EXPECT_EQ(value, 1);
    // A new action drops the undone one.
    GAction* third = doneAction(value, 100, log, 'c');
    history.add(third);
    third->release();
    EXPECT_EQ(history.getActionCount(), 2);
    EXPECT_FALSE(history.redo());
}

TEST(GActionProcessor, MergesWithinTheIntervalOnly) {
    int value = 0;
    std::string log;
    GActionProcessor history;
    history.setClock(fakeClock);
    struct Case {
        int64 gap;
        bool merged;
    } cases[] = {{0, true}, {799, true}, {800, false}, {5000, false}};
    for (const Case& c : cases) {
        GActionProcessor h;
        h.setClock(fakeClock);
        fakeTime = 1000;
        GAction* a = doneAction(value, 1, log, 'a', true);
        h.add(a);
        a->release();
        fakeTime += c.gap;
        GAction* b = doneAction(value, 2, log, 'b', true);
        h.add(b);
        b->release();
        EXPECT_EQ(h.getActionCount(), c.merged ? 1 : 2) << c.gap;
    }
}

TEST(GActionProcessor, StepLimitDropsOldest) {
    LimitGuard guard;
    int value = 0;
    std::string log;
    GActionProcessor::setGlobalStepLimit(3);
    GActionProcessor history;
    for (int i = 0; i < 5; ++i) {
        GAction* a = doneAction(value, 1 << i, log, 'a');
        history.add(a);
        a->release();
    }
    EXPECT_EQ(history.getActionCount(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(history.undo());
    EXPECT_FALSE(history.undo());
    EXPECT_EQ(value, 1 + 2);
}
