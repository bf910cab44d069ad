#include "ombrix4/documents/layertransfer.h"

#include "ombrix4/documents/actionprocessor.h"
#include "ombrix4/documents/childmoves.h"
#include "ombrix4/documents/docnaming.h"
#include "ombrix4/documents/layerediting.h"
#include "ombrix4/documents/objectcontext.h"
#include "ombrix4/documents/sharedops.h"
#include "ombrix4/presets/presetattributes.h"

namespace Ombrix {

namespace {

// Takes or copies every child of the kind out of source and inserts it into target through insert;
// false when an insert was refused.
template <class Kind, class Insert> bool transferChildren(typename Kind::Parent* source, bool move, Insert insert) {
    for (int32 i = 0; source && i < Kind::count(source);) {
        IObjectDoc* child = takeOrClone<Kind>(Kind::at(source, i), move);
        if (!child) {
            ++i; // a child that cannot leave stays in source
            continue;
        }
        const bool inserted = Kind::is(child) && insert(child);
        child->release();
        if (!inserted) return false;
        if (!move) ++i;
    }
    return true;
}

} // namespace

bool transferLayerContent(IObjectDoc* source, IObjectDoc* target, bool move, int32 zoneIndex) {
    ILayerDoc* targetLayer = queryILayerDoc(target);
    if (!targetLayer) return false;
    IObjectContext* sourceContext = source && !move ? source->getContext(true) : nullptr;
    if (sourceContext) sourceContext->beforeClone(source);
    ExecuterGroup group(actionProcessorOf(target), kUndoDocument,
                        move ? CommandTitles::kMoveLayer : CommandTitles::kCopyLayer);
    ILayerDoc* sourceLayer = queryILayerDoc(source);
    IModuleContainerDoc* sourceContainer = queryIModuleContainerDoc(source);
    IModuleContainerDoc* targetContainer = queryIModuleContainerDoc(target);

    bool ok = transferChildren<SubLayerKind>(sourceLayer, move, [targetLayer](IObjectDoc* child) {
        return SubLayerKind::insert(targetLayer, targetLayer->getSubLayerCount(), child) >= 0;
    });
    int32 zoneAt = zoneIndex < 0 ? targetLayer->getZoneCount() : zoneIndex;
    ok = ok && transferChildren<ZoneKind>(sourceLayer, move, [targetLayer, &zoneAt](IObjectDoc* child) {
             if (ZoneKind::insert(targetLayer, zoneAt, child) < 0) return false;
             ++zoneAt;
             return true;
         });
    if (ok && targetContainer) {
        ok = transferChildren<MidiModuleKind>(sourceContainer, move, [targetContainer](IObjectDoc* child) {
            return targetContainer->insertMidiModule(targetContainer->getMidiModuleCount(), child) >= 0;
        });
        ok = ok && transferChildren<BusKind>(sourceContainer, move, [targetContainer](IObjectDoc* child) {
                 return targetContainer->insertBus(targetContainer->getBusCount(), child) >= 0;
             });
    }
    if (sourceContext) sourceContext->afterClone(source, target);
    if (!ok) return false;
    return group.close();
}

bool copyLayerInto(IObjectDoc* source, IObjectDoc* target, bool move) {
    if (!source || !target) return false;
    bool ok = target->setName(source->getName());
    ok = copyDocumentAttributes(target, source, true) && ok;
    ok = copyModuleSettings(source, target) && ok;
    ok = transferLayerContent(source, target, move, -1) && ok;
    return ok;
}

ILayerDoc* convertToLayer(IObjectDoc* document) {
    if (!document) return nullptr;
    IObjectDoc* layer = createLayerDoc();
    ILayerDoc* layerDoc = queryILayerDoc(layer);
    // The layer is named before the content moves into it: a layer that cannot be named is released with
    // nothing of the document's in it.
    if (!layerDoc || !copyModuleSettings(document, layer) || !layer->setName(document->getName()) ||
        !transferLayerContent(document, layer, true, -1)) {
        if (layer) layer->release();
        return nullptr;
    }
    // A program gives its name and attributes as well (the document part of a copy).
    if (queryProgramDoc(document))
        if (ObjectDoc* program = queryObjectDocInterface(document)) program->ObjectDoc::clone(layer);
    return layerDoc;
}

} // namespace Ombrix
