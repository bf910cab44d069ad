// The generic walk over document trees: the kind of the start document decides which children can be
// reached, a flag word selects them, and a visitor decides where the walk ends.
#pragma once

#include "ombrix4/documents/docinterfaces.h"

namespace Ombrix {

enum FindFlags : uint32 {
    kFindSlots = 0x1,
    kFindBankPrograms = 0x2,
    kFindSlotPrograms = 0x4,
    kFindSubLayers = 0x8,
    kFindZones = 0x10,
    kFindModulationMatrix = 0x20,
    kFindModulationRows = 0x40,
    kFindBuses = 0x80,
    kFindInserts = 0x100,
    kFindMidiModules = 0x200,
    kFindOneSubLayerLevel = 0x400,
    kFindEverything = 0xFFFFFBFF,
};

namespace DocumentWalk {

// One walk with one visitor; every operation answers the accepted document or null.
template <class Visitor> class Walker {
public:
    Walker(Visitor& v, uint32 walkFlags) : visitor(v), flags(walkFlags) {}

    IObjectDoc* visit(IObjectDoc* doc) { return doc && visitor(doc) ? doc : nullptr; }

    IObjectDoc* containerPart(IObjectDoc* doc) {
        IModuleContainerDoc* container = queryIModuleContainerDoc(doc);
        if (!container) return nullptr;
        if (flags & kFindMidiModules)
            for (int32 i = 0; i < container->getMidiModuleCount(); ++i)
                if (IObjectDoc* found = visit(container->getMidiModule(i))) return found;
        if (flags & kFindBuses)
            for (int32 i = 0; i < container->getBusCount(); ++i)
                if (IObjectDoc* found = bus(container->getBus(i))) return found;
        return nullptr;
    }

    IObjectDoc* bus(IObjectDoc* doc) {
        if (!doc) return nullptr;
        if (IObjectDoc* found = visit(doc)) return found;
        if (!(flags & kFindInserts)) return nullptr;
        if (IBusDoc* busDoc = queryIBusDoc(doc))
            for (int32 i = 0; i < busDoc->getInsertCount(); ++i)
                if (IObjectDoc* found = visit(busDoc->getInsert(i))) return found;
        return nullptr;
    }

    IObjectDoc* rows(IModulationMatrixDoc* matrix) {
        for (int32 i = 0; i < matrix->getRowCount(); ++i) {
            if (matrix->isRowEmpty(i)) continue;
            if (IObjectDoc* found = visit(matrix->getOrCreateRow(i))) return found;
        }
        return nullptr;
    }

    IObjectDoc* zone(IObjectDoc* doc) {
        if (!doc) return nullptr;
        if (IObjectDoc* found = visit(doc)) return found;
        IZoneDoc* zoneDoc = queryIZoneDoc(doc);
        if (!zoneDoc || !(flags & kFindModulationMatrix)) return nullptr;
        IObjectDoc* matrix = zoneDoc->getModulationMatrix();
        if (!matrix) return nullptr;
        if (IObjectDoc* found = visit(matrix)) return found;
        if (flags & kFindModulationRows)
            if (IModulationMatrixDoc* m = queryIModulationMatrixDoc(matrix)) return rows(m);
        return nullptr;
    }

    IObjectDoc* layer(IObjectDoc* doc) {
        if (!doc) return nullptr;
        if (IObjectDoc* found = visit(doc)) return found;
        if (IObjectDoc* found = containerPart(doc)) return found;
        ILayerDoc* layerDoc = queryILayerDoc(doc);
        if (!layerDoc) return nullptr;
        if (flags & kFindSubLayers) {
            const uint32 saved = flags;
            if (flags & kFindOneSubLayerLevel) flags &= ~static_cast<uint32>(kFindSubLayers);
            IObjectDoc* found = nullptr;
            for (int32 i = 0; i < layerDoc->getSubLayerCount() && !found; ++i)
                found = layer(layerDoc->getSubLayer(i));
            flags = saved;
            if (found) return found;
        }
        if (flags & kFindZones)
            for (int32 i = 0; i < layerDoc->getZoneCount(); ++i)
                if (IObjectDoc* found = zone(layerDoc->getZone(i))) return found;
        return nullptr;
    }

    IObjectDoc* slot(IObjectDoc* doc, bool walkProgram) {
        if (!doc) return nullptr;
        if (IObjectDoc* found = visit(doc)) return found;
        if (IObjectDoc* found = containerPart(doc)) return found;
        if (walkProgram && (flags & kFindSlotPrograms))
            if (ISlotDoc* slotDoc = queryISlotDoc(doc))
                if (IObjectDoc* program = slotDoc->getProgram()) return layer(program);
        return nullptr;
    }

    IObjectDoc* instance(IObjectDoc* doc, IInstanceDoc* inst) {
        if (IObjectDoc* found = visit(doc)) return found;
        if (IObjectDoc* found = containerPart(doc)) return found;
        if (flags & kFindSlots)
            for (int32 i = 0; i < inst->getSlotCount(); ++i)
                if (IObjectDoc* found = slot(inst->getSlot(i), !(flags & kFindBankPrograms))) return found;
        if (flags & kFindBankPrograms)
            if (IBankDoc* bank = queryIBankDoc(inst->getBank()))
                for (int32 i = 0; i < bank->getProgramCount(); ++i)
                    if (IObjectDoc* found = layer(bank->getProgram(i))) return found;
        return nullptr;
    }

    IObjectDoc* start(IObjectDoc* root) {
        if (!root) return nullptr;
        if (queryIZoneDoc(root)) return zone(root);
        if (IModulationMatrixDoc* matrix = queryIModulationMatrixDoc(root)) {
            if (IObjectDoc* found = visit(root)) return found;
            return (flags & kFindModulationRows) ? rows(matrix) : nullptr;
        }
        if (queryILayerDoc(root)) return layer(root);
        if (IInstanceDoc* inst = queryIInstanceDoc(root)) return instance(root, inst);
        if (queryISlotDoc(root)) return slot(root, true);
        if (queryIBusDoc(root)) return bus(root);
        if (queryIModuleContainerDoc(root)) {
            if (IObjectDoc* found = visit(root)) return found;
            return containerPart(root);
        }
        if (queryIEffectModuleDoc(root) || queryIMidiModuleDoc(root)) return visit(root);
        if (IBankDoc* bank = queryIBankDoc(root)) {
            if (IObjectDoc* found = visit(root)) return found;
            for (int32 i = 0; i < bank->getProgramCount(); ++i)
                if (IObjectDoc* found = layer(bank->getProgram(i))) return found;
        }
        return nullptr;
    }

private:
    Visitor& visitor;
    uint32 flags;
};

} // namespace DocumentWalk

// The first document the visitor accepts (a callable taking IObjectDoc* and answering true to accept),
// walking from root through the children the flags select; null when none is accepted or the root is
// of no walked kind. No reference is added to the result.
template <class Visitor> IObjectDoc* findObjectDoc(Visitor&& visitor, IObjectDoc* root, uint32 flags) {
    DocumentWalk::Walker<std::remove_reference_t<Visitor>> walker(visitor, flags);
    return walker.start(root);
}

// Appends every module of the class below root (one reference each) to the list, in walk order.
void collectModuleDocsOfClass(std::vector<IObjectDoc*>& list, IObjectDoc* root, const FUID& classId);
// The first layer below root that has zones, or null.
ILayerDoc* findFirstLayerWithZones(IObjectDoc* root);
// The mean loaded fraction (0 to 1) of the samples of the zones below root that play samples; 1.0 when
// there are none. count (when not null) receives the number of such zones.
float getSampleLoadProgress(IObjectDoc* root, int32* count);

} // namespace Ombrix
