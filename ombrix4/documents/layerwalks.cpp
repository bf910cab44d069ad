#include "ombrix4/documents/layerwalks.h"

namespace Ombrix {

LayerSelectionIterator::LayerSelectionIterator(DocumentSelection* set, IObjectDoc* focusLayer, bool exclude)
    : excludeFocus(exclude), selection(set), focus(focusLayer) {
    if (selection) position = selection->begin();
}

bool LayerSelectionIterator::next(IObjectDoc*& layer) {
    layer = next();
    return layer != nullptr;
}

IObjectDoc* LayerSelectionIterator::next() {
    for (;;) {
        if (!selection || position == selection->end()) {
            if (focusSeen || excludeFocus) return nullptr;
            focusSeen = true;
            return focus;
        }
        IObjectDoc* element = *position++;
        if (!queryLayerDoc(element)) continue;
        if (focusSeen || element != focus) return element;
        focusSeen = true;
        if (!excludeFocus) return element;
    }
}

void addZonesOfLayers(DocumentSelection& selection, IObjectDoc* layer) {
    ILayerDoc* layerDoc = queryILayerDoc(layer);
    if (!layerDoc) return;
    for (int32 i = 0; i < layerDoc->getSubLayerCount(); ++i)
        addZonesOfLayers(selection, layerDoc->getSubLayer(i));
    for (int32 i = 0; i < layerDoc->getZoneCount(); ++i) {
        IObjectDoc* zone = layerDoc->getZone(i);
        if (zone && queryZoneDoc(zone)) selection.insert(zone);
    }
}

void countZonesBelow(int32& total, IObjectDoc* layer) {
    ILayerDoc* layerDoc = queryILayerDoc(layer);
    if (!layerDoc) return;
    for (int32 i = 0; i < layerDoc->getSubLayerCount(); ++i)
        countZonesBelow(total, layerDoc->getSubLayer(i));
    for (int32 i = 0; i < layerDoc->getSubLayerCount(); ++i)
        if (ILayerDoc* sub = queryILayerDoc(layerDoc->getSubLayer(i))) total += sub->getZoneCount();
}

bool LayerNumbering::number(IObjectDoc* doc) {
    ++counter;
    if (insertMode) {
        numbers[doc] = counter;
        return false;
    }
    auto found = numbers.find(doc);
    if (found == numbers.end()) return false;
    found->second = counter;
    ++renumbered;
    return renumbered >= static_cast<int32>(numbers.size());
}

IObjectDoc* renumberDocs(LayerNumbering& state, IObjectDoc* layer) {
    ILayerDoc* layerDoc = queryILayerDoc(layer);
    if (!layerDoc) return nullptr;
    for (int32 i = 0; i < layerDoc->getSubLayerCount(); ++i)
        if (IObjectDoc* stop = renumberDocs(state, layerDoc->getSubLayer(i))) return stop;
    for (int32 i = 0; i < layerDoc->getSubLayerCount(); ++i) {
        IObjectDoc* sub = layerDoc->getSubLayer(i);
        if (state.number(sub)) return sub;
    }
    return nullptr;
}

} // namespace Ombrix
