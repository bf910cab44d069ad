// Takes chosen MIDI controllers away from a slot or a layer: while a filter is on, everything below sees that
// controller at a neutral value (pitch bend centred, volume and expression full, pan centred, the rest 0).
// Events are left alone; the component keeps a controller state of its own, filled from the incoming one
// with the filtered values, and hands it down the tree in place of the incoming one.
#pragma once

#include "ombrix4/engine/components/componentbase.h"
#include "ombrix4/engine/components/midimonitor.h"

namespace Ombrix {

class ParameterType;

class MidiControllerFilter : public Component<MidiControllerFilter> {
public:
    enum Filter : int32 {
        kPitchBend = 1,
        kModWheel,
        kAftertouch,
        kFootSwitches,
        kVolume,
        kExpression,
        kPan,
        kFoot,
        kSusPedal,
        kPrgChange,
    };
    static constexpr int32 kFilterCount = 10;

    MidiControllerFilter() = default;
    ~MidiControllerFilter() override;

    // Index 1..10: the filter is on for a value of 0.5 or more. Other indices are ignored.
    void setParameter(int32 index, double value) override;
    double getParameter(int32 index) override;

    // Audio thread, once per block: hands the filtered state out through the reference while any filter is
    // on (channel 0..15 refreshes that channel only; below 0 all). True when the handed-out state changed.
    bool apply(MIDIMonitor*& monitor, int32 channel);
    // Off the audio thread: makes the own state when a filter is on, so that apply never allocates.
    void ensureMonitor();
    // The neutral value when the controller's filter is on, else the value.
    float filterControllerValue(int32 controller, float value) const;

    int32 getFlags() const { return flags; }
    bool isOn(int32 filter) const { return (flags >> filter) & 1; }
    const MIDIMonitor* getOwnMonitor() const { return ownMonitor; }

    // Parameter names and titles of index 1..10 (null outside).
    static const Korvane::char8* parameterName(int32 index);
    static const Korvane::char16* parameterTitle(int32 index);
    static const ParameterType* getParameterType();

private:
    void refreshChannel(const MIDIMonitor& incoming, int32 channel, bool everyController);

    int32 flags = 0;
    MIDIMonitor* ownMonitor = nullptr;
    MIDIMonitor* handedOut = nullptr;
    int32 lastStamps[MIDIMonitor::kChannels] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

} // namespace Ombrix
