// For the fuzz targets of the attribute readers: what the object wrappers a tree leads to are like.
// - Whether they carry each identity once. Input may repeat an identity for different records; the readers
//   keep every record and bind references to the first, and the writers write each record under its
//   identity again, so such a document has no single meaning to come back to: the targets promise no
//   identical round trip for it.
// - Whether a reference found no object. It has no written form of its own (a writer leaves it out, writes
//   it as a reference to nothing, or refuses the tree), so what is written stands for less than was read.
#pragma once

#include "base/core/attributes/fattributes.h"
#include "base/core/attributes/fattrlist.h"
#include "base/core/attributes/fxmlobject.h"

#include <unordered_set>

namespace Korvane::FuzzSupport {

class WrapperSurvey {
public:
    void visit(FAttributes* tree) {
        if (!tree || !seen.insert(tree).second) return;
        FAttributes::EntryList& entries = tree->getAttributeList();
        for (int32 i = 0; i < entries.count(); ++i)
            if (FStringIDAttribute* entry = entries.at(i)) visitObject(entry->getObject());
    }

    void visitObject(CmObject* object) {
        if (!object || seen.count(object)) return;
        if (FAttributes* nested = FAttributes::castFrom(object)) return visit(nested);
        if (object->isTypeOf(FObjectList::staticClassName(), true)) {
            auto* list = static_cast<FObjectList*>(object);
            for (int32 i = 0; i < list->count(); ++i)
                visitObject(list->at(i));
        } else if (object->isTypeOf(FSubList::staticClassName(), true)) {
            auto* list = static_cast<FSubList*>(object);
            for (int32 i = 0; i < list->count(); ++i)
                visitObject(list->at(i));
        } else if (object->isTypeOf(FXmlReference::staticClassName(), true)) {
            seen.insert(object);
            FXmlObject* target = static_cast<FXmlReference*>(object)->getTarget();
            if (!target) unbound = true;
            visitObject(target);
        } else if (object->isTypeOf(FXmlInstance::staticClassName(), true)) {
            seen.insert(object);
            auto* instance = static_cast<FXmlInstance*>(object);
            if (!identities.insert(instance->getIdentity()).second) repeated = true;
            visit(instance->getStoredAttributes());
        }
    }

    // True when two different records carry the same identity.
    bool isRepeated() const { return repeated; }
    // True when a reference has no target.
    bool hasUnbound() const { return unbound; }

private:
    std::unordered_set<const void*> seen;
    std::unordered_set<uint64> identities;
    bool repeated = false;
    bool unbound = false;
};

} // namespace Korvane::FuzzSupport
