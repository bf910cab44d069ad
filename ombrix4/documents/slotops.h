// Slot, program and sample-reference operations over instance, slot and layer documents: where a slot
// stands, which slot encloses a document, the first zone of a layer tree, the sample files and content
// archives a layer tree refers to, the zones of selected layers and the numbering of a layer tree.
#pragma once

#include "ombrix4/documents/layerwalks.h"

#include <functional>
#include <set>
#include <string>

namespace Ombrix {

// Resets a slot to its defaults: unless keepProgram, it loses its program and its buses their parameter
// settings (with "Use Slot Gain" on) and inserts; then every slot parameter but "Program Change" takes
// its default, "MIDI Channel" the slot's index. 0, or the first failure's code (-1 for a refusal).
int32 resetSlot(IObjectDoc* slot, bool keepProgram);
// Whether the plug-in plays, in a slot without a program of its own, the bank program at the slot's index
// (a plug-in-wide setting, off until the plug-in sets it).
void setProgramsBoundToSlots(bool bound);
bool programsBoundToSlots();
// The program the slot plays: its own, else (with programs bound to slots) the bank program at its index;
// null when none.
IObjectDoc* getEffectiveProgram(IObjectDoc* slot);
// The slot's index among its instance's slots, or -1.
int32 getSlotIndexInInstance(IObjectDoc* slot);
// The nearest slot at or above the document: a slot, or the first slot that plays a program on the way.
IObjectDoc* findEnclosingSlot(IObjectDoc* document);
// The first zone of the layer that passes the test (only each layer's first zone is offered), else the
// same in each sub-layer in order; null when none.
IObjectDoc* findFirstZone(IObjectDoc* layer, const std::function<bool(IObjectDoc*)>& test = {});

// The sample path of a zone (empty when it has none); supplied by the zone documents.
using ZoneSamplePath = std::function<std::u16string(IObjectDoc* zone)>;
// Adds the sample path of every zone of the tree (sub-layers first); the set's size.
int32 collectSamplePaths(IObjectDoc* layer, std::set<std::u16string>& paths, const ZoneSamplePath& pathOf);
// Whether the path names a sample inside a content archive, and that archive's identifier.
bool isContentArchivePath(const std::u16string& path);
std::u16string contentArchiveIdOf(const std::u16string& path);
// Moves the content-archive paths of the tree out of paths, their identifiers into ids; the size of ids.
int32 collectContentArchiveIds(IObjectDoc* layer, std::set<std::u16string>& paths, std::set<std::u16string>& ids,
                               const ZoneSamplePath& pathOf);
// The sum of the file sizes of the distinct sample paths of the tree (0 for a file that cannot be read).
int64 getTotalSampleFileSize(IObjectDoc* layer, const ZoneSamplePath& pathOf);

// The sample state of a zone: negative for a zone that plays no sample, 1 when it has no sample path, 2
// when its sample is missing, other values when it is fine (supplied by the zone documents).
using ZoneSampleState = std::function<int32(IObjectDoc* zone)>;
// 1 when a sample zone of the tree misses its sample, else 0 when one has no sample, else 2.
int32 getLayerSampleStatus(IObjectDoc* layer, const ZoneSampleState& stateOf);

// Adds the zones below every selected layer to the same selection.
void addZonesOfSelectedLayers(DocumentSelection& selection);

// Numbers a layer and its sub-layers at every depth into the state (insert mode when its map is empty);
// the document at which every entry had its new number, else the last sub-layer handled, or null.
IObjectDoc* numberLayerTree(LayerNumbering& state, IObjectDoc* layer, bool childrenFirst);

} // namespace Ombrix
