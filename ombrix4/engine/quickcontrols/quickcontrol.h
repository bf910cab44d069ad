// Quick controls: the macro controls of a program or layer. Each holds a normalized value and a list of
// assignments (parameters of the processors below it, each bent between a minimum and a maximum with a mode
// and a curvature). The documents post new lists; the audio thread takes them once per block and bends the
// assigned parameters without a lock. A change count tells the audio thread that a quick control or one of
// its assignments changed.
//
// A layer holds eleven of them in its quick-control component: eight numbered ones, the two sphere axes and
// the modulation wheel, which follows the controller state of the block's MIDI channel.
#pragma once

#include "base/core/lockfree/exchangeslot.h"
#include "base/core/object/fobject.h"
#include "base/core/text/fstring.h"
#include "ombrix4/documents/assignments/quickcontrolassignmentproc.h"
#include "ombrix4/engine/components/componentbase.h"
#include "ombrix4/engine/core/publishedarray.h"

#include <atomic>
#include <vector>

namespace Ombrix {

struct ConnectionRecord;
class ModuleProcessor;
class ParameterType;
class ModuleParameterTable;

// The assignments of one quick control, in order; holds one reference to each.
class QuickControlAssignmentList {
public:
    QuickControlAssignmentList() = default;
    ~QuickControlAssignmentList();
    QuickControlAssignmentList(const QuickControlAssignmentList&) = delete;
    QuickControlAssignmentList& operator=(const QuickControlAssignmentList&) = delete;

    // Appends with a new reference.
    void add(QuickControlAssignmentProc* assignment);
    int32 count() const { return static_cast<int32>(entries.size()); }
    QuickControlAssignmentProc* at(int32 index) const {
        return index >= 0 && index < count() ? entries[static_cast<size_t>(index)] : nullptr;
    }

private:
    std::vector<QuickControlAssignmentProc*> entries;
};

class QuickControl : public Korvane::FObject {
public:
    KR_DECLARE_CLASS(QuickControl, FObject)

    QuickControl() = default;
    ~QuickControl() override;

    virtual int32 getChangeCount() const { return changeCount.load(std::memory_order_acquire); }
    virtual double getValue() const { return value.load(std::memory_order_relaxed); }
    // Other thread: frees the list the audio thread retired.
    virtual void disposeRetired();

    // Writer side. Every assignment of the list gets this quick control; null posts emptiness.
    void postAssignments(QuickControlAssignmentList* list);
    void setAssignmentBypass(int32 index, bool on);
    void setAssignmentMode(int32 index, int32 mode);
    void setAssignmentMinimum(int32 index, double x);
    void setAssignmentMaximum(int32 index, double x);
    void setAssignmentCurvature(int32 index, double x);
    void setValue(double x);
    void setBypassAll(bool on);
    void setBypass(bool on);
    bool isBypassAll() const { return bypassAll.load(std::memory_order_relaxed); }
    bool isBypassed() const { return bypass.load(std::memory_order_relaxed); }

    // Audio thread.
    void takePosted() { assignments.take(); }
    const QuickControlAssignmentList* getAssignments() const { return assignments.get(); }
    const QuickControlAssignmentList* getLatestAssignments() const { return assignments.latest(); }

protected:
    void changed() { changeCount.fetch_add(1, std::memory_order_acq_rel); }

private:
    QuickControlAssignmentProc* latestAssignment(int32 index) const;

    Korvane::ExchangeSlot<QuickControlAssignmentList, Korvane::DeleteDisposer> assignments;
    std::atomic<double> value{0.0};
    std::atomic<int32> changeCount{0};
    std::atomic<bool> bypassAll{false};
    std::atomic<bool> bypass{false};
};

// Follows the modulation wheel (controller 1) of the block's MIDI channel.
class ModWheelQuickControl : public QuickControl {
public:
    KR_DECLARE_CLASS(ModWheelQuickControl, QuickControl)

    int32 getChangeCount() const override { return *counter; }
    double getValue() const override { return static_cast<double>(*wheel); }
    // Points at the controller state of the connection's process data, or back at the zero cells.
    int32 connectModWheel(const ConnectionRecord& connection);

private:
    static const int32 zeroCounter;
    static const float zeroValue;
    const int32* counter = &zeroCounter;
    const float* wheel = &zeroValue;
};

// The eleven quick controls of a layer as parameters.
class QuickControlComponent : public Component<QuickControlComponent> {
public:
    static constexpr int32 kCount = 11;
    static constexpr int32 kModWheel = 10;
    enum ParamId : int32 { kValue1 = 1, kName1 = 100, kBypassAll = 200, kBypass1 = 300 };

    QuickControlComponent();
    ~QuickControlComponent() override;

    void setParameter(int32 id, double x) override;

    QuickControl* getQuickControl(int32 index) const {
        return index >= 0 && index < kCount ? controls[index] : nullptr;
    }
    void postAssignments(int32 index, QuickControlAssignmentList* list);
    void setAssignmentBypass(int32 index, int32 assignment, bool on);
    void setAssignmentMode(int32 index, int32 assignment, int32 mode);
    void setAssignmentMinimum(int32 index, int32 assignment, double x);
    void setAssignmentMaximum(int32 index, int32 assignment, double x);
    void setAssignmentCurvature(int32 index, int32 assignment, double x);
    void takePostedAll();
    void disposeRetiredAll();
    int32 connectQuickControls(const ConnectionRecord& connection);

    // The component's 34 parameters.
    static const ModuleParameterTable* getParameterTable();

private:
    QuickControl* controls[kCount] = {};
};

// The parameters of one module processor that quick controls bend: the entries (sinks) and a second array the
// documents post with them.
class QuickControlAssignments {
public:
    QuickControlAssignments() = default;
    QuickControlAssignments(const QuickControlAssignments&) = delete;
    QuickControlAssignments& operator=(const QuickControlAssignments&) = delete;

    // Writer side.
    PublishedArray<QuickControlSink>& entryArray() { return entries; }
    PublishedArray<QuickControlSink>& secondArray() { return second; }

    // Audio thread.
    void takePosted();
    double bendValue(uint32 id, double x);
    void applyChangedQuickControls(ModuleProcessor& processor);
    QuickControlSink* findEntry(uint32 id) const;
    // Other thread.
    void disposeRetired();
    void restoreBaseValues(ModuleProcessor& processor);

private:
    PublishedArray<QuickControlSink> entries;
    PublishedArray<QuickControlSink> second;
};

// The value an assignment gives for a quick-control value q and a base value x (x itself for a bypassed
// assignment or quick control, and for an unknown mode); limited to 0..1.
double mapQuickControlValue(const QuickControlAssignmentProc& assignment, double q, double x);
// The quick-control value at which the assignment turns base into target.
double quickControlValueFor(const QuickControlAssignmentProc& assignment, double base, double target);
double simpleQuickControlValueFor(const QuickControlAssignmentProc* assignment, double x);
double invertCurvature(double h, double curvature);
// The curvature applied to a quick-control value.
double applyCurvature(double q, double curvature);

Korvane::FString quickControlName(int32 index);
inline bool isNumberedQuickControl(int32 index) {
    return index < 8;
}
const ParameterType* getQuickControlParameterType(uint32 id);

} // namespace Ombrix
