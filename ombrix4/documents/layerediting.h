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
