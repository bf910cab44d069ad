// Interfaces the version-2 wrapper and its editor talk through that the kit has no other use for yet:
// the frame a plug-in view asks for a new size, the controller's MIDI-controller mapping, and the marker
// by which a plug-in recognises that it runs behind the wrapper.
#pragma once

#include "base/core/object/funknown.h"
#include "base/plugininterface/interfaces/ieditcontroller.h"
#include "base/plugininterface/interfaces/iplugview.h"

namespace Korvane {

// The host side of a plug-in view: the view asks it for a new size.
class IPlugFrame : public FUnknown {
public:
    static constexpr FUID iid{0x367FAF01, 0xAFA94693, 0x8D4DA2A0, 0xED0882A3};

    // Asks the host to resize the view's window; on success the host sets the view's new size.
    virtual tresult resizeView(IPlugView* view, ViewRect* newSize) = 0;

protected:
    ~IPlugFrame() = default;
};

} // namespace Korvane

namespace Korvane::Qev {

// MIDI controllers that a controller maps to its parameters.
class IMidiMapping : public FUnknown {
public:
    static constexpr FUID iid{0xDF0FF9F7, 0x49B74669, 0xB63AB732, 0x7ADBF5E5};

    // The parameter that controller number (0 to 127, 128 channel pressure, 129 pitch bend) of the
    // channel of event bus busIndex drives; kResultFalse when none.
    virtual tresult getMidiControllerAssignment(int32 busIndex, int16 channel, int16 midiControllerNumber,
                                                ParamID& id) = 0;

protected:
    ~IMidiMapping() = default;
};

// Marker answered by the version-2 wrapper's host objects; it has no operations of its own.
class IQev3ToQev2Wrapper : public FUnknown {
public:
    static constexpr FUID iid{0x29633AEC, 0x1D1C47E2, 0xBB85B97B, 0xD36EAC61};

protected:
    ~IQev3ToQev2Wrapper() = default;
};

} // namespace Korvane::Qev
