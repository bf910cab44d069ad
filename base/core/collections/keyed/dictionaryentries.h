// The entry handling the three dictionaries share (B-tree, hash table and list dictionaries).
#pragma once

#include "base/core/collections/cmcontainer.h"
#include "base/core/collections/keyed/cmassociation.h"

#include <memory>
#include <new>

namespace Korvane {

// A dictionary stores CmAssociation entries, at most one per key, in a base container (Base) and finds
// them by key through a temporary association that holds the key and no value, so that the base
// container's own search decides what "equal key" means (compare for the tree, hash and equals for the
// table, equals for the list).
//
// References. The dictionary always owns its association objects (it releases them on removal in every
// mode). Keys and values follow the mode: in modes 1 and 2 the dictionary takes over the references
// the caller hands in and releases keys and values when entries go; in mode 0 it never touches them.
// In mode 2 an association may be shared with another dictionary (a copy); its key and value are then
// released only when the last dictionary lets the association go.
template <class Base> class DictionaryEntries {
public:
    static CmAssociation* asAssociation(CmObject* object) { return dynamic_cast<CmAssociation*>(object); }

    // The entry whose key equals the given one, or null (also for a null key).
    static CmAssociation* lookup(const Base& dictionary, const CmObject* key) {
        if (!key) return nullptr;
        CmAssociation probe(const_cast<CmObject*>(key), nullptr);
        return asAssociation(dictionary.Base::findEqual(&probe));
    }

    // An association whose key is not stored yet goes into the base container.
    static bool addEntry(Base& dictionary, CmObject* object) {
        if (!object || !object->isTypeOf(CmAssociation::staticClassName(), true)) return false;
        if (dictionary.Base::findEqual(object)) return false;
        return dictionary.Base::add(object);
    }

    static bool addPair(Base& dictionary, CmObject* key, CmObject* value) {
        CmAssociation* entry = new (std::nothrow) CmAssociation(key, value);
        if (!entry) return false;
        if (dictionary.Base::findEqual(entry) || !dictionary.Base::add(entry)) {
            entry->release();
            return false;
        }
        // In mode 2 the insertion added the dictionary's reference; the one from new is not needed.
        if (dictionary.getOwnership() == CmContainer::kOwnShared) entry->release();
        return true;
    }

    static bool replaceValue(Base& dictionary, const CmObject* key, CmObject* value) {
        CmAssociation* entry = lookup(dictionary, key);
        if (!entry) return false;
        dictionary.releaseElement(entry->getObject());
        entry->setObject(value);
        return true;
    }

    static CmObject* keyOf(const Base& dictionary, const CmObject* key) {
        CmAssociation* entry = lookup(dictionary, key);
        return entry ? entry->getKey() : nullptr;
    }

    static CmObject* valueOf(const Base& dictionary, const CmObject* key) {
        CmAssociation* entry = lookup(dictionary, key);
        return entry ? entry->getObject() : nullptr;
    }

    static bool removeKey(Base& dictionary, const CmObject* key) {
        CmAssociation* entry = lookup(dictionary, key);
        if (!entry) return false;
        CmObject* entryKey = entry->getKey();
        CmObject* entryValue = entry->getObject();
        switch (dictionary.getOwnership()) {
        case CmContainer::kOwnOwning:
            if (!dictionary.Base::remove(static_cast<CmObject*>(entry))) return false;
            releaseIfSet(entryKey);
            releaseIfSet(entryValue);
            return true;
        case CmContainer::kOwnShared: {
            entry->addRef();
            bool removed = dictionary.Base::remove(static_cast<CmObject*>(entry));
            bool last = entry->release() == 0;
            if (removed && last) {
                releaseIfSet(entryKey);
                releaseIfSet(entryValue);
            }
            return removed;
        }
        default:
            if (!dictionary.Base::remove(static_cast<CmObject*>(entry))) return false;
            entry->release();
            return true;
        }
    }

    static int32 countKey(const Base& dictionary, const CmObject* key) {
        if (!key) return 0;
        CmAssociation probe(const_cast<CmObject*>(key), nullptr);
        return dictionary.Base::countEqual(&probe);
    }

    static void removeAllEntries(Base& dictionary) {
        const int16 mode = dictionary.getOwnership();
        if (mode == CmContainer::kOwnOwning) {
            forEachElement(dictionary, [](CmObject* element) {
                if (CmAssociation* entry = asAssociation(element)) {
                    releaseIfSet(entry->getKey());
                    releaseIfSet(entry->getObject());
                }
            });
            dictionary.Base::removeAll();
        } else if (mode == CmContainer::kOwnShared) {
            // Each entry lets go of its association; key and value go with the last reference to it.
            forEachElement(dictionary, [](CmObject* element) {
                CmAssociation* entry = asAssociation(element);
                if (!entry) {
                    element->release();
                    return;
                }
                CmObject* entryKey = entry->getKey();
                CmObject* entryValue = entry->getObject();
                if (entry->release() == 0) {
                    releaseIfSet(entryKey);
                    releaseIfSet(entryValue);
                }
            });
            dictionary.setOwnership(false);
            dictionary.Base::removeAll();
            dictionary.setShared(true);
        } else {
            // The association objects are the dictionary's own in every mode.
            dictionary.setOwnership(true);
            dictionary.Base::removeAll();
            dictionary.setOwnership(false);
        }
    }

    // Takes the source's mode and adds its elements through the dictionary's add: clones in mode 1,
    // the associations themselves in mode 2, and in mode 0 new associations of the same key and value
    // (the dictionary releases its associations, so it must not take over another container's).
    static bool addAllEntries(Base& dictionary, const CmContainer* source) {
        if (!source) return false;
        const int16 mode = source->getOwnership();
        setMode(dictionary, mode);
        std::unique_ptr<CmIterator> iterator(source->newIterator());
        if (!iterator) return true;
        int32 remaining = source->count();
        while (remaining-- > 0 && !iterator->isDone()) {
            CmObject* element = iterator->next();
            if (!element) continue;
            if (mode == CmContainer::kOwnOwning) {
                CmObject* copy = element->clone();
                if (copy && !dictionary.add(copy)) {
                    if (CmAssociation* entry = asAssociation(copy)) {
                        releaseIfSet(entry->getKey());
                        releaseIfSet(entry->getObject());
                    }
                    copy->release();
                }
            } else if (mode == CmContainer::kOwnShared) {
                dictionary.add(element);
            } else if (CmAssociation* entry = asAssociation(element)) {
                CmAssociation* pair = new (std::nothrow) CmAssociation(entry->getKey(), entry->getObject());
                if (pair && !dictionary.add(pair)) pair->release();
            }
        }
        return true;
    }

private:
    static void releaseIfSet(CmObject* object) {
        if (object) object->release();
    }

    static void setMode(CmContainer& container, int16 mode) {
        if (mode == CmContainer::kOwnShared)
            container.setShared(true);
        else
            container.setOwnership(mode == CmContainer::kOwnOwning);
    }

    template <class Function> static void forEachElement(const Base& dictionary, Function function) {
        std::unique_ptr<CmIterator> iterator(dictionary.Base::newIterator());
        if (!iterator) return;
        while (!iterator->isDone())
            function(iterator->next());
    }
};

} // namespace Korvane
