// The hashed dictionary: CmAssociation entries in a hash table, found by the key's hash and equals.
#pragma once

#include "base/core/collections/keyed/cmhashtable.h"

namespace Korvane {

// Key/value entries (CmAssociation objects), at most one per key, spread over the buckets of a hash
// table by the key's hash; keys are matched with the stored key's equals. The protocol's key-taking
// operations (findEqual, contains, remove, countEqual) take a key, not an association; add takes an
// association.
//
// References: the dictionary owns its association objects in every mode. In modes 1 and 2 it takes over
// the keys and values handed in and releases them when their entries go (in mode 2 with the last
// dictionary sharing the entry); in mode 0 it never touches keys and values.
class CmHashDictionary : public CmHashTable {
    KR_DECLARE_CMOBJECT(CmHashDictionary, CmHashTable)

    explicit CmHashDictionary(int32 bucketCount = 10);
    // The source's bucket count, auto-grow flag and hash function, then addAll (source).
    CmHashDictionary(const CmHashDictionary& source);
    // The table's assignment: removeAll, the source's hash function and bucket count, addAll (source).
    CmHashDictionary& operator=(const CmHashDictionary& source);
    ~CmHashDictionary() override;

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
    bool contains(const CmObject* key) const override;
    // Removes the entry of the key and discards it (see the class comment).
    using CmHashTable::remove;
    bool remove(CmObject* key) override;
    int32 countEqual(const CmObject* key) const override;
    // Discards every entry; the mode stays.
    void removeAll() override;
    // As the container's, except that in mode 0 the dictionary makes its own associations of the
    // source's keys and values.
    bool addAll(const CmContainer* source) override;
};

} // namespace Korvane
