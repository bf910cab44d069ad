// Taking child documents out of their parents, handing them over as themselves or as copies, and putting
// them into another parent at a position, for every movable kind of child: sub-layers and zones of layers,
// MIDI modules and buses of module containers, inserts of buses. Run inside an executor group, all of it is
// one undo step.
#pragma once

#include "ombrix4/documents/docinterfaces.h"

namespace Ombrix {

// The list of one child kind on its parent interface.
struct SubLayerKind {
    using Parent = ILayerDoc;
    static int32 count(Parent* p) { return p->getSubLayerCount(); }
    static IObjectDoc* at(Parent* p, int32 i) { return p->getSubLayer(i); }
    static int32 insert(Parent* p, int32 i, IObjectDoc* c) { return p->insertSubLayer(i, queryObjectDocInterface(c)); }
    static bool remove(Parent* p, int32 i) { return p->removeSubLayer(i); }
    static bool is(IObjectDoc* doc) { return queryILayerDoc(doc) != nullptr; }
};
struct ZoneKind {
    using Parent = ILayerDoc;
    static int32 count(Parent* p) { return p->getZoneCount(); }
    static IObjectDoc* at(Parent* p, int32 i) { return p->getZone(i); }
    static int32 insert(Parent* p, int32 i, IObjectDoc* c) { return p->insertZone(i, queryObjectDocInterface(c)); }
    static bool remove(Parent* p, int32 i) { return p->removeZone(i); }
    static bool is(IObjectDoc* doc) { return queryIZoneDoc(doc) != nullptr; }
};
struct MidiModuleKind {
    using Parent = IModuleContainerDoc;
    static int32 count(Parent* p) { return p->getMidiModuleCount(); }
    static IObjectDoc* at(Parent* p, int32 i) { return p->getMidiModule(i); }
    static int32 insert(Parent* p, int32 i, IObjectDoc* c) { return p->insertMidiModule(i, c); }
    static bool remove(Parent* p, int32 i) { return p->removeMidiModule(i); }
    static bool is(IObjectDoc* doc) { return queryIMidiModuleDoc(doc) != nullptr; }
};
struct BusKind {
    using Parent = IModuleContainerDoc;
    static int32 count(Parent* p) { return p->getBusCount(); }
    static IObjectDoc* at(Parent* p, int32 i) { return p->getBus(i); }
    static int32 insert(Parent* p, int32 i, IObjectDoc* c) { return p->insertBus(i, c); }
    static bool remove(Parent* p, int32 i) { return p->removeBus(i); }
    static bool is(IObjectDoc* doc) { return queryIBusDoc(doc) != nullptr; }
};
struct InsertKind {
    using Parent = IBusDoc;
    static int32 count(Parent* p) { return p->getInsertCount(); }
    static IObjectDoc* at(Parent* p, int32 i) { return p->getInsert(i); }
    static int32 insert(Parent* p, int32 i, IObjectDoc* c) { return p->insertInsert(i, c); }
    static bool remove(Parent* p, int32 i) { return p->removeInsert(i); }
    static bool is(IObjectDoc* doc) { return queryIEffectModuleDoc(doc) != nullptr; }
};

// The parent interface of the child's parent for the kind, or null.
template <class Kind> typename Kind::Parent* parentOf(IObjectDoc* child) {
    IObjectDoc* parent = child ? child->getParent() : nullptr;
    return parent ? queryDoc<typename Kind::Parent>(parent) : nullptr;
}

// The child's index in the parent's list of the kind, or -1.
template <class Kind> int32 indexOf(typename Kind::Parent* parent, IObjectDoc* child) {
    if (!parent || Kind::count(parent) <= 0) return -1;
    for (int32 i = 0; i < Kind::count(parent); ++i)
        if (Kind::at(parent, i) == child) return i;
    return -1;
}

// Removes the child from its parent's list of the kind.
template <class Kind> bool detachFromParent(IObjectDoc* child) {
    typename Kind::Parent* parent = parentOf<Kind>(child);
    if (!parent) return false;
    for (int32 i = 0; i < Kind::count(parent); ++i)
        if (Kind::at(parent, i) == child) return Kind::remove(parent, i);
    return false;
}

// With take: the detached child with one reference for the caller (null when the detach failed). Without:
// a copy of the child, in no tree.
template <class Kind> IObjectDoc* takeOrClone(IObjectDoc* child, bool take) {
    if (!child) return nullptr;
    if (!take) return child->clone(nullptr);
    child->addRef();
    if (!detachFromParent<Kind>(child)) {
        child->release();
        return nullptr;
    }
    return child;
}

// Moves the child into the new parent at the index (below 0: at the end); 0, or -1 when the insert did
// not land at that index. The caller holds a reference to the child for the call.
template <class Kind> int32 moveToParent(IObjectDoc* child, typename Kind::Parent* newParent, int32 index) {
    if (!child || !newParent) return -1;
    if (typename Kind::Parent* oldParent = parentOf<Kind>(child)) {
        const int32 at = indexOf<Kind>(oldParent, child);
        if (at >= 0) {
            Kind::remove(oldParent, at);
            if (oldParent == newParent && index >= 0 && at < index) --index;
        }
    }
    if (index < 0) index = Kind::count(newParent);
    return Kind::insert(newParent, index, child) == index ? 0 : -1;
}

// Detaches a document of any movable kind (layer, zone, bus, MIDI module, insert); false for others.
bool detachFromParent(IObjectDoc* doc);

} // namespace Ombrix
