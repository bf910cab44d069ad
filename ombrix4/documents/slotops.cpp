#include "ombrix4/documents/slotops.h"

namespace Ombrix {

int32 getSlotIndexInInstance(IObjectDoc* slot) {
    IInstanceDoc* instance = slot ? queryIInstanceDoc(slot->getParent()) : nullptr;
    if (!instance) return -1;
    for (int32 i = 0; i < instance->getSlotCount(); ++i)
        if (instance->getSlot(i) == slot) return i;
    return -1;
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
