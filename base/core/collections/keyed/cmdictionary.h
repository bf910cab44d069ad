// The simple dictionary: CmAssociation entries in a doubly linked list, found by a linear walk.
#pragma once

#include "base/core/collections/lists/cmdlinkedlist.h"

namespace Korvane {

// Key/value entries (CmAssociation objects), at most one per key, in insertion order; keys are matched
// with the stored key's equals by walking the list. The protocol's key-taking operations (findEqual,
// contains, remove, countEqual) take a key, not an association; add takes an association.
//
// References: the dictionary owns its association objects in every mode. In modes 1 and 2 it takes over
// the keys and values handed in and releases them when their entries go (in mode 2 with the last
// dictionary sharing the entry); in mode 0 it never touches keys and values.
class CmDictionary : public CmDLinkedList {
    KR_DECLARE_CMOBJECT(CmDictionary, CmDLinkedList)

    CmDictionary() noexcept = default;
    // An empty dictionary, then addAll (source).
    CmDictionary(const CmDictionary& source);
    // The list's assignment: removeAll, then addAll (source).
    CmDictionary& operator=(const CmDictionary& source);
    ~CmDictionary() override;

    // An association whose key is not stored yet; false for null, for anything else, or for a key
    // already present.
    bool add(CmObject* object) override;
    // A new association of the two; false when the key is already present.
    bool add(CmObject* key, CmObject* value);
    // Discards the entry's old value by the mode and stores the new one (no reference added).
    bool replaceValue(const CmObject* key, CmObject* value);
    // The stored key object equal to the key, or null.
    CmObject* findEqual(const CmObject* key) const override;
    // The value stored under the key, or null.
    CmObject* valueOf(const CmObject* key) const;
    // The key of the first entry whose value is set and equals (value) holds, or null.
    CmObject* keyOf(const CmObject* value) const;
    bool contains(const CmObject* key) const override;
    // Removes the entry of the key and discards it (see the class comment).
    bool remove(CmObject* key) override;
    // Remove the association the iterator stands on, or the one at the index, and discard it by the
    // mode; its key and value are left alone.
    bool remove(CmIterator* iterator) override;
    bool removeAt(int32 index) override;
    int32 countEqual(const CmObject* key) const override;
    // Discards every entry; the mode stays.
    void removeAll() override;
    // As the container's, except that in mode 0 the dictionary makes its own associations of the
    // source's keys and values.
    bool addAll(const CmContainer* source) override;
};

} // namespace Korvane
