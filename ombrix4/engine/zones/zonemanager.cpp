#include "ombrix4/engine/zones/zonemanager.h"

#include "ombrix4/engine/processors/slotprocessor.h"
#include "ombrix4/engine/zones/zoneprocessor.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Ombrix {
namespace {

int16 keyAt(const Event& e, size_t byteOffset) {
    int16 key;
    std::memcpy(&key, reinterpret_cast<const char*>(&e) + byteOffset, sizeof key);
    return key;
}
template <class T> void writeAt(Event& e, size_t byteOffset, T value) {
    std::memcpy(reinterpret_cast<char*>(&e) + byteOffset, &value, sizeof value);
}
float floatAt(const Event& e, size_t byteOffset) {
    float v;
    std::memcpy(&v, reinterpret_cast<const char*>(&e) + byteOffset, sizeof v);
    return v;
}

} // namespace

void ZoneManager::ModuleList::pushFront(ModuleProcessor* m) {
    m->zoneListPrev = nullptr;
    m->zoneListNext = first;
    if (first) first->zoneListPrev = m;
    first = m;
    ++count;
}

void ZoneManager::ModuleList::unlink(ModuleProcessor* m) {
    if (m->zoneListPrev)
        m->zoneListPrev->zoneListNext = m->zoneListNext;
    else
        first = m->zoneListNext;
    if (m->zoneListNext) m->zoneListNext->zoneListPrev = m->zoneListPrev;
    m->zoneListPrev = m->zoneListNext = nullptr;
    --count;
}

KR_IMPLEMENT_ABSTRACT_CMOBJECT(ZoneManager, CmObject)

ZoneManager::ZoneManager() = default;

ZoneManager::~ZoneManager() {
    while (active.first) {
        ModuleProcessor* m = active.first;
        active.unlink(m);
        m->listed = false;
        m->release();
    }
    clearLists();
}

int32 ZoneManager::zonesOnKey(int32 key) const {
    return static_cast<int32>(defaultKeyMap.zonesOf(key).size());
}

void ZoneManager::registerZone(ZoneProcessor* zone) {
    if (!zone || zone->registered) return;
    defaultKeyMap.addZone(zone);
    ++zoneCount;
    zone->registered = true;
}

void ZoneManager::unregisterZone(ZoneProcessor* zone) {
    if (!zone || !zone->registered) return;
    // The caller's reference keeps the zone alive while its map entries go.
    defaultKeyMap.removeZone(zone);
    --zoneCount;
    if (zone->listed) {
        zone->listed = false;
        zone->stopVoices();
        active.unlink(zone);
        zone->release();
    }
    zone->registered = false;
}

void ZoneManager::addMidiModule(ModuleProcessor* module) {
    midiModules.pushFront(module);
    module->addRef();
    module->listed = true;
    module->clearIdleState();
}

void ZoneManager::addBus(ModuleProcessor* bus) {
    buses.pushFront(bus);
    bus->addRef();
    bus->listed = true;
    bus->clearIdleState();
}

void ZoneManager::addNoteSource(ModuleProcessor* module) {
    module->noteSourcePrev = nullptr;
    module->noteSourceNext = noteSources;
    if (noteSources) noteSources->noteSourcePrev = module;
    noteSources = module;
    ++noteSourceCount;
    module->addRef();
    module->clearIdleState();
}

void ZoneManager::activateZone(ZoneProcessor* zone) {
    active.pushFront(zone);
    zone->addRef();
    zone->listed = true;
    zone->clearIdleState();
}

void ZoneManager::clearLists() {
    for (ModuleList* list : {&midiModules, &buses})
        while (ModuleProcessor* m = list->first) {
            list->unlink(m);
            m->listed = false;
            m->release();
        }
    while (ModuleProcessor* m = noteSources) {
        noteSources = m->noteSourceNext;
        m->noteSourcePrev = m->noteSourceNext = nullptr;
        --noteSourceCount;
        m->release();
    }
}

void ZoneManager::resetHeldNotes() {
    heldNoteCount = 0;
    heldKeyCount = 0;
    for (ModuleProcessor* m = midiModules.first; m; m = m->zoneListNext)
        m->reset();
}

