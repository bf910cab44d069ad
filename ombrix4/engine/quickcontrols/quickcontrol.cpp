#include "ombrix4/engine/quickcontrols/quickcontrol.h"

#include "ombrix4/engine/components/midimonitor.h"
#include "ombrix4/engine/core/moduleprocessor.h"
#include "ombrix4/engine/moduleparams/moduleparametertable.h"
#include "ombrix4/engine/parameters/parametertypelist.h"
#include "ombrix4/engine/processors/slotprocessor.h"

#include <algorithm>
#include <cmath>

namespace Ombrix {
namespace {

double limit(double x) {
    return std::clamp(x, 0.0, 1.0);
}

// Steps 3 to 6 of bending: the value of a base value x under the assignment (x for a bypassed assignment or
// quick control).
double evaluate(const QuickControlAssignmentProc& assignment, double x) {
    const QuickControl* control = assignment.getQuickControl();
    if (!control || assignment.bypass || control->isBypassAll() || control->isBypassed()) return x;
    return mapQuickControlValue(assignment, control->getValue(), x);
}

struct QuickControlTypes {
    ParameterTypeFloat value{0.0, 100.0, u"%", u"%.1f"};
    ParameterTypeString name;
    ParameterTypeOffOn offOn;
};

const QuickControlTypes& quickControlTypes() {
    static const QuickControlTypes types;
    return types;
}

} // namespace

//------------------------------------------------------------------------------------------------------
QuickControlAssignmentList::~QuickControlAssignmentList() {
    for (QuickControlAssignmentProc* a : entries)
        if (a) a->release();
}

void QuickControlAssignmentList::add(QuickControlAssignmentProc* assignment) {
    if (!assignment) return;
    assignment->addRef();
    entries.push_back(assignment);
}

//------------------------------------------------------------------------------------------------------
QuickControl::~QuickControl() = default;

void QuickControl::disposeRetired() {
    assignments.disposeRetired();
}

void QuickControl::postAssignments(QuickControlAssignmentList* list) {
    if (list)
        for (int32 i = 0; i < list->count(); ++i)
            list->at(i)->setQuickControl(this);
    assignments.post(list);
    changed();
}

QuickControlAssignmentProc* QuickControl::latestAssignment(int32 index) const {
    const QuickControlAssignmentList* list = assignments.latest();
    return list ? list->at(index) : nullptr;
}

void QuickControl::setAssignmentBypass(int32 index, bool on) {
    if (QuickControlAssignmentProc* a = latestAssignment(index)) {
        a->bypass = on;
        changed();
    }
}
void QuickControl::setAssignmentMode(int32 index, int32 mode) {
    if (QuickControlAssignmentProc* a = latestAssignment(index)) {
        a->mode = mode;
        changed();
    }
}
void QuickControl::setAssignmentMinimum(int32 index, double x) {
    if (QuickControlAssignmentProc* a = latestAssignment(index)) {
        a->minimum = x;
        changed();
    }
}
void QuickControl::setAssignmentMaximum(int32 index, double x) {
    if (QuickControlAssignmentProc* a = latestAssignment(index)) {
        a->maximum = x;
        changed();
    }
}
void QuickControl::setAssignmentCurvature(int32 index, double x) {
    if (QuickControlAssignmentProc* a = latestAssignment(index)) {
        a->curvature = x;
        changed();
    }
}

void QuickControl::setValue(double x) {
    value.store(x, std::memory_order_relaxed);
    changed();
}
void QuickControl::setBypassAll(bool on) {
    bypassAll.store(on, std::memory_order_relaxed);
    changed();
}
void QuickControl::setBypass(bool on) {
    bypass.store(on, std::memory_order_relaxed);
    changed();
}

//------------------------------------------------------------------------------------------------------
const int32 ModWheelQuickControl::zeroCounter = 0;
const float ModWheelQuickControl::zeroValue = 0.0f;

int32 ModWheelQuickControl::connectModWheel(const ConnectionRecord& connection) {
    counter = &zeroCounter;
    wheel = &zeroValue;
    if (EngineProcessData* data = connection.data)
        if (const MIDIMonitor* state = data->controllerState) {
            const int32 channel = blockMidiChannel(*data);
            const float* cell = state->controllerValueCell(channel, 1);
            const int32* stamp = state->changeStampCell(channel);
            if (cell && stamp) {
                wheel = cell;
                counter = stamp;
            }
        }
    return 0;
}

//------------------------------------------------------------------------------------------------------
QuickControlComponent::QuickControlComponent() {
    for (int32 i = 0; i < kCount; ++i)
        controls[i] = i == kModWheel ? new ModWheelQuickControl : new QuickControl;
}

QuickControlComponent::~QuickControlComponent() {
    for (QuickControl*& control : controls) {
        control->postAssignments(nullptr);
        // Nothing runs the component any more: let the empty list take over so that the assignments (which
        // hold the quick control) go now.
        control->takePosted();
        control->disposeRetired();
        control->release();
        control = nullptr;
    }
}

void QuickControlComponent::setParameter(int32 id, double x) {
    if (id >= kValue1 && id < kValue1 + kCount)
        controls[id - kValue1]->setValue(x);
    else if (id == kBypassAll)
        for (QuickControl* control : controls)
            control->setBypassAll(x >= 0.5);
    else if (id >= kBypass1 && id < kBypass1 + kCount)
        controls[id - kBypass1]->setBypass(x >= 0.5);
}

void QuickControlComponent::postAssignments(int32 index, QuickControlAssignmentList* list) {
    if (QuickControl* control = getQuickControl(index))
        control->postAssignments(list);
    else
        delete list; // the list was handed over: nothing else frees it
}
void QuickControlComponent::setAssignmentBypass(int32 index, int32 assignment, bool on) {
    if (QuickControl* control = getQuickControl(index)) control->setAssignmentBypass(assignment, on);
}
void QuickControlComponent::setAssignmentMode(int32 index, int32 assignment, int32 mode) {
    if (QuickControl* control = getQuickControl(index)) control->setAssignmentMode(assignment, mode);
}
void QuickControlComponent::setAssignmentMinimum(int32 index, int32 assignment, double x) {
    if (QuickControl* control = getQuickControl(index)) control->setAssignmentMinimum(assignment, x);
}
void QuickControlComponent::setAssignmentMaximum(int32 index, int32 assignment, double x) {
    if (QuickControl* control = getQuickControl(index)) control->setAssignmentMaximum(assignment, x);
}
void QuickControlComponent::setAssignmentCurvature(int32 index, int32 assignment, double x) {
    if (QuickControl* control = getQuickControl(index)) control->setAssignmentCurvature(assignment, x);
}
void QuickControlComponent::takePostedAll() {
    for (QuickControl* control : controls)
        control->takePosted();
}
void QuickControlComponent::disposeRetiredAll() {
    for (QuickControl* control : controls)
        control->disposeRetired();
}
int32 QuickControlComponent::connectQuickControls(const ConnectionRecord& connection) {
    static_cast<ModWheelQuickControl*>(controls[kModWheel])->connectModWheel(connection);
    return 0;
}

const ParameterType* getQuickControlParameterType(uint32 id) {
    const QuickControlTypes& t = quickControlTypes();
    if (id >= 1 && id <= 11) return &t.value;
    if (id >= 100 && id <= 110) return &t.name;
    if (id == 200 || (id >= 300 && id <= 310)) return &t.offOn;
    return nullptr;
}

const ModuleParameterTable* QuickControlComponent::getParameterTable() {
    static const char8* const valueNames[kCount] = {"QC1", "QC2", "QC3", "QC4",  "QC5", "QC6",
                                                    "QC7", "QC8", "QC9", "QC10", "QC11"};
    static const char16* const valueTitles[kCount] = {u"QC1", u"QC2", u"QC3", u"QC4",  u"QC5", u"QC6",
                                                      u"QC7", u"QC8", u"QC9", u"QC10", u"QC11"};
    static const char8* const nameNames[kCount] = {"Name1", "Name2", "Name3", "Name4",  "Name5", "Name6",
                                                   "Name7", "Name8", "Name9", "Name10", "Name11"};
    static const char16* const nameTitles[kCount] = {u"Name1", u"Name2", u"Name3", u"Name4",  u"Name5", u"Name6",
                                                     u"Name7", u"Name8", u"Name9", u"Name10", u"Name11"};
    static const char8* const bypassNames[kCount] = {"Bypass1", "Bypass2", "Bypass3", "Bypass4",  "Bypass5", "Bypass6",
                                                     "Bypass7", "Bypass8", "Bypass9", "Bypass10", "Bypass11"};
    static const char16* const bypassTitles[kCount] = {u"Bypass1", u"Bypass2",  u"Bypass3", u"Bypass4",
                                                       u"Bypass5", u"Bypass6",  u"Bypass7", u"Bypass8",
                                                       u"Bypass9", u"Bypass10", u"Bypass11"};
    static ModuleParameterDefinition definitions[34];
    static ModuleParameterTable table;
    static const bool built = [] {
        int32 n = 0;
        for (int32 i = 0; i < kCount; ++i)
            initParameterDefinitionWithShortTitle(definitions[n++], kValue1 + i, valueTitles[i], valueTitles[i],
                                                  valueNames[i], getQuickControlParameterType(kValue1 + i), 0.5, 0.5, 0,
                                                  ModuleParameterDefinition::kUseStep);
        for (int32 i = 0; i < kCount; ++i)
            initParameterDefinitionWithShortTitle(definitions[n++], kName1 + i, nameTitles[i], nameTitles[i],
                                                  nameNames[i], getQuickControlParameterType(kName1 + i), 0, 0, 0,
                                                  ModuleParameterDefinition::kDataValued);
        initParameterDefinition(definitions[n++], kBypassAll, u"Bypass", "Bypass",
                                getQuickControlParameterType(kBypassAll), 0, 0, 0, 0x2000000);
        for (int32 i = 0; i < kCount; ++i)
            initParameterDefinition(definitions[n++], kBypass1 + i, bypassTitles[i], bypassNames[i],
                                    getQuickControlParameterType(kBypass1 + i), 0, 0, 0, 0x2000000);
        table.addDefinitions(definitions, n);
        table.finish();
        return true;
    }();
    (void)built;
    return &table;
}

//------------------------------------------------------------------------------------------------------
void QuickControlAssignments::takePosted() {
    entries.takePosted();
    second.takePosted();
}

void QuickControlAssignments::disposeRetired() {
    entries.disposeRetired();
    second.disposeRetired();
}

QuickControlSink* QuickControlAssignments::findEntry(uint32 id) const {
    const int32 n = entries.getProcessingCount();
    for (int32 i = 0; i < n; ++i) {
        QuickControlSink* entry = entries.getProcessing(i);
        if (entry && entry->getParamId() == id) return entry;
    }
    return nullptr;
}

double QuickControlAssignments::bendValue(uint32 id, double x) {
    QuickControlSink* entry = findEntry(id);
    if (!entry) return x;
    entry->baseValue = x;
    QuickControlAssignmentProc* proc = entry->getProc();
    const QuickControl* control = proc ? proc->getQuickControl() : nullptr;
    if (!control) return x;
    entry->seenCount = control->getChangeCount();
    return evaluate(*proc, x);
}

void QuickControlAssignments::applyChangedQuickControls(ModuleProcessor& processor) {
    const int32 n = entries.getProcessingCount();
    for (int32 i = 0; i < n; ++i) {
        QuickControlSink* entry = entries.getProcessing(i);
        QuickControlAssignmentProc* proc = entry ? entry->getProc() : nullptr;
        const QuickControl* control = proc ? proc->getQuickControl() : nullptr;
        if (!control) continue;
        const int32 count = control->getChangeCount();
        if (count == entry->seenCount) continue;
        entry->seenCount = count;
        processor.setParameter(proc->paramId, evaluate(*proc, entry->baseValue));
    }
}

void QuickControlAssignments::restoreBaseValues(ModuleProcessor& processor) {
    const int32 n = second.getCount();
    for (int32 i = 0; i < n; ++i)
        if (QuickControlSink* entry = second.getLatest(i))
            processor.setParameter(entry->getParamId(), entry->baseValue);
}

//------------------------------------------------------------------------------------------------------
double applyCurvature(double q, double c) {
    if (c < 0.0) return q * (1.0 + c - c * q * q * q);
    if (c > 0.0) {
        const double d = 1.0 - q;
        return q * (1.0 - c) + c * (1.0 - d * d * d * d);
    }
    return q;
}

double mapQuickControlValue(const QuickControlAssignmentProc& a, double q, double x) {
    q = applyCurvature(q, a.curvature);
    const double mn = a.minimum, mx = a.maximum;
    double y = x;
    switch (a.mode) {
    case QuickControlAssignmentProc::kAbsolute:
        y = (1.0 - q) * mn + q * mx;
        break;
    case QuickControlAssignmentProc::kRelative:
        y = x + (2.0 * mn - 1.0) * (1.0 - q) + (2.0 * mx - 1.0) * q;
        break;
    case QuickControlAssignmentProc::kSwitch:
        y = q >= 0.5 ? mx : mn;
        break;
    case QuickControlAssignmentProc::kSwitchRelative:
        y = x - 1.0 + 2.0 * (q >= 0.5 ? mx : mn);
        break;
    default:
        return x;
    }
    return limit(y);
}

double invertCurvature(double h, double c) {
    if (c == 0.0) return h;
    const bool negative = c < 0.0;
    const double goal = negative ? h : 1.0 - h;
    const double k = negative ? c : -c; // both searches solve (1 + k - k t^3) t = goal
    double lo = 0.0, hi = 1.0, t = goal;
    for (int32 round = 0; round < 100; ++round) {
        const double g = (1.0 + k - k * t * t * t) * t;
        if (std::fabs(g - goal) < 1e-5) break;
        if (g > goal)
            hi = t;
        else
            lo = t;
        t = (lo + hi) * 0.5;
    }
    return negative ? t : 1.0 - t;
}

double quickControlValueFor(const QuickControlAssignmentProc& a, double x, double y) {
    const double mn = a.minimum, mx = a.maximum;
    if (std::fabs(mx - mn) < 1e-5) return 0.5;
    double f = 0.0;
    switch (a.mode) {
    case QuickControlAssignmentProc::kAbsolute:
        f = (y - mn) / (mx - mn);
        break;
    case QuickControlAssignmentProc::kRelative:
        f = (1.0 - x + y - 2.0 * mn) * 0.5 / (mx - mn);
        break;
    case QuickControlAssignmentProc::kSwitch:
        f = std::fabs(y - mx) < std::fabs(y - mn) ? 1.0 : 0.0;
        break;
    case QuickControlAssignmentProc::kSwitchRelative:
        f = std::fabs(y - (x - 1.0 + 2.0 * mx)) < std::fabs(y - (x - 1.0 + 2.0 * mn)) ? 1.0 : 0.0;
        break;
    default:
        return x;
    }
    if (a.curvature != 0.0) f = invertCurvature(limit(f), a.curvature);
    return limit(f);
}

double simpleQuickControlValueFor(const QuickControlAssignmentProc* a, double x) {
    const QuickControl* control = a ? a->getQuickControl() : nullptr;
    if (!a || !control || a->bypass || control->isBypassAll() || control->isBypassed()) return x;
    if (a->minimum == a->maximum) return 0.0;
    return limit((x - a->minimum) / (a->maximum - a->minimum));
}

Korvane::FString quickControlName(int32 index) {
    if (index == 8) return Korvane::FString("Sphere H");
    if (index == 9) return Korvane::FString("Sphere V");
    if (index == 10) return Korvane::FString("Mod Wheel");
    Korvane::FString name;
    name.printf8("QC %d", index + 1);
    return name;
}

} // namespace Ombrix
