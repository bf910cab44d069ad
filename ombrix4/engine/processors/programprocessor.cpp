#include "ombrix4/engine/processors/programprocessor.h"

#include "ombrix4/engine/voices/instancevoicemanager.h"
#include "ombrix4/engine/zones/zoneprocessor.h"

#include <algorithm>

namespace Ombrix {

ProgramProcessor::ProgramProcessor() {
    zoneManager->setProgram(this);
    ModuleProcessor::setZoneManager(zoneManager.get());
    voiceComponent.setFixed(true);
    voiceComponent.createVoiceManager();
}

bool ProgramProcessor::isFinished() const {
    if (!retired.load(std::memory_order_acquire) || zoneManager->getActiveZoneCount() != 0) return false;
    VoiceManager* manager = voiceComponent.getVoiceManager();
    return !manager || manager->getNumVoices() == 0;
}

ProgramProcessor::~ProgramProcessor() {
    for (ZoneProcessor* zone : zones) {
        zone->setZoneManager(nullptr);
        zone->release();
    }
}

bool ProgramProcessor::addMidiModule(ModuleProcessor* module) {
    if (!module) return false;
    module->setParent(this);
    zoneManager->setStructureChanged();
    return midiModules.insertAt(midiModules.getCount(), module);
}

bool ProgramProcessor::addBus(ModuleProcessor* bus) {
    if (!bus) return false;
    bus->setParent(this);
    zoneManager->setStructureChanged();
    return buses.insertAt(buses.getCount(), bus);
}

void ProgramProcessor::addZone(ZoneProcessor* zone) {
    if (!zone) return;
    zone->addRef();
    zone->setParent(this);
    zones.push_back(zone);
    zone->setZoneManager(zoneManager.get());
}

void ProgramProcessor::removeZone(ZoneProcessor* zone) {
    auto it = std::find(zones.begin(), zones.end(), zone);
    if (it == zones.end()) return;
    zones.erase(it);
    zone->setZoneManager(nullptr);
    zone->setParent(nullptr);
    zone->release();
}

void ProgramProcessor::collectTreeChildren(std::vector<ModuleProcessor*>& children, bool recursive) {
    for (int32 i = 0; i < midiModules.getCount(); ++i)
        children.push_back(midiModules.getLatest(i));
    for (int32 i = 0; i < buses.getCount(); ++i)
        children.push_back(buses.getLatest(i));
    if (recursive)
        for (ZoneProcessor* zone : zones)
            children.push_back(zone);
}

bool ProgramProcessor::markFinished() {
    if (finishedMark.exchange(true, std::memory_order_acq_rel)) return false;
    return processedWhileFinished.load(std::memory_order_acquire);
}

void ProgramProcessor::requestControllerRefresh(bool force) {
    refreshRequested = true;
    if (force) forcedRefresh = true;
}

void ProgramProcessor::preProcess(EngineProcessData& data) {
    zoneManager->preProcess(data);
}

void ProgramProcessor::rebuild() {
    zoneManager->clearLists();
    midiModules.takePosted();
    buses.takePosted();
    for (int32 i = 0; i < midiModules.getProcessingCount(); ++i) {
        ModuleProcessor* m = midiModules.getProcessing(i);
        m->takePosted();
        m->setZoneManager(zoneManager.get());
        zoneManager->addMidiModule(m);
    }
    for (int32 i = 0; i < buses.getProcessingCount(); ++i) {
        ModuleProcessor* b = buses.getProcessing(i);
        b->takePosted();
        b->setZoneManager(zoneManager.get());
        zoneManager->addBus(b);
    }
    refreshRequested = false;
    forcedRefresh = false;
}

int32 ProgramProcessor::process(EngineProcessData& data) {
    if (finishedMark) {
        processedWhileFinished = true;
        return 0;
    }
    if (zoneManager->takeStructureChanged()) refreshRequested = true;
    if (!refreshRequested && !zoneManager->hasWork()) {
        processedThisBlock = false;
        return 0;
    }
    processedThisBlock = true;
    const EngineProcessData saved = data;

    data.soloActive = soloCount > 0;
    data.releasedKeys[0] = data.releasedKeys[1] = 0;
    data.keySwitch = -1;

    if (refreshRequested && (!retired || forcedRefresh)) rebuild();

    data.inputParameterChanges = &inChanges;
    data.outputParameterChanges = &outChanges;
    applyParameterChanges(data);

    // The program's voice-manager tree: the slot's limit, and the tree the zones below start voices in.
    VoiceManager* voices = voiceComponent.getVoiceManager();
    if (voices) voices->setOuterLimit(data.slotPolyphony);
    voiceComponent.applyVoiceManager(data);

    auto* events = dynamic_cast<EventList*>(data.inputEvents);
    if (events) {
        const int32 n = events->getEventCount();
        for (int32 i = 0; i < n; ++i) {
            const Event* e = events->getEventPointer(i);
            if (e->type != kEventController) continue;
            const int32 controller = controllerBody(*e).controller;
            if (controller != 120 && controller != 123) continue;
            if (voices && voices->getRoot()) {
                if (controller == 120)
                    voices->getRoot()->releaseAll(true); // all sound off: every voice of the slot at once
                else
                    voices->releaseAll(false); // all notes off: the program's voices, normally
            }
            zoneManager->resetHeldNotes();
        }
    }
    int32 flags = noteFlags;
    if (voices)
        flags |= (voices->isRetrigger(true, true) ? ZoneManager::kRetrigger : 0) |
                 (voices->isMono(true, true) ? ZoneManager::kMono : 0);
    zoneManager->setNoteFlags(flags);
    zoneManager->processBlock(data, events, this);
    // Keys released in the block get the sustain mode.
    if (voices && (data.releasedKeys[0] | data.releasedKeys[1]) != 0)
        for (int32 key = 0; key < 128; ++key)
            if ((data.releasedKeys[key >> 6] >> (key & 63)) & 1u) voices->applySustainMode(key, 0.0f);

    lastKeySwitch = data.keySwitch;
    markProcessed(data);
    data = saved;
    return 0;
}

void ProgramProcessor::postProcess(EngineProcessData& data) {
    if (!processedThisBlock) return;
    zoneManager->postProcess(data);
    ModuleProcessor::postProcess(data);
}

void ProgramProcessor::disposeRetired() {
    midiModules.disposeRetired();
    buses.disposeRetired();
}

} // namespace Ombrix
