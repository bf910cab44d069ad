// Decides what of a program runs in a block, so that a program with many zones spends time only on the zones
// that sound. It keeps a key map (for every MIDI key the zones whose key range covers it), activates the
// zones a note-on is meant for, processes only active zones and lets them go once they have finished, runs the
// program's MIDI modules and buses every block in a fixed order, and tracks held keys to make re-trigger
// events (restart the previous key when the newest is released) and mono release events (end the previous
// key when a new one is pressed).
//
// Registration happens between blocks or on the processing thread; everything per block runs on the thread
// that processes the program's slot and neither allocates nor locks.
#pragma once

#include "base/core/object/cmobject.h"
#include "ombrix4/engine/core/engineprocessdata.h"
#include "ombrix4/engine/events/eventlist.h"
#include "ombrix4/engine/zones/keymap.h"

#include <atomic>
#include <cstring>
#include <type_traits>
#include <vector>

namespace Ombrix {

class ModuleProcessor;
class ZoneProcessor;

// True when two iterators of a linked list or an array designate the same node or element: their first
// machine words are equal. Ends iteration loops over the engine's lists.
template <class Iterator> bool iteratorEquals(const Iterator& a, const Iterator& b) {
    static_assert(std::is_trivially_copyable_v<Iterator> && sizeof(Iterator) >= sizeof(void*));
    return std::memcmp(&a, &b, sizeof(void*)) == 0;
}

// An object of the object model (reference counted): the program that creates it holds the first reference
// and releases it when it goes.
class ZoneManager : public Korvane::CmObject {
public:
    KR_DECLARE_ABSTRACT_CMOBJECT(ZoneManager, CmObject)

    static constexpr int32 kMaxHeld = 128;
    static constexpr int32 kMaxBlockEvents = 128;
    static constexpr uint32 kAllBusesSilent = 63;
    // Note flags set by the program from its voice managers.
    enum NoteFlags : int32 { kRetrigger = 1, kMono = 2 };

    ZoneManager();
    ~ZoneManager() override;
    ZoneManager(const ZoneManager&) = delete;
    ZoneManager& operator=(const ZoneManager&) = delete;

    // Registration.
    void registerZone(ZoneProcessor* zone);
    void unregisterZone(ZoneProcessor* zone);
    void addMidiModule(ModuleProcessor* module);
    void addBus(ModuleProcessor* bus);
    // A MIDI module that owns a key map: its output events activate the zones of its map (it is listed
    // through its second link, without the listed byte).
    void addNoteSource(ModuleProcessor* module);
    void activateZone(ZoneProcessor* zone);
    // Lets go of the MIDI modules, buses and note sources (the program re-registers its tree after a change).
    void clearLists();
    // Forgets the held notes of both trackers and resets every MIDI module.
    void resetHeldNotes();

    // Per block.
    void preProcess(EngineProcessData& data);
    void processBlock(EngineProcessData& data, EventList* events, ModuleProcessor* program);
    void postProcess(EngineProcessData& data);
    bool hasWork() const { return zoneCount > 0 || busSilence != kAllBusesSilent; }

    // Structure changed: set on membership or routing changes, read and cleared by the program.
    void setStructureChanged() { structureChanged.store(true, std::memory_order_release); }
    bool takeStructureChanged() { return structureChanged.exchange(false, std::memory_order_acq_rel); }
    void setNoteFlags(int32 flags) { noteFlags = flags; }
    void setProgram(ModuleProcessor* p) { program = p; }

    // Read-outs.
    int32 getZoneCount() const { return zoneCount; }
    int32 getActiveZoneCount() const { return active.count.load(std::memory_order_relaxed); }
    int32 getMidiModuleCount() const { return midiModules.count.load(std::memory_order_relaxed); }
    int32 getBusCount() const { return buses.count.load(std::memory_order_relaxed); }
    int32 getNoteSourceCount() const { return noteSourceCount; }
    int32 zonesOnKey(int32 key) const;
    uint32 getBusSilence() const { return busSilence; }

private:
    // An intrusive list through the modules' zone-manager link; one list per module at a time.
    struct ModuleList {
        ModuleProcessor* first = nullptr;
        std::atomic<int32> count{0}; // also read off the processing thread
        void pushFront(ModuleProcessor* m);
        void unlink(ModuleProcessor* m);
    };
    struct HeldNote {
        float velocity;
        int16 key;
        int32 noteId;
    };
    struct MadeEvent {
        Event event;
        bool cancelled;
    };

    void removeFromList(ModuleList& list, ModuleProcessor* m, bool setsStructure);
    void trackRetrigger(EngineProcessData& data, EventList& events);
    void trackMono(EngineProcessData& data, EventList& events);
    void activateFrom(EngineProcessData& data, EventList* events, const KeyMap* map);
    void runZone(EngineProcessData& data, ZoneProcessor* zone);

    // Zones below no MIDI module of the program. Until containers list their MIDI modules, which then own the
    // maps of the zones below them, every zone registers here.
    KeyMap defaultKeyMap;
    int32 zoneCount = 0;
    ModuleList active;
    ModuleList midiModules;
    ModuleList buses;
    ModuleProcessor* noteSources = nullptr; // through the modules' second link
    int32 noteSourceCount = 0;
    std::atomic<bool> structureChanged{true}; // also set from the editing side
    uint32 busSilence = kAllBusesSilent;
    ModuleProcessor* program = nullptr;
    int32 noteFlags = 0;
    HeldNote heldNotes[kMaxHeld];
    int32 heldNoteCount = 0;
    int32 heldKeys[kMaxHeld];
    int32 heldKeyCount = 0;
    MadeEvent made[kMaxBlockEvents];
    int32 madeCount = 0;
    float lastVelocity = 0.0f;
};

} // namespace Ombrix
