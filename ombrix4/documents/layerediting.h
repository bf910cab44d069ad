// Commands that edit a layer as a whole and queries that combine a layer's settings along its ancestors,
// and the key-switch queries of layer trees.
#pragma once

#include "ombrix4/documents/docinterfaces.h"

#include <bitset>
#include <utility>
#include <vector>

namespace Ombrix {

// Layer parameters.
enum LayerParamID : uint32 {
    kLayerOctave = 21,
    kLayerCoarse = 22,
    kLayerLowKey = 29,
    kLayerHighKey = 30,
    kLayerMidiMute = 32,
};
// Slot parameters.
enum SlotParamID : uint32 { kSlotLowKey = 30, kSlotHighKey = 31, kSlotTranspose = 35 };

// Empties the layer (sub-layers, zones, MIDI modules, buses, attributes) as one undo step; 1 on success or
// without a layer, 0 when a removal was refused (nothing of it remains).
int32 cleanLayer(IObjectDoc* layer);
// Reading and setting the key and velocity ranges of zones (installed by the zone documents); a missing
// operation reads or sets nothing.
struct ZoneRangeAccess {
    bool (*getKeyRange)(IObjectDoc* zone, int32& low, int32& high) = nullptr;
    bool (*getVelocityRange)(IObjectDoc* zone, int32& low, int32& high) = nullptr;
    bool (*setKeyRange)(IObjectDoc* zone, int32 low, int32 high, bool undoable) = nullptr;
    bool (*setVelocityRange)(IObjectDoc* zone, int32 low, int32 high, bool undoable) = nullptr;
};
void setZoneRangeAccess(const ZoneRangeAccess& access);

// Pushes one of the layer's settings down to the zones as one undo step: the offsets "Fine" (23),
// "Level" (38) and "Pan" (39) are added to each zone's own value and the layers return to the default;
// the ranges (27 to 30: velocity low and high, key low and high) narrow the ranges below and the layers
// open up. 0, or -1 / a parameter-set result when a step was refused (nothing of it remains).
int32 applyLayerOffsetsToZones(IObjectDoc* layer, uint32 id);
// Semitones the layer chain (and the slot that plays the program) add to the document's notes.
int32 getTotalTranspose(IObjectDoc* document, int32 start);
// Narrows a key range to what the layer chain and the slot let through (always within 0..127).
void clipKeyRangeToLayers(IObjectDoc* document, int32& low, int32& high);
// The layer or one of its ancestor layers has MIDI mute on.
bool isMidiMutedInChain(IObjectDoc* layer);

// Key switches: the module classes taking part.
inline constexpr FUID kZereRediClassID{0x34DA5349, 0x69B84499, 0x88A40166, 0xF1EB8652};
inline constexpr FUID kLayerAlternateClassID{0x4E4BA040, 0x994047EA, 0x8A2F7EEA, 0x17C0CB15};
enum ConditionKind : int32 { kConditionKeySwitch = 9, kConditionMidiController = 21 };

using KeySet = std::bitset<128>;

// Index of the (n + 1)-th MIDI module of the class in the layer's list, or -1.
int32 findMidiModuleIndexByClass(IObjectDoc* layer, const FUID& classId, int32 n);
// Copies the parameter values of the source module onto the target module, directly (without undo);
// parameters whose definition flags hold 0x2 or 0x1000000 are skipped. False at the first refused set.
bool copyModuleSettings(IObjectDoc* source, IObjectDoc* target);
// Copies the settings of the first MIDI module of the class in layer a onto the one in layer b (when both
// have one), then the same in the parallel sub-layers down to the depth; 0, or 1 at the first failed copy.
int32 copyModuleSettingsAcrossTrees(IObjectDoc* a, IObjectDoc* b, const FUID& classId, int32 depth);
// Whether an enabled condition row of the layer's first "ZereRedi" module matches (negative values match
// anything); with searchAncestors the parent layers are asked too.
bool hasZereRediCondition(IObjectDoc* layer, int32 condition, int32 controller, int32 min, int32 max,
                          bool searchAncestors);
// Adds the keys of the enabled key-switch rows of every "ZereRedi" module of the layer.
void collectKeySwitchKeys(IObjectDoc* layer, KeySet& keys);
// Appends (layer, lowest key) for the enabled key-switch rows of the layer's first "ZereRedi" module, then,
// when recursive, of every layer below it.
void collectKeySwitchAssignments(IObjectDoc* layer, std::vector<std::pair<IObjectDoc*, int32>>& list, bool recursive);

} // namespace Ombrix
