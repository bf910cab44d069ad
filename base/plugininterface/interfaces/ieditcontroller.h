// The edit-controller side of a plug-in as a host sees it: the parameter record, the controller
// interfaces and the host's component-handler interfaces through which the controller reports edits.
#pragma once

#include "base/core/object/funknown.h"
#include "base/io/vfs/ipluginbase.h"
#include "base/plugininterface/interfaces/iunitinfo.h"
#include "base/plugininterface/interfaces/kitids.h"

#include <cstddef>

namespace Korvane {
class IBStream;
class IPlugView;
} // namespace Korvane

namespace Korvane::Qev {

class IContextMenu;

// Parameter identifier, unique within a controller.
using ParamID = uint32;
// Parameter value: normalized (0 to 1) or plain, by context.
using ParamValue = double;

// The record a host gets for each parameter. Its layout (792 bytes) is part of the host interface.
struct ParameterInfo {
    enum ParameterFlags : int32 {
        kCanAutomate = 0x1,        // the host may automate the parameter
        kReadOnly = 0x2,           // the value is only shown, never edited
        kIsList = 0x8,             // the values are a list of texts
        kIsProgramChange = 0x8000, // selecting a value selects a program of a program list
        kIsBypass = 0x10000,       // the plug-in's bypass switch
    };

    ParamID id;                        // unique within the controller
    String128 title;                   // full name, terminated
    String128 shortTitle;              // short name, terminated
    String128 units;                   // unit text shown after the value, terminated
    int32 stepCount;                   // 0 continuous, 1 two states, n > 1: n + 1 discrete values
    ParamValue defaultNormalizedValue; // default, normalized
    int32 unitID;                      // unit the parameter belongs to (kRootUnitId: the root)
    int32 flags;                       // ParameterFlags; other bits are carried unchanged
};

static_assert(sizeof(ParameterInfo) == 792);
static_assert(offsetof(ParameterInfo, title) == 4);
static_assert(offsetof(ParameterInfo, shortTitle) == 260);
static_assert(offsetof(ParameterInfo, units) == 516);
static_assert(offsetof(ParameterInfo, stepCount) == 772);
static_assert(offsetof(ParameterInfo, defaultNormalizedValue) == 776);
static_assert(offsetof(ParameterInfo, unitID) == 784);
static_assert(offsetof(ParameterInfo, flags) == 788);

// The host's side of parameter editing. The slot order is shared with hosts and must not change.
class IComponentHandler : public FUnknown {
public:
    static constexpr FUID iid{0x93A0BEA3, 0x0BD045DB, 0x8E890B0C, 0xC1E46AC6};

    // An edit of the parameter begins (the user grabbed its control).
    virtual tresult beginEdit(ParamID id) = 0;
    // The parameter took a new normalized value during an edit.
    virtual tresult performEdit(ParamID id, ParamValue valueNormalized) = 0;
    // The edit of the parameter ends.
    virtual tresult endEdit(ParamID id) = 0;
    // The controller asks the host to reload parts of the plug-in (flag bits of the host interface).
    virtual tresult restartComponent(int32 flags) = 0;

protected:
    ~IComponentHandler() = default;
};

// Further host services for editing. The slot order is shared with hosts and must not change.
class IComponentHandler2 : public FUnknown {
public:
    static constexpr FUID iid{0xF040B4B3, 0xA36045EC, 0xABCDC045, 0xB4D5A2CC};

    // The plug-in's state differs (true) or no longer differs (false) from what was saved.
    virtual tresult setDirty(bool state) = 0;
    // Asks the host to open the plug-in's editor of the given name.
    virtual tresult requestOpenEditor(const char8* name) = 0;
    // Brackets several edits into one undo step of the host.
    virtual tresult startGroupEdit() = 0;
    virtual tresult finishGroupEdit() = 0;

protected:
    ~IComponentHandler2() = default;
};

// The host's context menu for a plug-in view. The slot order is shared with hosts and must not change.
class IComponentHandler3 : public FUnknown {
public:
    static constexpr FUID iid{0x69F11617, 0xD26B400D, 0xA4B6B964, 0x7B6EBBAB};

    // A new context menu for the view, for the parameter that paramId points to (null: none); the
    // caller owns its one reference. Null when the host offers none.
    virtual IContextMenu* createContextMenu(IPlugView* view, const ParamID* paramId) = 0;

protected:
    ~IComponentHandler3() = default;
};

// The controller of a plug-in: its state, its parameters and their conversions, and its views.
// The slot order is shared with hosts and must not change.
class IEditController : public IPluginBase {
public:
    static constexpr FUID iid{0xDCD7BBE3, 0x7742448D, 0xA874AACC, 0x979C759E};

    // The processor's state, handed over so the controller can follow it.
    virtual tresult setComponentState(IBStream* state) = 0;
    // The controller's own state.
    virtual tresult setState(IBStream* state) = 0;
    virtual tresult getState(IBStream* state) = 0;

    virtual int32 getParameterCount() = 0;
    // kResultOk and a copy of the record of the parameter at the index; kResultFalse when none.
    virtual tresult getParameterInfo(int32 paramIndex, ParameterInfo& info) = 0;
    // The display text of a normalized value.
    virtual tresult getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string) = 0;
    // The normalized value a display text stands for.
    virtual tresult getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) = 0;
    virtual ParamValue normalizedParamToPlain(ParamID id, ParamValue valueNormalized) = 0;
    virtual ParamValue plainParamToNormalized(ParamID id, ParamValue plainValue) = 0;
    virtual ParamValue getParamNormalized(ParamID id) = 0;
    virtual tresult setParamNormalized(ParamID id, ParamValue value) = 0;

    // The host's handler for edits; null takes it away.
    virtual tresult setComponentHandler(IComponentHandler* handler) = 0;
    // A new view of the given name (the caller owns its one reference), or null.
    virtual IPlugView* createView(const char8* name) = 0;

protected:
    ~IEditController() = default;
};

// Further controller services. The slot order is shared with hosts and must not change.
class IEditController2 : public FUnknown {
public:
    static constexpr FUID iid{0x7F4EFE59, 0xF3204967, 0xAC27A3AE, 0xAFB63038};

    // How the host wants knobs to follow the mouse.
    virtual tresult setKnobMode(int32 mode) = 0;
    virtual tresult openHelp(bool onlyCheck) = 0;
    virtual tresult openAboutBox(bool onlyCheck) = 0;

protected:
    ~IEditController2() = default;
};

} // namespace Korvane::Qev
