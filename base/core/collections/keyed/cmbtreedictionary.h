// The ordered dictionary: CmAssociation entries in a B-tree, ordered by key.
#pragma once

#include "base/core/collections/keyed/cmbtree.h"
#include "base/core/collections/keyed/dictionaryentries.h"

namespace Korvane {

// Key/value entries (CmAssociation objects), at most one per key, kept in a B-tree ordered by the
// keys' compare. The entry handling and the references are DictionaryEntries'.
class CmBTreeDictionary : public DictionaryEntries<CmBTree> {
    KR_DECLARE_CMOBJECT(CmBTreeDictionary, CmBTree)

    explicit CmBTreeDictionary(int32 order = 3);
    // The same order, then addAll (source).
    CmBTreeDictionary(const CmBTreeDictionary& source);
    // removeAll, the source's order, then addAll (source).
    CmBTreeDictionary& operator=(const CmBTreeDictionary& source);
    ~CmBTreeDictionary() override;
};

} // namespace Korvane
