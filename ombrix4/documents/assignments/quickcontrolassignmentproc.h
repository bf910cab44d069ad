// The engine-side copies of quick-control assignments: a proc carries one assignment's mode, range, curve,
// bypass and parameter identifier and knows the engine quick control whose list holds it; a sink binds one
// parameter of a module processor to the proc that drives it and keeps the parameter's own (base) value.
// The documents make them; the engine's quick controls and module processors read them on the audio thread.
#pragma once

#include "base/core/object/fobject.h"

namespace Ombrix {

using Korvane::int32;
using Korvane::uint32;

class QuickControl;

class QuickControlAssignmentProc : public Korvane::FObject {
public:
    KR_DECLARE_CLASS(QuickControlAssignmentProc, FObject)

    enum Mode : int32 { kAbsolute = 0, kRelative = 1, kSwitch = 2, kSwitchRelative = 3 };

    QuickControlAssignmentProc(int32 mode, double minimum, double maximum, double curvature, bool bypass,
                               uint32 paramId);
    ~QuickControlAssignmentProc() override;

    // The quick control whose list holds the proc (one reference; null releases the one held).
    void setQuickControl(QuickControl* control);
    QuickControl* getQuickControl() const { return quickControl; }

    int32 mode = kAbsolute;
    double minimum = 0.0;
    double maximum = 1.0;
    double curvature = 0.0;
    uint32 paramId = 0;
    bool bypass = false;

private:
    QuickControl* quickControl = nullptr;
};

class QuickControlSink : public Korvane::FObject {
public:
    KR_DECLARE_CLASS(QuickControlSink, FObject)

    QuickControlSink() = default;
    ~QuickControlSink() override;

    // The parameter identifier of its proc (0 without one).
    virtual uint32 getParamId() const { return proc ? proc->paramId : 0; }

    // Takes the proc (one reference) and makes the next block evaluate it.
    void setProc(QuickControlAssignmentProc* p);
    QuickControlAssignmentProc* getProc() const { return proc; }
    // Stores a new base value and makes the next block evaluate it.
    void setBaseValue(double x);

    int32 seenCount = 0;
    double baseValue = 0.0;

private:
    void markUnseen();
    QuickControlAssignmentProc* proc = nullptr;
};

} // namespace Ombrix