void ZoneManager::removeFromList(ModuleList& list, ModuleProcessor* m, bool setsStructure) {
    m->listed = false;
    m->stopVoices();
    list.unlink(m);
    m->release();
    if (setsStructure) structureChanged = true;
}

void ZoneManager::preProcess(EngineProcessData&) {
    for (ModuleProcessor* m = midiModules.first; m;) {
        ModuleProcessor* next = m->zoneListNext;
        if (m->detachRequested && m->isIdle()) removeFromList(midiModules, m, true);
        m = next;
    }
    for (ModuleProcessor* m = active.first; m;) {
        ModuleProcessor* next = m->zoneListNext;
        if (m->detachRequested) removeFromList(active, m, false);
        m = next;
    }
    for (ModuleProcessor* m = buses.first; m;) {
        ModuleProcessor* next = m->zoneListNext;
        if (m->detachRequested) removeFromList(buses, m, true);
        m = next;
    }
}

void ZoneManager::postProcess(EngineProcessData& data) {
    for (ModuleProcessor* m = buses.first; m; m = m->zoneListNext)
        m->postProcess(data);
    for (ModuleProcessor* m = midiModules.first; m; m = m->zoneListNext)
        m->postProcess(data);
}

void ZoneManager::trackRetrigger(EngineProcessData& data, EventList& events) {
    madeCount = 0;
    NoteIdTracker* tracker = blockNoteTracker(data);
    const int32 n = events.getEventCount();
    for (int32 i = 0; i < n; ++i) {
        const Event& e = *events.getEventPointer(i);
        if (isNoteOnType(e.type)) {
            if (heldNoteCount < kMaxHeld)
                heldNotes[heldNoteCount++] = {e.noteOn.velocity, e.noteOn.pitch, e.noteOn.noteId};
            lastVelocity = e.noteOn.velocity;
            continue;
        }
        if (!isNoteOffType(e.type)) continue;
        const int16 key = e.noteOff.pitch;
        // Entries of the released key go, except (when asked) the newest entry of all.
        auto removeKey = [&](bool keepNewest) {
            const int32 newest = keepNewest ? heldNoteCount - 1 : -1;
            int32 out = 0;
            for (int32 h = 0; h < heldNoteCount; ++h)
                if (heldNotes[h].key != key || h == newest) heldNotes[out++] = heldNotes[h];
            heldNoteCount = out;
        };
        if (heldNoteCount > 1) removeKey(true);
        for (int32 m = 0; m < madeCount; ++m)
            if (!made[m].cancelled && made[m].event.sampleOffset == e.sampleOffset && keyAt(made[m].event, 36) == key)
                made[m].cancelled = true;
        if (heldNoteCount == 0 || heldNotes[heldNoteCount - 1].key != key) continue;
        removeKey(false);
        if (heldNoteCount == 0 || madeCount >= kMaxBlockEvents) continue;
        const HeldNote& restart = heldNotes[heldNoteCount - 1];
        Event r;
        std::memset(&r, 0, sizeof r);
        r.sampleOffset = e.sampleOffset;
        r.type = kEventRetrigger;
        writeAt<int16>(r, 24, key);
        writeAt<int32>(r, 28, tracker ? tracker->assignNoteIdForEvent(e, false) : -1);
        writeAt<float>(r, 32, lastVelocity > 0.0f ? lastVelocity : restart.velocity);
        writeAt<int16>(r, 36, restart.key);
        made[madeCount++] = {r, false};
    }
    if (noteFlags & kRetrigger)
        for (int32 m = 0; m < madeCount; ++m)
            if (!made[m].cancelled) events.addEvent(made[m].event);
    madeCount = 0;
}

