#include "ombrix4/documents/assignments/quickcontrolassignmentproc.h"

#include "ombrix4/engine/quickcontrols/quickcontrol.h"

#include <cmath>

namespace Ombrix {

QuickControlAssignmentProc::QuickControlAssignmentProc(int32 m, double mn, double mx, double c, bool b, uint32 id)
    : mode(m), minimum(mn), maximum(mx), curvature(c), paramId(id), bypass(b) {}

QuickControlAssignmentProc::~QuickControlAssignmentProc() {
    setQuickControl(nullptr);
}

void QuickControlAssignmentProc::setQuickControl(QuickControl* control) {
    if (control == quickControl) return;
    if (control) control->addRef();
    if (quickControl) quickControl->release();
    quickControl = control;
}

QuickControlSink::~QuickControlSink() {
    if (proc) proc->release();
}

void QuickControlSink::markUnseen() {
    QuickControl* control = proc ? proc->getQuickControl() : nullptr;
    seenCount = (control ? control->getChangeCount() : 0) - 1;
}

void QuickControlSink::setProc(QuickControlAssignmentProc* p) {
    if (p == proc) return;
    if (p) p->addRef();
    if (proc) proc->release();
    proc = p;
    markUnseen();
}

void QuickControlSink::setBaseValue(double x) {
    if (x == baseValue && !std::isnan(x)) return;
    baseValue = x;
    markUnseen();
}

} // namespace Ombrix
