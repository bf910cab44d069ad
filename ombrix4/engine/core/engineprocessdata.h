// The per-block data every processor of the engine's tree receives: the host's process data followed by
// the engine's own fields. Built from the host's data for a whole block or for one chunk of it.
#pragma once

#include "base/plugininterface/interfaces/iaudioprocessor.h"

#include <cstdint>

namespace Ombrix {

using Korvane::int32;
using Korvane::int64;
using Korvane::uint64;

class Engine;
class InstanceProcessor;
class SlotProcessor;
class BusProcessor;
class VoiceManager;
class MIDIMonitor;
struct PitchContext;

struct EngineProcessData : Korvane::Qev::ProcessData {
    // Solo, mute, MIDI mute, SNA state, mono and retrigger in force for the current layer or program.
    uint8_t flags[6] = {};
    VoiceManager* voiceManager = nullptr; // where the children of the current slot/program/layer start voices
    int32 slotPolyphony = 0;              // 0: no limit; kept across rebuilds
    int64 variationChoice = 0;
    int64 reservedWord = 0;
    int32 holdControllers = 0;
    void* parentContext = nullptr;
    void* context = nullptr;
    void* keySwitchState = nullptr;
    void* previousBlockRecord = nullptr;
    void* blockRecord = nullptr;
    uint64 releasedKeys[2] = {};
    uint8_t soloActive = 0;
    int32 keySwitch = -1;
    int32 bypassMask = 0;
    int32 coreIndex = 0;
    int32 stage = 0; // 0 whole block, 1 host-driven start-up job, 3 host-driven finish job
    int32 chunkOffset = 0;
    int64 samplePosition = 0; // samples the engine processed before this block or chunk
    SlotProcessor* currentSlot = nullptr;
    BusProcessor* currentBus = nullptr;
    InstanceProcessor* instance = nullptr;
    Engine* engine = nullptr;
    BusProcessor* auxBuses[4] = {};
    PitchContext* pitchContext = nullptr;
    float slotGain = 1.0f;
    float slotGainExtra = 0.0f;
    uint8_t slotGainFlags[2] = {};
    MIDIMonitor* controllerState = nullptr;
    void* noteExpressionTable = nullptr; // kept across rebuilds
    int32 latchResetController = -1;
    uint8_t slotSoloActive = 0;
    uint8_t instanceSoloActive = 0;
    uint8_t ecoMode = 0;
    uint8_t noteOffVelocityFromNoteOn = 0;
    uint8_t holdReset = 0;
    uint8_t firstEngine = 0;
    uint8_t nrpnEnabled = 0;
    uint8_t spare[2] = {};

    EngineProcessData() : Korvane::Qev::ProcessData{} {}

    // Copies the host part and resets the engine's part (slot polyphony and the note-expression table
    // stay as they are).
    void buildFrom(const Korvane::Qev::ProcessData& host, int32 offset) {
        const int32 polyphony = slotPolyphony;
        void* expressions = noteExpressionTable;
        *this = EngineProcessData();
        static_cast<Korvane::Qev::ProcessData&>(*this) = host;
        slotPolyphony = polyphony;
        noteExpressionTable = expressions;
        chunkOffset = offset;
    }

    // Position of the block's (or chunk's) first sample in the engine's running count.
    int64 blockPosition() const { return samplePosition + chunkOffset; }
};

} // namespace Ombrix
