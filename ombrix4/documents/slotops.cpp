#include "ombrix4/documents/slotops.h"

#include "base/io/files/fnfilesystem.h"
#include "base/io/paths/fnpath.h"

#include <atomic>

namespace Ombrix {

int32 getSlotIndexInInstance(IObjectDoc* slot) {
    IInstanceDoc* instance = slot ? queryIInstanceDoc(slot->getParent()) : nullptr;
    if (!instance) return -1;
    for (int32 i = 0; i < instance->getSlotCount(); ++i)
        if (instance->getSlot(i) == slot) return i;
    return -1;
}

namespace {
constexpr uint32 kSlotMidiChannelParam = 27;
constexpr uint32 kSlotProgramChangeParam = 36;
constexpr uint32 kBusUseSlotGainParam = 15;
// Parameters with these definition flags are not reset on a bus.
constexpr uint32 kKeepOnBusReset = 0x2 | 0x100000;

// Sets every bus parameter to its default and switches "Use Slot Gain" on; -1 when a set was refused
// (the others are still set).
int32 resetBusParameters(IObjectDoc* bus) {
    IParameterProxy* params = queryDoc<IParameterProxy>(bus);
    if (!params) return 0;
    int32 result = 0;
    for (int32 i = 0; i < params->getParameterCount(); ++i) {
        ParameterDefinition definition;
        if (!params->getParameterDefinition(i, definition) || (definition.flags & kKeepOnBusReset)) continue;
        if (params->setNormalized(definition.id, definition.defaultNormalized) != 0) result = -1;
    }
    if (params->setNormalized(kBusUseSlotGainParam, 1.0) != 0) result = -1;
    return result;
}
} // namespace

namespace {
std::atomic<bool> programsBound{false};
}

void setProgramsBoundToSlots(bool bound) {
    programsBound = bound;
}

bool programsBoundToSlots() {
    return programsBound;
}

IObjectDoc* getEffectiveProgram(IObjectDoc* slot) {
    ISlotDoc* slotDoc = queryISlotDoc(slot);
    if (!slotDoc) return nullptr;
    if (IObjectDoc* program = slotDoc->getProgram()) return program;
    if (!programsBoundToSlots()) return nullptr;
    const int32 index = getSlotIndexInInstance(slot);
    if (index < 0) return nullptr;
    IInstanceDoc* instance = queryIInstanceDoc(slot->getParent());
    IBankDoc* bank = instance ? queryIBankDoc(instance->getBank()) : nullptr;
    return bank && index < bank->getProgramCount() ? bank->getProgram(index) : nullptr;
}

int32 resetSlot(IObjectDoc* slot, bool keepProgram) {
    ISlotDoc* slotDoc = queryISlotDoc(slot);
    if (!slotDoc) return -1;
    if (!keepProgram) {
        if (!slotDoc->setProgram(nullptr)) return -1;
        int32 result = 0;
        if (IModuleContainerDoc* container = queryIModuleContainerDoc(slot))
            for (int32 i = 0; i < container->getBusCount(); ++i) {
                IObjectDoc* bus = container->getBus(i);
                if (!bus) continue;
                if (resetBusParameters(bus) != 0) result = -1;
                if (IBusDoc* busDoc = queryIBusDoc(bus))
                    while (busDoc->getInsertCount() > 0)
                        if (!busDoc->removeInsert(0)) return -1;
            }
        if (result != 0) return result;
    }
    IParameterProxy* params = queryDoc<IParameterProxy>(slot);
    if (!params) return 0;
    for (int32 i = 0; i < params->getParameterCount(); ++i) {
        ParameterDefinition definition;
        if (!params->getParameterDefinition(i, definition) || definition.id == kSlotProgramChangeParam) continue;
        const int32 result = definition.id == kSlotMidiChannelParam
                                 ? params->setPlain(definition.id, static_cast<double>(getSlotIndexInInstance(slot)))
                                 : params->setNormalized(definition.id, definition.defaultNormalized);
        if (result != 0) return result;
    }
    return 0;
}

IObjectDoc* findEnclosingSlot(IObjectDoc* document) {
    for (IObjectDoc* doc = document; doc; doc = doc->getParent()) {
        if (queryISlotDoc(doc)) return doc;
        if (IProgramDoc* program = queryIProgramDoc(doc))
            if (program->getPlayingSlotCount() > 0)
                if (IObjectDoc* slot = program->getPlayingSlot(0)) return slot;
    }
    return nullptr;
}

IObjectDoc* findFirstZone(IObjectDoc* layer, const std::function<bool(IObjectDoc*)>& test) {
    ILayerDoc* layerDoc = queryILayerDoc(layer);
    if (!layerDoc) return nullptr;
    if (layerDoc->getZoneCount() > 0) {
        IObjectDoc* first = layerDoc->getZone(0);
        if (first && (!test || test(first))) return first;
    }
    for (int32 i = 0; i < layerDoc->getSubLayerCount(); ++i)
        if (IObjectDoc* found = findFirstZone(layerDoc->getSubLayer(i), test)) return found;
    return nullptr;
}

int32 collectSamplePaths(IObjectDoc* layer, std::set<std::u16string>& paths, const ZoneSamplePath& pathOf) {
    ILayerDoc* layerDoc = queryILayerDoc(layer);
    if (layerDoc && pathOf) {
        for (int32 i = 0; i < layerDoc->getSubLayerCount(); ++i)
            collectSamplePaths(layerDoc->getSubLayer(i), paths, pathOf);
        for (int32 i = 0; i < layerDoc->getZoneCount(); ++i) {
            std::u16string path = pathOf(layerDoc->getZone(i));
            if (!path.empty()) paths.insert(std::move(path));
        }
    }
    return static_cast<int32>(paths.size());
}

bool isContentArchivePath(const std::u16string& path) {
    static const char16 prefix[] = u"qevsound:";
    if (path.size() < 43) return false;
    for (size_t i = 0; i < 9; ++i) {
        char16 c = path[i];
        if (c >= u'A' && c <= u'Z') c = static_cast<char16>(c - u'A' + u'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

std::u16string contentArchiveIdOf(const std::u16string& path) {
    return isContentArchivePath(path) ? path.substr(11, 32) : std::u16string();
}

int32 collectContentArchiveIds(IObjectDoc* layer, std::set<std::u16string>& paths, std::set<std::u16string>& ids,
                               const ZoneSamplePath& pathOf) {
    collectSamplePaths(layer, paths, pathOf);
    for (auto it = paths.begin(); it != paths.end();) {
        if (isContentArchivePath(*it)) {
            ids.insert(contentArchiveIdOf(*it));
            it = paths.erase(it);
        } else {
            ++it;
        }
    }
    return static_cast<int32>(ids.size());
}

int64 getTotalSampleFileSize(IObjectDoc* layer, const ZoneSamplePath& pathOf) {
    std::set<std::u16string> paths;
    collectSamplePaths(layer, paths, pathOf);
    int64 total = 0;
    for (const std::u16string& path : paths) {
        Korvane::FNPath native(Korvane::ConstString(path.c_str()), Korvane::FPath::kFile);
        total += Korvane::FNFileSystem::instance().getFileSize(&native);
    }
    return total;
}

int32 getLayerSampleStatus(IObjectDoc* layer, const ZoneSampleState& stateOf) {
    constexpr int32 kMissing = 1;
    constexpr int32 kEmpty = 0;
    constexpr int32 kFine = 2;
    ILayerDoc* layerDoc = queryILayerDoc(layer);
    if (!layerDoc || !stateOf) return kFine;
    bool empty = false;
    for (int32 i = 0; i < layerDoc->getZoneCount(); ++i) {
        const int32 state = stateOf(layerDoc->getZone(i));
        if (state == 2) return kMissing;
        if (state == 1) empty = true;
    }
    for (int32 i = 0; i < layerDoc->getSubLayerCount(); ++i) {
        const int32 status = getLayerSampleStatus(layerDoc->getSubLayer(i), stateOf);
        if (status == kMissing) return kMissing;
        if (status == kEmpty) empty = true;
    }
    return empty ? kEmpty : kFine;
}

void addZonesOfSelectedLayers(DocumentSelection& selection) {
    LayerSelectionIterator iterator(&selection, nullptr, false);
    while (IObjectDoc* layer = iterator.next())
        addZonesOfLayers(selection, layer);
}

IObjectDoc* numberLayerTree(LayerNumbering& state, IObjectDoc* layer, bool childrenFirst) {
    ILayerDoc* layerDoc = queryILayerDoc(layer);
    if (!layerDoc) return nullptr;
    state.insertMode = state.numbers.empty();
    IObjectDoc* last = nullptr;
    if (childrenFirst) {
        state.counter = 0;
        for (int32 i = 0; i < layerDoc->getSubLayerCount(); ++i) {
            IObjectDoc* child = layerDoc->getSubLayer(i);
            ILayerDoc* childDoc = queryILayerDoc(child);
            if (!childDoc) continue;
            for (int32 j = 0; j < childDoc->getSubLayerCount(); ++j)
                if (IObjectDoc* stop = renumberDocs(state, childDoc->getSubLayer(j))) return stop;
            for (int32 j = 0; j < childDoc->getSubLayerCount(); ++j)
                if (state.number(childDoc->getSubLayer(j))) return childDoc->getSubLayer(j);
            if (state.number(child)) return child;
            last = child;
        }
        if (state.number(layer)) return layer;
        return last;
    }
    state.counter = 0;
    if (state.number(layer)) return layer;
    for (int32 i = 0; i < layerDoc->getSubLayerCount(); ++i) {
        IObjectDoc* child = layerDoc->getSubLayer(i);
        if (state.number(child)) return child;
        last = child;
        ILayerDoc* childDoc = queryILayerDoc(child);
        if (!childDoc) continue;
        for (int32 j = 0; j < childDoc->getSubLayerCount(); ++j)
            if (IObjectDoc* stop = renumberDocs(state, childDoc->getSubLayer(j))) return stop;
        for (int32 j = 0; j < childDoc->getSubLayerCount(); ++j)
            if (state.number(childDoc->getSubLayer(j))) return childDoc->getSubLayer(j);
    }
    return last;
}

} // namespace Ombrix
