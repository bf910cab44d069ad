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
// table, equals for the list). The protocol's key-taking operations (findEqual, contains, remove,
// countEqual) take a key, not an association; add takes an association.
//
// References. The dictionary always owns its association objects (it releases them on removal in every
// mode). Keys and values follow the mode: in modes 1 and 2 the dictionary takes over the references
// the caller hands in and releases keys and values when entries go; in mode 0 it never touches them.
// In mode 2 an association may be shared with another dictionary (a copy); its key and value are then
// released only when the last dictionary lets the association go.
template <class Base> class DictionaryEntries : public Base {
public:
    using Base::Base;

    // An association whose key is not stored yet; false for null, for anything else, or for a key
    // already present.
    bool add(CmObject* object) override {
        if (!object || !object->isTypeOf(CmAssociation::staticClassName(), true)) return false;
        if (Base::findEqual(object)) return false;
        return Base::add(object);
    }

    // A new association of the two; false when the key is already present.
    bool add(CmObject* key, CmObject* value) {
        CmAssociation* entry = new (std::nothrow) CmAssociation(key, value);
        if (!entry) return false;
        if (Base::findEqual(entry) || !Base::add(entry)) {
            entry->release();
            return false;
        }
        // In mode 2 the insertion added the dictionary's reference; the one from new is not needed.
        if (this->getOwnership() == CmContainer::kOwnShared) entry->release();
        return true;
    }

    // Discards the entry's old value by the mode and stores the new one (no reference added).
    bool replaceValue(const CmObject* key, CmObject* value) {
        CmAssociation* entry = lookup(key);
        if (!entry) return false;
        this->releaseElement(entry->getObject());
        entry->setObject(value);
        return true;
    }

    // The stored key object equal to the key, or null.
    CmObject* findEqual(const CmObject* key) const override {
        CmAssociation* entry = lookup(key);
        return entry ? entry->getKey() : nullptr;
    }

    // The value stored under the key, or null.
    CmObject* valueOf(const CmObject* key) const {
        CmAssociation* entry = lookup(key);
        return entry ? entry->getObject() : nullptr;
    }

    bool contains(const CmObject* key) const override { return lookup(key) != nullptr; }

    // Removes the entry of the key and discards it (see the class comment).
    using Base::remove;
    bool remove(CmObject* key) override;

    int32 countEqual(const CmObject* key) const override {
        if (!key) return 0;
        CmAssociation probe(const_cast<CmObject*>(key), nullptr);
        return Base::countEqual(&probe);
    }

    // Discards every entry; the mode stays.
    void removeAll() override;

    // As the container's, except that in mode 0 the dictionary makes its own associations of the
    // source's keys and values: takes the source's mode and adds its elements through add, clones in
    // mode 1, the associations themselves in mode 2, and in mode 0 new associations of the same key and
    // value (the dictionary releases its associations, so it must not take over another container's).
    bool addAll(const CmContainer* source) override;

protected:
    static CmAssociation* asAssociation(CmObject* object) { return dynamic_cast<CmAssociation*>(object); }

    // The entry whose key equals the given one, or null (also for a null key).
    CmAssociation* lookup(const CmObject* key) const {
        if (!key) return nullptr;
        CmAssociation probe(const_cast<CmObject*>(key), nullptr);
        return asAssociation(Base::findEqual(&probe));
    }

private:
    static void releaseIfSet(CmObject* object) {
        if (object) object->release();
    }

    // Releases the key and value of an entry.
    static void releaseContent(CmAssociation* entry) {
        releaseIfSet(entry->getKey());
        releaseIfSet(entry->getObject());
    }

    void setMode(int16 mode) {
        if (mode == CmContainer::kOwnShared)
            this->setShared(true);
        else
            this->setOwnership(mode == CmContainer::kOwnOwning);
    }

    template <class Function> void forEachElement(Function function) const {
        std::unique_ptr<CmIterator> iterator(Base::newIterator());
        if (!iterator) return;
        while (!iterator->isDone())
            function(iterator->next());
    }
};

template <class Base> bool DictionaryEntries<Base>::remove(CmObject* key) {
    CmAssociation* entry = lookup(key);
    if (!entry) return false;
    CmObject* entryKey = entry->getKey();
    CmObject* entryValue = entry->getObject();
    switch (this->getOwnership()) {
    case CmContainer::kOwnOwning:
        if (!Base::remove(static_cast<CmObject*>(entry))) return false;
        releaseIfSet(entryKey);
        releaseIfSet(entryValue);
        return true;
    case CmContainer::kOwnShared: {
        entry->addRef();
        bool removed = Base::remove(static_cast<CmObject*>(entry));
        bool last = entry->release() == 0;
        if (removed && last) {
            releaseIfSet(entryKey);
            releaseIfSet(entryValue);
        }
        return removed;
    }
    default:
        if (!Base::remove(static_cast<CmObject*>(entry))) return false;
        entry->release();
        return true;
    }
}

template <class Base> void DictionaryEntries<Base>::removeAll() {
    const int16 mode = this->getOwnership();
    if (mode == CmContainer::kOwnOwning) {
        forEachElement([](CmObject* element) {
            if (CmAssociation* entry = asAssociation(element)) releaseContent(entry);
        });
        Base::removeAll();
    } else if (mode == CmContainer::kOwnShared) {
        // Each entry lets go of its association; key and value go with the last reference to it.
        forEachElement([](CmObject* element) {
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
        this->setOwnership(false);
        Base::removeAll();
        this->setShared(true);
    } else {
        // The association objects are the dictionary's own in every mode.
        this->setOwnership(true);
        Base::removeAll();
        this->setOwnership(false);
    }
}

template <class Base> bool DictionaryEntries<Base>::addAll(const CmContainer* source) {
    if (!source) return false;
    const int16 mode = source->getOwnership();
    setMode(mode);
    std::unique_ptr<CmIterator> iterator(source->newIterator());
    if (!iterator) return true;
    int32 remaining = source->count();
    while (remaining-- > 0 && !iterator->isDone()) {
        CmObject* element = iterator->next();
        if (!element) continue;
        if (mode == CmContainer::kOwnOwning) {
            CmObject* copy = element->clone();
            if (copy && !add(copy)) {
                if (CmAssociation* entry = asAssociation(copy)) releaseContent(entry);
                copy->release();
            }
        } else if (mode == CmContainer::kOwnShared) {
            add(element);
        } else if (CmAssociation* entry = asAssociation(element)) {
            CmAssociation* pair = new (std::nothrow) CmAssociation(entry->getKey(), entry->getObject());
            if (pair && !add(pair)) pair->release();
        }
    }
    return true;
}

} // namespace Korvane
