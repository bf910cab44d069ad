#include "ombrix4/documents/layerediting.h"

#include "ombrix4/documents/actionprocessor.h"
#include "ombrix4/documents/docnaming.h"

#include <algorithm>

namespace Ombrix {

namespace {

double plainOf(IObjectDoc* doc, uint32 id) {
    IParameterProxy* proxy = queryDoc<IParameterProxy>(doc);
    return proxy ? proxy->getPlain(id) : 0.0;
}

int32 intOf(IObjectDoc* doc, uint32 id) {
    return static_cast<int32>(plainOf(doc, id));
}

// The first slot that plays the program, or null.
IObjectDoc* playingSlotOf(IObjectDoc* program) {
    IProgramDoc* programDoc = queryIProgramDoc(program);
    return programDoc && programDoc->getPlayingSlotCount() > 0 ? programDoc->getPlayingSlot(0) : nullptr;
}

IObjectDoc* moduleAt(IObjectDoc* layer, int32 index) {
    IModuleContainerDoc* container = queryIModuleContainerDoc(layer);
    return container ? container->getMidiModule(index) : nullptr;
}

// Condition row fields of a "ZereRedi" module.
struct ConditionRow {
    int32 condition, controller, min, max;
    bool enabled;
};

ConditionRow rowOf(IObjectDoc* module, int32 row) {
    auto field = [module, row](uint32 n) { return plainOf(module, (static_cast<uint32>(row) << 16) | n); };
    return {static_cast<int32>(field(1)), static_cast<int32>(field(2)), static_cast<int32>(field(3)),
            static_cast<int32>(field(4)), field(7) >= 0.5};
}

bool isModuleOfClass(IObjectDoc* module, const FUID& classId) {
    IQevModuleDoc* qev = queryIQevModuleDoc(module);
    return qev && qev->getModuleClassID() == classId;
}

} // namespace

int32 cleanLayer(IObjectDoc* layer) {
    if (!layer) return 1;
    ILayerDoc* layerDoc = queryILayerDoc(layer);
    IModuleContainerDoc* container = queryIModuleContainerDoc(layer);
    ExecuterGroup group(actionProcessorOf(layer), kUndoDocument, CommandTitles::kCleanLayer);
    if (layerDoc) {
        while (layerDoc->getSubLayerCount() > 0)
            if (!layerDoc->removeSubLayer(0)) return 0;
        while (layerDoc->getZoneCount() > 0)
            if (!layerDoc->removeZone(0)) return 0;
    }
    if (container) {
        while (container->getMidiModuleCount() > 0)
            if (!container->removeMidiModule(0)) return 0;
        while (container->getBusCount() > 0)
            if (!container->removeBus(0)) return 0;
    }
    layer->removeAttributes();
    return group.close() ? 1 : 0;
}

int32 getTotalTranspose(IObjectDoc* document, int32 start) {
    int32 sum = start;
    for (IObjectDoc* doc = document; doc; doc = doc->getParent()) {
        if (!queryILayerDoc(doc)) continue;
        sum += intOf(doc, kLayerOctave) * 12 + intOf(doc, kLayerCoarse);
        if (queryIProgramDoc(doc)) {
            if (IObjectDoc* slot = playingSlotOf(doc)) sum += intOf(slot, kSlotTranspose);
            break;
        }
    }
    return sum;
}

void clipKeyRangeToLayers(IObjectDoc* document, int32& low, int32& high) {
    for (IObjectDoc* doc = document; doc; doc = doc->getParent()) {
        if (!queryILayerDoc(doc)) continue;
        const int32 shift = intOf(doc, kLayerOctave) * 12 + intOf(doc, kLayerCoarse);
        low = std::max(low - shift, intOf(doc, kLayerLowKey));
        high = std::min(high - shift, intOf(doc, kLayerHighKey));
        low = std::max(low, 0);
        high = std::min(high, 127);
        if (queryIProgramDoc(doc)) {
            if (IObjectDoc* slot = playingSlotOf(doc)) {
                const int32 transpose = intOf(slot, kSlotTranspose);
                low = std::max(low - transpose, intOf(slot, kSlotLowKey));
                high = std::min(high - transpose, intOf(slot, kSlotHighKey));
                low = std::max(low, 0);
                high = std::min(high, 127);
            }
            break;
        }
    }
    // Outside any layer the range is still clamped.
    low = std::clamp(low, 0, 127);
    high = std::clamp(high, 0, 127);
}

bool isMidiMutedInChain(IObjectDoc* layer) {
    for (IObjectDoc* doc = layer; doc && queryILayerDoc(doc); doc = doc->getParent())
        if (plainOf(doc, kLayerMidiMute) == 1.0) return true;
    return false;
}

int32 findMidiModuleIndexByClass(IObjectDoc* layer, const FUID& classId, int32 n) {
    IModuleContainerDoc* container = queryIModuleContainerDoc(layer);
    if (!container) return -1;
    for (int32 i = 0; i < container->getMidiModuleCount(); ++i) {
        if (!isModuleOfClass(container->getMidiModule(i), classId)) continue;
        if (n == 0) return i;
        --n;
    }
    return -1;
}

bool hasZereRediCondition(IObjectDoc* layer, int32 condition, int32 controller, int32 min, int32 max,
                          bool searchAncestors) {
    const int32 index = findMidiModuleIndexByClass(layer, kZereRediClassID, 0);
    if (index >= 0) {
        IObjectDoc* module = moduleAt(layer, index);
        for (int32 r = 1; r <= 8; ++r) {
            const ConditionRow row = rowOf(module, r);
            if (row.condition != condition || !row.enabled) continue;
            if (controller >= 0 && condition == kConditionMidiController && row.controller != controller) continue;
            if (max >= 0 && row.max != max) continue;
            if (min >= 0 && row.min != min) continue;
            return true;
        }
    }
    if (searchAncestors && layer && queryILayerDoc(layer->getParent()))
        return hasZereRediCondition(layer->getParent(), condition, controller, min, max, true);
    return false;
}

void collectKeySwitchKeys(IObjectDoc* layer, KeySet& keys) {
    IModuleContainerDoc* container = queryIModuleContainerDoc(layer);
    if (!container) return;
    for (int32 i = 0; i < container->getMidiModuleCount(); ++i) {
        IObjectDoc* module = container->getMidiModule(i);
        if (!isModuleOfClass(module, kZereRediClassID)) continue;
        for (int32 r = 1; r <= 8; ++r) {
            const ConditionRow row = rowOf(module, r);
            if (!row.enabled || row.condition != kConditionKeySwitch) continue;
            for (int32 key = std::max(row.min, 0); key <= std::min(row.max, 127); ++key)
                keys.set(static_cast<size_t>(key));
        }
    }
}

void collectKeySwitchAssignments(IObjectDoc* layer, std::vector<std::pair<IObjectDoc*, int32>>& list, bool recursive) {
    const int32 index = findMidiModuleIndexByClass(layer, kZereRediClassID, 0);
    if (index >= 0) {
        IObjectDoc* module = moduleAt(layer, index);
        for (int32 r = 1; r <= 8; ++r) {
            const ConditionRow row = rowOf(module, r);
            if (row.condition == kConditionKeySwitch && row.enabled) list.emplace_back(layer, row.min);
        }
    }
    if (!recursive) return;
    if (ILayerDoc* layerDoc = queryILayerDoc(layer))
        for (int32 i = 0; i < layerDoc->getSubLayerCount(); ++i)
            collectKeySwitchAssignments(layerDoc->getSubLayer(i), list, true);
}

} // namespace Ombrix
