#include "ombrix4/engine/components/midicontrollerfilter.h"

#include "ombrix4/engine/parameters/parametertype.h"

namespace Ombrix {
namespace {

// The filter of a controller (0 when none) and its neutral value.
struct FilteredController {
    int32 filter;
    float neutral;
};

FilteredController filterOf(int32 controller) {
    switch (controller) {
    case 129:
        return {MidiControllerFilter::kPitchBend, 0.0f};
    case 1:
        return {MidiControllerFilter::kModWheel, 0.0f};
    case 128:
        return {MidiControllerFilter::kAftertouch, 0.0f};
    case 65:
    case 66:
    case 67:
    case 68:
    case 69:
        return {MidiControllerFilter::kFootSwitches, 0.0f};
    case 7:
        return {MidiControllerFilter::kVolume, 1.0f};
    case 11:
        return {MidiControllerFilter::kExpression, 1.0f};
    case 10:
        return {MidiControllerFilter::kPan, 0.5f};
    case 4:
        return {MidiControllerFilter::kFoot, 0.0f};
    case 64:
        return {MidiControllerFilter::kSusPedal, 0.0f};
    default:
        return {0, 0.0f};
    }
}

// The controllers of each filter (index 1..10; filter 10 has none).
struct ControllerSet {
    int32 controllers[5];
    int32 count;
};
constexpr ControllerSet kControllersOf[MidiControllerFilter::kFilterCount + 1] = {
    {{}, 0},   {{129}, 1}, {{1}, 1},  {{128}, 1}, {{65, 66, 67, 68, 69}, 5}, {{7}, 1}, {{11}, 1},
    {{10}, 1}, {{4}, 1},   {{64}, 1}, {{}, 0},
};

} // namespace

MidiControllerFilter::~MidiControllerFilter() {
    delete ownMonitor;
}

const Korvane::char8* MidiControllerFilter::parameterName(int32 index) {
    static const Korvane::char8* const names[] = {"PitchBend",  "ModWheel", "Aftertouch", "FootSwitches", "Volume",
                                                  "Expression", "Pan",      "Foot",       "SusPedal",     "PrgChange"};
    return index >= 1 && index <= kFilterCount ? names[index - 1] : nullptr;
}

const Korvane::char16* MidiControllerFilter::parameterTitle(int32 index) {
    static const Korvane::char16* const titles[] = {
        u"Filter Pitch Bend",    u"Filter Modulation Wheel", u"Filter Aftertouch", u"Filter Foot Switches",
        u"Filter Volume",        u"Filter Expression",       u"Filter Pan",        u"Filter Foot Controller",
        u"Filter Sustain Pedal", u"Filter Program Change"};
    return index >= 1 && index <= kFilterCount ? titles[index - 1] : nullptr;
}

const ParameterType* MidiControllerFilter::getParameterType() {
    static const ParameterTypeOffOn type;
    return &type;
}

float MidiControllerFilter::filterControllerValue(int32 controller, float value) const {
    const FilteredController f = filterOf(controller);
    return f.filter != 0 && isOn(f.filter) ? f.neutral : value;
}

void MidiControllerFilter::setParameter(int32 index, double value) {
    if (index < 1 || index > kFilterCount) return;
    const int32 old = flags;
    if (value >= 0.5)
        flags |= 1 << index;
    else
        flags &= ~(1 << index);
    if (flags == old || !ownMonitor || !ownMonitor->source) return;
    const MIDIMonitor& source = *ownMonitor->source;
    const ControllerSet& set = kControllersOf[index];
    for (int32 ch = 0; ch < MIDIMonitor::kChannels; ++ch)
        for (int32 i = 0; i < set.count; ++i) {
            const int32 c = set.controllers[i];
            const float v = filterControllerValue(c, source.controllerValue(ch, c));
            if (v != ownMonitor->controllerValue(ch, c)) ownMonitor->storeControllerValue(ch, c, v);
        }
}

double MidiControllerFilter::getParameter(int32 index) {
    return index >= 1 && index <= kFilterCount && isOn(index) ? 1.0 : 0.0;
}

void MidiControllerFilter::ensureMonitor() {
    if (flags != 0 && !ownMonitor) ownMonitor = new MIDIMonitor;
}

void MidiControllerFilter::refreshChannel(const MIDIMonitor& incoming, int32 ch, bool everyController) {
    for (int32 c = 0; c < MIDIMonitor::kControllers; ++c) {
        if (!everyController && !incoming.changedInBlock(ch, c)) continue;
        const float v = filterControllerValue(c, incoming.controllerValue(ch, c));
        if (everyController || v != ownMonitor->controllerValue(ch, c)) ownMonitor->storeControllerValue(ch, c, v);
    }
}

bool MidiControllerFilter::apply(MIDIMonitor*& monitor, int32 channel) {
    if (flags == 0) {
        const bool had = handedOut != nullptr;
        handedOut = nullptr;
        return had;
    }
    MIDIMonitor* previous = handedOut;
    handedOut = ownMonitor;
    if (!ownMonitor) return previous != nullptr;

    const MIDIMonitor* incoming = monitor;
    const int32 first = channel < 0 ? 0 : channel;
    const int32 last = channel < 0 ? MIDIMonitor::kChannels - 1 : channel;
    if (incoming != ownMonitor->source) {
        ownMonitor->source = incoming;
        if (incoming)
            for (int32 ch = first; ch <= last && ch < MIDIMonitor::kChannels; ++ch) {
                refreshChannel(*incoming, ch, true);
                lastStamps[ch] = incoming->changeStamp(ch);
            }
    } else if (incoming) {
        for (int32 ch = first; ch <= last && ch < MIDIMonitor::kChannels; ++ch) {
            const int32 stamp = incoming->changeStamp(ch);
            if (stamp == lastStamps[ch]) continue;
            lastStamps[ch] = stamp;
            refreshChannel(*incoming, ch, false);
        }
    }
    monitor = ownMonitor;
    return handedOut != previous;
}

} // namespace Ombrix
