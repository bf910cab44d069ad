// The top of the program that plays in a slot. The slot runs it once per block; it owns the program's zone
// manager, which runs the program's MIDI modules, active zones and buses, re-registers its tree with the
// zone manager when the structure changed, skips blocks in which nothing can sound, and turns the MIDI
// controllers "all sound off" (120) and "all notes off" (123) into a reset of the held notes.
#pragma once

#include "ombrix4/engine/core/moduleprocessor.h"
#include "ombrix4/engine/core/publishedarray.h"
#include "ombrix4/engine/voices/voicemanagercomponent.h"
#include "ombrix4/engine/zones/zonemanager.h"

#include <atomic>
#include <memory>

namespace Ombrix {

class ZoneProcessor;

class ProgramProcessor : public ModuleProcessor {
public:
    ProgramProcessor();
    ~ProgramProcessor() override;

    void preProcess(EngineProcessData& data) override;
    int32 process(EngineProcessData& data) override;
    void postProcess(EngineProcessData& data) override;
    void disposeRetired() override;
    void collectTreeChildren(std::vector<ModuleProcessor*>& children, bool recursive) override;

    // Editing side: the program's MIDI modules and buses (posted, taken over when the program rebuilds), and
    // its zones (registered with the zone manager; done while the program is set up, before it plays).
    bool addMidiModule(ModuleProcessor* module);
    bool addBus(ModuleProcessor* bus);
    void addZone(ZoneProcessor* zone);
    void removeZone(ZoneProcessor* zone);

    // Set by the slot: replaced in the slot; finished (answers whether a block came while finished).
    void markRetired() { retired.store(true, std::memory_order_release); }
    bool markFinished();
    // Retired, and neither a zone nor a voice of its voice-manager tree is left.
    bool isFinished() const;
    void requestControllerRefresh(bool force);
    // Mono and retrigger (bit 1 retrigger, bit 2 mono) for the note trackers, beside what the program's
    // voice-manager tree answers each block.
    void setNoteFlags(int32 flags) { noteFlags = flags; }
    // The program's own voice-manager component (fixed: it always has a program-level manager).
    VoiceManagerComponent& getVoiceManagerComponent() { return voiceComponent; }
    VoiceManager* getVoiceManager() const { return voiceComponent.getVoiceManager(); }

    ZoneManager& getZoneManager() { return *zoneManager; }
    bool wasProcessedThisBlock() const { return processedThisBlock; }
    int32 getCurrentKeySwitch() const { return lastKeySwitch; }

private:
    void rebuild();

    struct ReleaseZoneManager {
        void operator()(ZoneManager* manager) const { manager->release(); }
    };
    // Created with the program, which holds its first reference; first member, so released after the
    // modules and buses that point at it.
    std::unique_ptr<ZoneManager, ReleaseZoneManager> zoneManager{new ZoneManager};
    VoiceManagerComponent voiceComponent;
    PublishedArray<ModuleProcessor> midiModules;
    PublishedArray<ModuleProcessor> buses;
    std::vector<ZoneProcessor*> zones; // editing side
    // Written by the slot on the editing side, read by the audio thread.
    std::atomic<bool> retired{false};
    std::atomic<bool> finishedMark{false};
    bool processedThisBlock = false;
    std::atomic<bool> processedWhileFinished{false};
    std::atomic<bool> refreshRequested{true};
    std::atomic<bool> forcedRefresh{false};
    int32 noteFlags = 0;
    int32 lastKeySwitch = -1;
};

} // namespace Ombrix
