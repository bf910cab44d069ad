// Slot, program and sample-reference operations over instance, slot and layer documents: where a slot
// stands, which slot encloses a document, the first zone of a layer tree, the sample files and content
// archives a layer tree refers to, the zones of selected layers and the numbering of a layer tree.
#pragma once

#include "ombrix4/documents/layerwalks.h"

#include <functional>
#include <set>
#include <string>

namespace Ombrix {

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

// Adds the zones below every selected layer to the same selection.
void addZonesOfSelectedLayers(DocumentSelection& selection);

// Numbers a layer and its sub-layers at every depth into the state (insert mode when its map is empty);
// the document at which every entry had its new number, else the last sub-layer handled, or null.
IObjectDoc* numberLayerTree(LayerNumbering& state, IObjectDoc* layer, bool childrenFirst);

} // namespace Ombrix
