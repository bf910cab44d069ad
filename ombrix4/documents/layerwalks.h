// Walks over the layers of a selection and over layer trees: the selected layers with the focus layer,
// the zones below a set of layers, the number of zones below a layer and the numbering of a layer tree.
#pragma once

#include "ombrix4/documents/docinterfaces.h"

#include <map>
#include <set>

namespace Ombrix {

// A selection of documents, ordered by address.
using DocumentSelection = std::set<IObjectDoc*>;

// Yields the layer documents of a selection in set order, then the focus layer when it was not among them;
// with excludeFocus the focus is never yielded. Holds no references.
class LayerSelectionIterator {
public:
    LayerSelectionIterator(DocumentSelection* selection, IObjectDoc* focus, bool excludeFocus);
    bool next(IObjectDoc*& layer);
    IObjectDoc* next();

private:
    DocumentSelection::iterator position;
    bool excludeFocus;
    DocumentSelection* selection;
    IObjectDoc* focus;
    bool focusSeen = false;
};

// Adds every zone document below the layer (its own and its sub-layers', at every depth) once.
void addZonesOfLayers(DocumentSelection& selection, IObjectDoc* layer);
// Adds the zone counts of every sub-layer of the layer, at every depth, to total.
void countZonesBelow(int32& total, IObjectDoc* layer);

// The state of one numbering pass over layer trees.
struct LayerNumbering {
    int32 counter = 0;
    std::map<IObjectDoc*, int32> numbers;
    bool insertMode = false;
    int32 renumbered = 0;
    // One step for the document: the next number, stored (insert mode) or given to an existing entry.
    // True when every entry of the map has its new number.
    bool number(IObjectDoc* doc);
};

// Numbers the sub-layers of the layer at every depth, bottom-up; the layer at which every entry had its new
// number, or null.
IObjectDoc* renumberDocs(LayerNumbering& state, IObjectDoc* layer);

} // namespace Ombrix
