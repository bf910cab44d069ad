// The hashed dictionary: CmAssociation entries in a hash table, found by the key's hash and equals.
#pragma once

#include "base/core/collections/keyed/cmhashtable.h"
#include "base/core/collections/keyed/dictionaryentries.h"

namespace Korvane {

// Key/value entries (CmAssociation objects), at most one per key, spread over the buckets of a hash
// table by the key's hash; keys are matched with the stored key's equals. The entry handling and the
// references are DictionaryEntries'.
class CmHashDictionary : public DictionaryEntries<CmHashTable> {
    KR_DECLARE_CMOBJECT(CmHashDictionary, CmHashTable)

    explicit CmHashDictionary(int32 bucketCount = 10);
    // The source's bucket count, auto-grow flag and hash function, then addAll (source).
    CmHashDictionary(const CmHashDictionary& source);
    // The table's assignment: removeAll, the source's hash function and bucket count, addAll (source).
    CmHashDictionary& operator=(const CmHashDictionary& source);
    ~CmHashDictionary() override;
};

} // namespace Korvane
