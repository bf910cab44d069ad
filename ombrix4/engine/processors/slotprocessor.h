// One slot of the multi-timbral instrument, between the instance and the program playing in it. Every block
// it applies its own parameters, copies the block's events that belong to its MIDI port and channel and lie
// inside its key and velocity range into its own event list (velocity curve applied, note identifiers made
// its own), makes itself, its events, its port's controller state, its polyphony and its gain the block's
// current values, and runs its program.
#pragma once

#include "base/core/lockfree/exchangeslot.h"
#include "base/core/thread/flock.h"
#include "ombrix4/engine/core/engine.h"
#include "ombrix4/engine/core/moduleprocessor.h"
#include "ombrix4/engine/events/eventlist.h"
#include "ombrix4/engine/events/noteidtracker.h"
#include "ombrix4/engine/parameters/parametertype.h"

namespace Ombrix {

// The General MIDI volume curve: the linear gain is the square of the normalized value, shown in dB.
// Plain from normalized x: 40 log10(x) for x > 0, else the minimum (-120 dB).
class ParameterTypeGMLogVolume : public ParameterTypeFloat {
public:
    ParameterTypeGMLogVolume() noexcept;
    double toPlain(double normalized) const override;
    double toNormalized(double plain) const override;
    ParameterType* clone() const override;
};

// Block operations on note identifiers: the tracker of the block (the slot's inside a slot, else the
// engine's), the source of an identifier (looked up in the slot's tracker, then the engine's), and the MIDI
// channel of the block's slot (0 outside a slot).
NoteIdTracker* blockNoteTracker(EngineProcessData& data);
int32 resolveNoteId(EngineProcessData& data, int32 noteId);
int32 blockMidiChannel(const EngineProcessData& data);

class InstanceVoiceManager;

class SlotProcessor : public ModuleProcessor {
public:
    // Parameter identifiers (group 0).
    enum ParamId : uint32 {
        kPolyphony = 21,
        kVolume = 23,
        kPan = 24,
        kMute = 25,
        kSolo = 26,
        kMidiChannel = 27,
        kLowVelocity = 28,
        kHighVelocity = 29,
        kLowKey = 30,
        kHighKey = 31,
        kVelocityCurve = 34,
        kTranspose = 35,
        kProgramChange = 36,
        kExpression = 37,
    };

    SlotProcessor();
    ~SlotProcessor() override;

    tresult setupProcessing(Korvane::Qev::ProcessSetup& setup) override;
    void preProcess(EngineProcessData& data) override;
    int32 process(EngineProcessData& data) override;
    void postProcess(EngineProcessData& data) override;
    void takePosted() override;
    void disposeRetired() override;
    void setParameter(uint32 id, double value) override;
    double getParameter(uint32 id) override;
    void setParent(ModuleProcessor* parent) override;
    void collectTreeChildren(std::vector<ModuleProcessor*>& children, bool recursive) override;

    // Writer side: the program to play (null empties the slot); always true. The program it replaces moves to
    // the retired programs, which keep running with the slot's input until their voices have ended.
    bool setProgram(ModuleProcessor* program);
    ModuleProcessor* getProgram() const { return programSlot.latest(); }
    ModuleProcessor* getProcessingProgram() const { return programSlot.get(); }
    // The retired programs as the writer side sees them, and as the audio thread runs them.
    int32 getRetiredProgramCount() const;
    int32 getProcessingRetiredProgramCount() const;
    // Non-audio thread: whether the slot has something that can sound.
    bool hasActiveContent() const;

    // 0 when muted, or when another slot is soloed and this one is not; else the gain.
    float getEffectiveGain(const EngineProcessData& data) const;
    static float volumeGain(float volume, float expression);
    static void splitMidiChannel(int32 value, int32& port, int32& channel);
    // The velocity curve of an index (0..9; others behave as 0) applied to a velocity 0..1.
    static float applyVelocityCurve(int32 curve, float velocity);

    // The slots filter by MIDI channel when this is on (the product configuration's flag; on by default).
    static void setFilterByChannel(bool on);
    static bool filtersByChannel();

    static const ParameterType* getSlotParameterType(uint32 id);
    static int32 getSlotParameterCount() { return 14; }

    // Read-outs.
    int32 getMidiChannel() const { return midiChannel; }
    int32 getMidiPort() const { return midiPort; }
    float getGain() const { return gain; }
    float getPan() const { return pan; }
    float getExpressionGain() const { return expressionGain; }
    int32 getTranspose() const { return transpose; }
    int32 getPolyphony() const { return polyphony; }
    // The root of the slot's voice-manager tree while the slot belongs to an instance processor.
    InstanceVoiceManager* getVoiceManager() const { return voiceManager; }
    bool isMuted() const { return mute; }
    bool isSoloed() const { return solo; }
    EventList& eventList() { return events; }
    NoteIdTracker& noteTracker() { return notes; }

private:
    void filterEvents(EngineProcessData& data, int32 channelFilter);
    int32 processContent(EngineProcessData& data);

    // Programs replaced in the slot that may still sound; holds a reference on each.
    struct RetiredPrograms {
        std::vector<ModuleProcessor*> programs;
        ~RetiredPrograms();
    };
    void pruneRetiredPrograms();

    Korvane::ExchangeSlot<ModuleProcessor, ReleaseProcessor> programSlot;
    Korvane::ExchangeSlot<RetiredPrograms, Korvane::DeleteDisposer> retiredSlot;
    Korvane::FLock lock;
    int32 midiChannel = 0;
    int32 midiPort = 0;
    float gain = 1.0f;
    float pan = 0.0f;
    float volume = 1.0f;
    float expression = 1.0f;
    float expressionGain = 1.0f;
    float latchControllerValue = 0.0f;
    int32 lowVelocity = 0, highVelocity = 127;
    int32 lowKey = 0, highKey = 127;
    int32 velocityCurve = 0;
    int32 transpose = 0;
    int32 polyphony = 128;
    int32 programChange = 0;
    EventList events;
    NoteIdTracker notes{true};
    uint64 heldKeys[2] = {};
    bool resetPending = true;
    InstanceVoiceManager* voiceManager = nullptr;
};

} // namespace Ombrix
