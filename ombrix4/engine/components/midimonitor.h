// The controller state of one MIDI event bus as the engine follows it: the last value of every
// controller on every channel (normalized 0..1), note-on velocities, and which sustain pedal state was
// last reported. The engine keeps one per event-input bus; it is made and deleted off the audio thread
// and used on the audio thread without allocating.
#pragma once

#include "base/plugininterface/interfaces/ieventlist.h"

namespace Ombrix {

using Korvane::int32;
using Korvane::int64;
using Korvane::uint32;

struct EngineProcessData;

// A controller's normalized parameter value x as a controller value: data entry (6, 38) and the
// registered-parameter selectors (100, 101) pass unchanged; pitch bend (129) is centred (bipolar: -1..1,
// else 0..1 with 0.5 the centre); every other controller goes through the 7-bit steps.
double controllerParameterValue(int32 controller, double x, bool bipolar);

class MIDIMonitor {
public:
    static constexpr int32 kChannels = 16;
    static constexpr int32 kControllers = 153; // 0..127 controllers, 128 pressure, 129 pitch bend, ...
    static constexpr int32 kChangeRecords = 10;

    MIDIMonitor();

    // Follows an event of the block: note-ons and note-offs, controllers (type 1006).
    void monitorEvent(EngineProcessData& data, const Korvane::Qev::Event& event);
    // Stores a controller value of a channel.
    void setControllerValue(int32 channel, int32 controller, float value, int64 samplePosition);
    // The same without a position: the value, the controller's changed bit and the channel's change stamp.
    void storeControllerValue(int32 channel, int32 controller, float value) {
        setControllerValue(channel, controller, value, 0);
    }
    // When the sustain pedal state of the channel (controller 64 at 0.5 or above) differs from the one last
    // reported, fills the event (offset 0, type 1002 down or 1003 up, the channel as int32) and answers true.
    bool takeSustainChange(int32 channel, Korvane::Qev::Event& event);
    // Clears one of the per-block change records, or all with -1.
    void clearControllerChanges(int32 index);

    float controllerValue(int32 channel, int32 controller) const;
    float lastVelocity(int32 channel, int32 pitch) const;
    bool noteHeld(int32 channel, int32 pitch) const;
    // Channel change stamp: raised by every stored controller value.
    int32 changeStamp(int32 channel) const;
    // The cells behind controllerValue and changeStamp, for readers that follow one controller without a
    // call per block (null outside the ranges).
    const float* controllerValueCell(int32 channel, int32 controller) const;
    const int32* changeStampCell(int32 channel) const;
    // Controllers changed since the change records were last cleared, one bit per controller.
    bool changedInBlock(int32 channel, int32 controller) const;

    // The monitor this one was last filled from, when it is a filtered copy of another.
    const MIDIMonitor* source = nullptr;

private:
    float values[kChannels][kControllers];
    float velocities[kChannels][128];
    bool held[kChannels][128];
    uint32 changed[kChannels][5];
    int32 stamps[kChannels];
    bool sustainReported[kChannels];
};

} // namespace Ombrix
