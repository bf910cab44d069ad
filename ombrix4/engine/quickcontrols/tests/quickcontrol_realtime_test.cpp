// Bending parameters by quick controls runs on the audio thread: no heap, no lock. This test unit installs
// the counting hooks for the whole test program.
#include "base/os/counting/tests/countinghooks.h"

#include "ombrix4/engine/core/moduleprocessor.h"
#include "ombrix4/engine/quickcontrols/quickcontrol.h"

#include <gtest/gtest.h>

namespace Ombrix {
namespace {

class Sink : public ModuleProcessor {
public:
    int32 process(EngineProcessData&) override { return 0; }
    void setParameter(uint32, double value) override {
        ++calls;
        last = value;
    }
    int32 calls = 0;
    double last = -1;
};

TEST(QuickControlRealTime, ApplyingChangedQuickControlsAllocatesNothing) {
    QuickControlComponent component;
    auto* list = new QuickControlAssignmentList;
    auto* set = new QuickControlAssignments;
    auto* processor = new Sink;
    for (uint32 id = 1; id <= 8; ++id) {
        auto* proc = new QuickControlAssignmentProc(static_cast<int32>(id % 4), 0.1, 0.9, 0.3, false, id);
        list->add(proc);
        auto* sink = new QuickControlSink;
        sink->setProc(proc);
        sink->setBaseValue(0.5);
        set->entryArray().insertAt(set->entryArray().getCount(), sink);
        sink->release();
        proc->release();
    }
    component.postAssignments(2, list);
    processor->setQuickControlAssignments(set);
    EngineProcessData data;
    data.numSamples = 32;
    processor->takePosted();
    component.takePostedAll();
    processor->applyParameterChanges(data);

    Korvane::Counting::Scope counting;
    for (int32 block = 0; block < 50; ++block) {
        component.getQuickControl(2)->setValue(block / 50.0);
        component.takePostedAll();
        processor->takePosted();
        processor->applyParameterChanges(data);
        set->bendValue(3, 0.25);
    }
    EXPECT_EQ(counting.stop(), Korvane::Counting::Counts{});
    EXPECT_EQ(processor->calls, 8 + 50 * 8);
    processor->release();
}

} // namespace
} // namespace Ombrix