void ZoneManager::trackMono(EngineProcessData& data, EventList& events) {
    NoteIdTracker* tracker = blockNoteTracker(data);
    int32 pending = 0;
    const int32 n = events.getEventCount();
    for (int32 i = 0; i < n; ++i) {
        const Event& e = *events.getEventPointer(i);
        if (isNoteOnType(e.type)) {
            if (heldKeyCount > 0 && pending < kMaxBlockEvents) {
                const int32 previous = heldKeys[heldKeyCount - 1];
                Event release = e;
                release.type = kEventMonoRelease;
                writeAt<int16>(release, 26, static_cast<int16>(previous));
                writeAt<float>(release, 28, 0.0f);
                writeAt<int32>(release, 32, tracker ? tracker->assignNoteIdForEvent(e, false) : -1);
                made[pending++] = {release, false};
                int32 out = 0;
                for (int32 h = 0; h < heldKeyCount; ++h)
                    if (heldKeys[h] != previous) heldKeys[out++] = heldKeys[h];
                heldKeyCount = out;
            }
            if (heldKeyCount < kMaxHeld) heldKeys[heldKeyCount++] = e.noteOn.pitch;
        } else if (e.type == kEventRetrigger) {
            if (heldKeyCount < kMaxHeld) heldKeys[heldKeyCount++] = keyAt(e, 36);
        } else if (isNoteOffType(e.type)) {
            int32 out = 0;
            for (int32 h = 0; h < heldKeyCount; ++h)
                if (heldKeys[h] != e.noteOff.pitch) heldKeys[out++] = heldKeys[h];
            heldKeyCount = out;
        }
    }
    if (noteFlags & kMono)
        for (int32 m = 0; m < pending; ++m)
            events.addEvent(made[m].event);
}

void ZoneManager::activateFrom(EngineProcessData& data, EventList* events, const KeyMap* map) {
    if (!events || !map || map->isEmpty()) return;
    int32 start = 0;
    const int32 end = data.numSamples;
    const int32 n = events->getEventCount();
    for (int32 i = 0; i < n; ++i) {
        const Event& e = *events->getEventPointer(i);
        if (e.sampleOffset < start) continue;
        if (e.sampleOffset >= end) break;
        start = e.sampleOffset;
        int32 key;
        float velocity;
        if (isNoteOnType(e.type)) {
            key = e.noteOn.pitch;
            velocity = e.noteOn.velocity;
        } else if (e.type == kEventRetrigger) {
            key = keyAt(e, 36);
            velocity = floatAt(e, 32);
        } else {
            continue;
        }
        if (key < 0 || key > 127) continue;
        const int32 v = static_cast<int32>(std::lround(velocity * 127.0f));
        const bool flagged = (e.flags & 0x4000) != 0;
        for (ZoneProcessor* zone : map->zonesOf(key))
            if (!zone->listed && zone->acceptsTrigger(v, flagged)) activateZone(zone);
    }
}

void ZoneManager::runZone(EngineProcessData& data, ZoneProcessor* zone) {
    zone->process(data);
    if (zone->finished) removeFromList(active, zone, false);
}

void ZoneManager::processBlock(EngineProcessData& data, EventList* events, ModuleProcessor* owner) {
    if (program && events) {
        trackRetrigger(data, *events);
        trackMono(data, *events);
    }
    for (ModuleProcessor* m = midiModules.first; m;) {
        ModuleProcessor* next = m->zoneListNext;
        if (m->finished)
            removeFromList(midiModules, m, true);
        else if (m->needsProcessing(data.bypassMask))
            m->process(data);
        m = next;
    }
    activateFrom(data, events, &defaultKeyMap);
    for (ModuleProcessor* source = noteSources; source; source = source->noteSourceNext)
        activateFrom(data, source->getOutputEvents(), source->keyMap);
    ZoneProcessor* deferred = nullptr;
    ZoneProcessor** deferredTail = &deferred;
    for (ModuleProcessor* m = active.first; m;) {
        ModuleProcessor* next = m->zoneListNext;
        auto* zone = static_cast<ZoneProcessor*>(m);
        if (zone->needsDeferredProcessing(data)) {
            zone->deferredNext = nullptr;
            *deferredTail = zone;
            deferredTail = &zone->deferredNext;
        } else {
            runZone(data, zone);
        }
        m = next;
    }
    while (deferred) {
        ZoneProcessor* next = deferred->deferredNext;
        deferred->deferredNext = nullptr;
        runZone(data, deferred);
        deferred = next;
    }
    busSilence = kAllBusesSilent;
    for (ModuleProcessor* m = buses.first; m;) {
        ModuleProcessor* next = m->zoneListNext;
        if (m->finished) {
            removeFromList(buses, m, true);
        } else {
            m->process(data);
            if (const Korvane::Qev::AudioBusBuffers* out = m->getOutputBus())
                busSilence &= static_cast<uint32>(out->silenceFlags);
        }
        m = next;
    }
    (void)owner;
}

} // namespace Ombrix
