#include "ombrix4/engine/components/midimonitor.h"
#include "ombrix4/engine/core/moduleprocessor.h"
#include "ombrix4/engine/moduleparams/moduleparametertable.h"
#include "ombrix4/engine/quickcontrols/quickcontrol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Ombrix {
namespace {

using Proc = QuickControlAssignmentProc;

// A proc owned by the test (one reference), released at the end.
struct TestProc {
    TestProc(int32 mode, double mn, double mx, double c = 0.0, uint32 id = 7)
        : proc(new Proc(mode, mn, mx, c, false, id)) {}
    ~TestProc() { proc->release(); }
    Proc* operator->() const { return proc; }
    Proc* proc;
};

TEST(QuickControlMapping, ForwardTable) {
    struct Case {
        int32 mode;
        double mn, mx, c, q, x, expected;
    };
    const Case cases[] = {
        {Proc::kAbsolute, 0.2, 0.8, 0.0, 0.5, 0.9, 0.5},
        {Proc::kAbsolute, 0.2, 0.8, 0.0, 0.0, 0.9, 0.2},
        {Proc::kAbsolute, 0.2, 0.8, 0.0, 1.0, 0.1, 0.8},
        {Proc::kAbsolute, 0.0, 1.0, 0.5, 0.5, 0.0, 0.71875},                        // curvature above 0
        {Proc::kAbsolute, 0.0, 1.0, -0.5, 0.5, 0.0, 0.5 * (1 - 0.5 + 0.5 * 0.125)}, // curvature below 0
        {Proc::kRelative, 0.5, 0.5, 0.0, 0.8, 0.3, 0.3},                            // leaves the base value
        {Proc::kRelative, 0.0, 1.0, 0.0, 1.0, 0.3, 1.0},                            // pushed up and limited
        {Proc::kRelative, 0.0, 1.0, 0.0, 0.0, 0.3, 0.0},
        {Proc::kSwitch, 0.1, 0.9, 0.0, 0.5, 0.3, 0.9}, // exactly 0.5 takes the maximum
        {Proc::kSwitch, 0.1, 0.9, 0.0, 0.49, 0.3, 0.1},
        {Proc::kSwitchRelative, 0.5, 1.0, 0.0, 0.7, 0.3, 1.0},
        {Proc::kSwitchRelative, 0.5, 1.0, 0.0, 0.2, 0.3, 0.3},
        {9, 0.0, 1.0, 0.0, 0.7, 0.3, 0.3}, // unknown mode: the base value
    };
    for (const Case& c : cases) {
        TestProc p(c.mode, c.mn, c.mx, c.c);
        EXPECT_NEAR(mapQuickControlValue(*p.proc, c.q, c.x), c.expected, 1e-12) << c.mode << " " << c.q;
    }
}

TEST(QuickControlMapping, InverseTable) {
    struct Case {
        int32 mode;
        double mn, mx, c, x, y, expected;
    };
    const Case cases[] = {
        {Proc::kAbsolute, 0.4, 0.4, 0.0, 0.3, 0.9, 0.5}, // minimum equal to maximum
        {Proc::kAbsolute, 0.2, 0.8, 0.0, 0.3, 0.1, 0.0}, // below the minimum
        {Proc::kAbsolute, 0.2, 0.8, 0.0, 0.3, 0.5, 0.5},
        {Proc::kRelative, 0.0, 1.0, 0.0, 0.3, 0.3, 0.5},
        {Proc::kSwitch, 0.1, 0.9, 0.0, 0.3, 0.7, 1.0},
        {Proc::kSwitchRelative, 0.5, 1.0, 0.0, 0.3, 0.9, 1.0},
        {7, 0.0, 1.0, 0.0, 0.3, 0.9, 0.3},
    };
    for (const Case& c : cases) {
        TestProc p(c.mode, c.mn, c.mx, c.c);
        EXPECT_NEAR(quickControlValueFor(*p.proc, c.x, c.y), c.expected, 1e-12) << c.mode << " " << c.y;
    }
}

TEST(QuickControlMapping, CurvatureInverseRoundTrips) {
    for (double c : {-1.0, -0.5, 0.0, 0.3, 1.0})
        for (double q : {0.0, 0.1, 0.5, 0.9, 1.0}) {
            const double h = applyCurvature(q, c);
            // The search stops once the curve is within 1e-5 of the goal.
            EXPECT_NEAR(applyCurvature(invertCurvature(h, c), c), h, 1e-5) << c << " " << q;
        }
    // Through the inverse of an absolute assignment with a curve.
    TestProc p(Proc::kAbsolute, 0.0, 1.0, 0.5);
    const double q = quickControlValueFor(*p.proc, 0.0, 0.71875);
    EXPECT_NEAR(q, 0.5, 1e-4);
}

TEST(QuickControlMapping, SimpleInverse) {
    auto* control = new QuickControl;
    TestProc p(Proc::kAbsolute, 0.2, 0.6);
    EXPECT_EQ(simpleQuickControlValueFor(p.proc, 0.4), 0.4); // no quick control: unchanged
    p->setQuickControl(control);
    EXPECT_NEAR(simpleQuickControlValueFor(p.proc, 0.4), 0.5, 1e-12);
    EXPECT_EQ(simpleQuickControlValueFor(p.proc, 0.9), 1.0);
    control->setBypass(true);
    EXPECT_EQ(simpleQuickControlValueFor(p.proc, 0.4), 0.4);
    p->setQuickControl(nullptr);
    control->release();
}

TEST(QuickControl, NamesAndNumbering) {
    EXPECT_STREQ(quickControlName(0).text8(), "QC 1");
    EXPECT_STREQ(quickControlName(7).text8(), "QC 8");
    EXPECT_STREQ(quickControlName(8).text8(), "Sphere H");
    EXPECT_STREQ(quickControlName(9).text8(), "Sphere V");
    EXPECT_STREQ(quickControlName(10).text8(), "Mod Wheel");
    EXPECT_TRUE(isNumberedQuickControl(7));
    EXPECT_FALSE(isNumberedQuickControl(8));
}

TEST(QuickControl, ComponentTableAndParameters) {
    const ModuleParameterTable* table = QuickControlComponent::getParameterTable();
    ASSERT_EQ(table->count(), 34);
    EXPECT_EQ(table->definitionAt(0).id, 1u);
    EXPECT_EQ(table->definitionAt(11).id, 100u);
    EXPECT_EQ(table->definitionAt(22).id, 200u);
    EXPECT_EQ(table->definitionAt(33).id, 310u);
    EXPECT_EQ(table->definitionAt(0).flags, 0x8000000u);
    EXPECT_EQ(getQuickControlParameterType(12), nullptr);

    QuickControlComponent component;
    const int32 before = component.getQuickControl(3)->getChangeCount();
    component.setParameter(4, 0.25);
    EXPECT_EQ(component.getQuickControl(3)->getValue(), 0.25);
    EXPECT_EQ(component.getQuickControl(3)->getChangeCount(), before + 1);
    component.setParameter(200, 1.0);
    for (int32 i = 0; i < QuickControlComponent::kCount; ++i)
        EXPECT_TRUE(component.getQuickControl(i)->isBypassAll());
    component.setParameter(305, 1.0);
    EXPECT_TRUE(component.getQuickControl(5)->isBypassed());
    EXPECT_FALSE(component.getQuickControl(4)->isBypassed());
    EXPECT_EQ(component.getQuickControl(11), nullptr);
}

TEST(QuickControl, ModWheelFollowsTheBlockChannelOrReadsZero) {
    QuickControlComponent component;
    QuickControl* wheel = component.getQuickControl(QuickControlComponent::kModWheel);
    ConnectionRecord none;
    component.connectQuickControls(none);
    EXPECT_EQ(wheel->getValue(), 0.0);
    EXPECT_EQ(wheel->getChangeCount(), 0);

    MIDIMonitor state;
    EngineProcessData data;
    data.controllerState = &state;
    ConnectionRecord record;
    record.data = &data;
    component.connectQuickControls(record);
    const int32 count = wheel->getChangeCount();
    state.setControllerValue(0, 1, 0.75f, 0);
    EXPECT_EQ(wheel->getValue(), 0.75);
    EXPECT_NE(wheel->getChangeCount(), count);
    state.setControllerValue(3, 1, 0.25f, 0); // another channel
    EXPECT_EQ(wheel->getValue(), 0.75);
}

// Records the parameters a quick-control set applies.
class Recorder : public ModuleProcessor {
public:
    int32 process(EngineProcessData&) override { return 0; }
    void setParameter(uint32 id, double value) override { seen.push_back({id, value}); }
    std::vector<std::pair<uint32, double>> seen;
};

TEST(QuickControl, AssignmentsBendAndFollowTheQuickControl) {
    QuickControlComponent component;
    QuickControl* control = component.getQuickControl(0);
    auto* proc = new Proc(Proc::kAbsolute, 0.2, 0.8, 0.0, false, 7);
    auto* list = new QuickControlAssignmentList;
    list->add(proc);
    component.postAssignments(0, list);
    EXPECT_EQ(proc->getQuickControl(), control);
    component.takePostedAll();
    ASSERT_EQ(control->getAssignments(), list);

    auto* processor = new Recorder;
    auto* set = new QuickControlAssignments;
    auto* sink = new QuickControlSink;
    sink->setProc(proc);
    sink->setBaseValue(0.9);
    set->entryArray().insertAt(0, sink);
    set->secondArray().insertAt(0, sink);
    processor->setQuickControlAssignments(set); // owned by the processor from now on
    processor->takePosted();
    ASSERT_EQ(set->findEntry(7), sink);
    EXPECT_EQ(set->findEntry(8), nullptr);

    EngineProcessData data;
    data.numSamples = 64;
    processor->applyParameterChanges(data); // the sink was never evaluated: applied once
    ASSERT_EQ(processor->seen.size(), 1u);
    EXPECT_NEAR(processor->seen[0].second, 0.2, 1e-12);
    processor->applyParameterChanges(data); // nothing changed: nothing applied
    EXPECT_EQ(processor->seen.size(), 1u);

    component.setParameter(1, 1.0); // quick control 1 to its top
    processor->applyParameterChanges(data);
    ASSERT_EQ(processor->seen.size(), 2u);
    EXPECT_NEAR(processor->seen[1].second, 0.8, 1e-12);

    // Bypass all: the next block restores the base value.
    component.setParameter(200, 1.0);
    processor->applyParameterChanges(data);
    ASSERT_EQ(processor->seen.size(), 3u);
    EXPECT_EQ(processor->seen[2].second, 0.9);

    // Bending an incoming value stores it as the base value.
    component.setParameter(200, 0.0);
    EXPECT_NEAR(set->bendValue(7, 0.4), 1.0 * 0.8, 1e-12);
    EXPECT_EQ(sink->baseValue, 0.4);
    EXPECT_EQ(set->bendValue(9, 0.4), 0.4);
    // Assignment setters reach the latest list.
    component.setAssignmentMode(0, 0, Proc::kSwitch);
    component.setAssignmentMinimum(0, 0, 0.1);
    component.setAssignmentMaximum(0, 0, 0.3);
    component.setAssignmentCurvature(0, 0, 0.0);
    component.setAssignmentBypass(0, 5, true); // outside the list: nothing
    processor->applyParameterChanges(data);
    EXPECT_NEAR(processor->seen.back().second, 0.3, 1e-12);
    processor->seen.clear();
    set->restoreBaseValues(*processor);
    ASSERT_EQ(processor->seen.size(), 1u);
    EXPECT_EQ(processor->seen[0].second, 0.4);

    sink->release();
    proc->release();
    processor->release();
}

TEST(QuickControl, ReplacedListsAreFreedOffTheAudioThread) {
    auto* control = new QuickControl;
    for (int32 round = 0; round < 3; ++round) {
        auto* list = new QuickControlAssignmentList;
        auto* proc = new Proc(Proc::kRelative, 0.5, 0.5, 0.0, false, 1);
        list->add(proc);
        proc->release();
        control->postAssignments(list);
        control->takePosted();
        control->disposeRetired();
    }
    const int32 count = control->getChangeCount();
    control->postAssignments(nullptr);
    EXPECT_EQ(control->getChangeCount(), count + 1);
    control->takePosted();
    EXPECT_EQ(control->getAssignments(), nullptr);
    control->disposeRetired();
    control->release(); // the lists held it; with them gone this is the last reference (ASan checks)
}

} // namespace
} // namespace Ombrix
