#include "ombrix4/engine/components/midimonitor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Ombrix {

double controllerParameterValue(int32 controller, double x, bool bipolar) {
    if (controller == 6 || controller == 38 || controller == 100 || controller == 101) return x;
    if (controller == 129) {
        const double v = std::round(x * 16383.0); // halves away from zero
        const double y = (v - 1.0) / 16382.0;
        if (bipolar) {
            if (y < 0) return -1.0;
            const double b = 2.0 * std::min(y, 1.0) - 1.0;
            return std::fabs(b) < 1e-8 ? 0.0 : b;
        }
        const double c = std::clamp(y, 0.0, 1.0);
        return std::fabs(c - 0.5) < 1e-8 ? 0.5 : c;
    }
    const double v = std::round(x * 127.0);
    return std::clamp((v - 1.0) / 126.0, 0.0, 1.0);
}

MIDIMonitor::MIDIMonitor() {
    std::memset(values, 0, sizeof values);
    for (auto& channel : values) {
        channel[7] = 100.0f / 127.0f; // volume
        channel[10] = 0.5f;           // pan centre
        channel[11] = 1.0f;           // expression
        channel[129] = 0.5f;          // pitch bend centre
    }
    std::memset(velocities, 0, sizeof velocities);
    std::memset(held, 0, sizeof held);
    std::memset(changed, 0, sizeof changed);
    std::memset(stamps, 0, sizeof stamps);
    std::memset(sustainReported, 0, sizeof sustainReported);
}

void MIDIMonitor::monitorEvent(EngineProcessData&, const Korvane::Qev::Event& e) {
    switch (e.type) {
    case 0:
    case 1007: {
        const int32 ch = e.noteOn.channel, pitch = e.noteOn.pitch;
        if (ch < 0 || ch >= kChannels || pitch < 0 || pitch > 127) return;
        velocities[ch][pitch] = e.noteOn.velocity;
        held[ch][pitch] = e.noteOn.velocity != 0.0f;
        return;
    }
    case 1:
    case 1008: {
        const int32 ch = e.noteOff.channel, pitch = e.noteOff.pitch;
        if (ch < 0 || ch >= kChannels || pitch < 0 || pitch > 127) return;
        held[ch][pitch] = false;
        return;
    }
    case 1006: {
        // controller number, value, channel: three int16 at the payload's start
        int16_t body[3];
        std::memcpy(body, &e.noteOn, sizeof body);
        const int32 c = body[0], v = body[1], ch = body[2];
        if (ch < 0 || ch >= kChannels || c < 0 || c >= kControllers) return;
        const float x = c == 129 ? static_cast<float>((v / 127.0 + 1.0) * 0.5) : static_cast<float>(v / 127.0);
        setControllerValue(ch, c, std::clamp(x, 0.0f, 1.0f), 0);
        return;
    }
    default:
        return;
    }
}

void MIDIMonitor::setControllerValue(int32 channel, int32 controller, float value, int64) {
    if (channel < 0 || channel >= kChannels || controller < 0 || controller >= kControllers) return;
    values[channel][controller] = value;
    changed[channel][controller >> 5] |= 1u << (controller & 31);
    ++stamps[channel];
}

bool MIDIMonitor::takeSustainChange(int32 channel, Korvane::Qev::Event& e) {
    if (channel < 0 || channel >= kChannels) return false;
    const bool down = values[channel][64] >= 0.5f;
    if (down == sustainReported[channel]) return false;
    sustainReported[channel] = down;
    const int32 bus = e.busIndex;
    std::memset(&e, 0, sizeof e);
    e.busIndex = bus;
    e.type = down ? 1002 : 1003;
    std::memcpy(&e.noteOn, &channel, sizeof channel);
    return true;
}

void MIDIMonitor::clearControllerChanges(int32 index) {
    if (index < -1 || index >= kChangeRecords) return;
    std::memset(changed, 0, sizeof changed);
}

float MIDIMonitor::controllerValue(int32 channel, int32 controller) const {
    if (channel < 0 || channel >= kChannels || controller < 0 || controller >= kControllers) return 0.0f;
    return values[channel][controller];
}
float MIDIMonitor::lastVelocity(int32 channel, int32 pitch) const {
    if (channel < 0 || channel >= kChannels || pitch < 0 || pitch > 127) return 0.0f;
    return velocities[channel][pitch];
}
bool MIDIMonitor::noteHeld(int32 channel, int32 pitch) const {
    if (channel < 0 || channel >= kChannels || pitch < 0 || pitch > 127) return false;
    return held[channel][pitch];
}
const float* MIDIMonitor::controllerValueCell(int32 channel, int32 controller) const {
    if (channel < 0 || channel >= kChannels || controller < 0 || controller >= kControllers) return nullptr;
    return &values[channel][controller];
}

const int32* MIDIMonitor::changeStampCell(int32 channel) const {
    return channel >= 0 && channel < kChannels ? &stamps[channel] : nullptr;
}

int32 MIDIMonitor::changeStamp(int32 channel) const {
    return channel >= 0 && channel < kChannels ? stamps[channel] : 0;
}
bool MIDIMonitor::changedInBlock(int32 channel, int32 controller) const {
    if (channel < 0 || channel >= kChannels || controller < 0 || controller >= kControllers) return false;
    return (changed[channel][controller >> 5] >> (controller & 31)) & 1u;
}

} // namespace Ombrix
