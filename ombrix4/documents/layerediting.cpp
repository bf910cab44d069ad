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

namespace {

ZoneRangeAccess zoneRanges;

// Level settings at or below this sum are silence.
constexpr double kSilentLevelSum = -1000.0;
constexpr double kSilentLevel = -1e8;

double offsetValue(IParameterProxy* params, uint32 id, bool levelRule) {
    if (levelRule && params->getNormalized(id) == 0.0) return kSilentLevel;
    return params->getPlain(id);
}

// Adds the offset to the child's own value of the id.
int32 addOffset(IParameterProxy* params, uint32 id, double offset, bool levelRule) {
    const double value = offsetValue(params, id, levelRule);
    if (levelRule && value + offset < kSilentLevelSum) return params->setNormalized(id, 0.0);
    return params->setPlain(id, value + offset);
}

int32 pushOffset(IObjectDoc* layer, uint32 layerId, uint32 zoneId, double defaultValue, bool levelRule) {
    ILayerDoc* layerDoc = queryILayerDoc(layer);
    IParameterProxy* params = queryDoc<IParameterProxy>(layer);
    if (!layerDoc || !params) return -1;
    const double offset = offsetValue(params, layerId, levelRule);
    for (int32 i = 0; i < layerDoc->getSubLayerCount(); ++i) {
        IObjectDoc* sub = layerDoc->getSubLayer(i);
        IParameterProxy* subParams = queryDoc<IParameterProxy>(sub);
        if (!subParams) return -1;
        if (int32 result = addOffset(subParams, layerId, offset, levelRule)) return result;
        if (int32 result = pushOffset(sub, layerId, zoneId, defaultValue, levelRule)) return result;
    }
    for (int32 i = 0; i < layerDoc->getZoneCount(); ++i) {
        IParameterProxy* zoneParams = queryDoc<IParameterProxy>(layerDoc->getZone(i));
        if (!zoneParams) return -1;
        if (int32 result = addOffset(zoneParams, zoneId, offset, levelRule)) return result;
    }
    return params->setNormalized(layerId, defaultValue);
}

// Layer range parameters: 27/28 velocity low/high, 29/30 key low/high.
bool isLowEnd(uint32 id) {
    return id == 27 || id == 29;
}

int32 pushRange(IObjectDoc* layer, uint32 id) {
    ILayerDoc* layerDoc = queryILayerDoc(layer);
    IParameterProxy* params = queryDoc<IParameterProxy>(layer);
    if (!layerDoc || !params) return -1;
    const bool low = isLowEnd(id);
    const bool key = id == 29 || id == 30;
    const uint32 lowId = key ? 29 : 27;
    const uint32 highId = lowId + 1;
    const double v = params->getPlain(id);
    for (int32 i = 0; i < layerDoc->getSubLayerCount(); ++i) {
        IObjectDoc* sub = layerDoc->getSubLayer(i);
        IParameterProxy* subParams = queryDoc<IParameterProxy>(sub);
        if (!subParams) return -1;
        double newLow = subParams->getPlain(lowId);
        double newHigh = subParams->getPlain(highId);
        if (low)
            newLow = std::max(v, newLow);
        else
            newHigh = std::min(v, newHigh);
        if (newHigh < newLow) return -1;
        if (int32 result = subParams->setPlain(id, low ? newLow : newHigh)) return result;
        if (int32 result = pushRange(sub, id)) return result;
    }
    const auto get = key ? zoneRanges.getKeyRange : zoneRanges.getVelocityRange;
    const auto set = key ? zoneRanges.setKeyRange : zoneRanges.setVelocityRange;
    const int32 end = static_cast<int32>(v);
    for (int32 i = 0; i < layerDoc->getZoneCount(); ++i) {
        IObjectDoc* zone = layerDoc->getZone(i);
        int32 zoneLow = 0;
        int32 zoneHigh = 0;
        if (!get || !set || !get(zone, zoneLow, zoneHigh)) return -1;
        if (low)
            zoneLow = std::max(end, zoneLow);
        else
            zoneHigh = std::min(end, zoneHigh);
        if (zoneHigh < zoneLow || !set(zone, zoneLow, zoneHigh, true)) return -1;
    }
    return params->setPlain(id, low ? 0.0 : 127.0);
}

} // namespace

void setZoneRangeAccess(const ZoneRangeAccess& access) {
    zoneRanges = access;
}

int32 applyLayerOffsetsToZones(IObjectDoc* layer, uint32 id) {
    uint32 zoneId = 0;
    bool levelRule = false;
    switch (id) {
    case 23:
        zoneId = 0x330003;
        break;
    case 38:
        zoneId = 0x320001;
        levelRule = true;
        break;
    case 39:
        zoneId = 0x320014;
        break;
    case 27:
    case 28:
    case 29:
    case 30:
        break;
    default:
        return -1;
    }
    if (!layer) return -1;
    ExecuterGroup group(actionProcessorOf(layer), kUndoParameter, CommandTitles::kApplyLayerOffsets);
    if (zoneId != 0) {
        IParameterProxy* params = queryDoc<IParameterProxy>(layer);
        if (!params) return -1;
        bool found = false;
        ParameterDefinition definition;
        for (int32 i = 0; i < params->getParameterCount() && !found; ++i)
            found = params->getParameterDefinition(i, definition) && definition.id == id;
        if (!found) return -1;
        if (int32 result = pushOffset(layer, id, zoneId, definition.defaultNormalized, levelRule)) return result;
    } else if (int32 result = pushRange(layer, id)) {
        return result;
    }
    return group.close() ? 0 : -1;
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

bool copyModuleSettings(IObjectDoc* source, IObjectDoc* target) {
    // Parameters with these definition flags are not copied between modules.
    constexpr uint32 kNotCopiedFlags = 0x2 | 0x1000000;
    IParameterProxy* from = queryDoc<IParameterProxy>(source);
    IParameterProxy* to = queryDoc<IParameterProxy>(target);
    if (!from || !to) return false;
    for (int32 i = 0; i < from->getParameterCount(); ++i) {
        ParameterDefinition definition;
        if (!from->getParameterDefinition(i, definition) || (definition.flags & kNotCopiedFlags)) continue;
        if (to->setNormalized(definition.id, from->getNormalized(definition.id)) != 0) return false;
    }
    return true;
}

int32 copyModuleSettingsAcrossTrees(IObjectDoc* a, IObjectDoc* b, const FUID& classId, int32 depth) {
    const int32 indexA = findMidiModuleIndexByClass(a, classId, 0);
    const int32 indexB = findMidiModuleIndexByClass(b, classId, 0);
    if (indexA >= 0 && indexB >= 0 && !copyModuleSettings(moduleAt(a, indexA), moduleAt(b, indexB))) return 1;
    if (depth - 1 < 0) return 0;
    ILayerDoc* layerA = queryILayerDoc(a);
    ILayerDoc* layerB = queryILayerDoc(b);
    if (!layerA || !layerB) return 0;
    const int32 count = std::min(layerA->getSubLayerCount(), layerB->getSubLayerCount());
    for (int32 i = 0; i < count; ++i)
        if (int32 result =
                copyModuleSettingsAcrossTrees(layerA->getSubLayer(i), layerB->getSubLayer(i), classId, depth - 1))
            return result;
    return 0;
}

} // namespace Ombrix
