// The simple dictionary: CmAssociation entries in a doubly linked list, found by a linear walk.
#pragma once

#include "base/core/collections/keyed/dictionaryentries.h"
#include "base/core/collections/lists/cmdlinkedlist.h"

namespace Korvane {

// Key/value entries (CmAssociation objects), at most one per key, in insertion order; keys are matched
// with the stored key's equals by walking the list. The entry handling and the references are
// DictionaryEntries'.
class CmDictionary : public DictionaryEntries<CmDLinkedList> {
    KR_DECLARE_CMOBJECT(CmDictionary, CmDLinkedList)

    CmDictionary() noexcept = default;
    // An empty dictionary, then addAll (source).
    CmDictionary(const CmDictionary& source);
    // The list's assignment: removeAll, then addAll (source).
    CmDictionary& operator=(const CmDictionary& source);
    ~CmDictionary() override;

    // The key of the first entry whose value is set and equals (value) holds, or null.
    CmObject* keyOf(const CmObject* value) const;
    // Remove the association the iterator stands on, or the one at the index, and discard it by the
    // mode; its key and value are left alone.
    using DictionaryEntries::remove;
    bool remove(CmIterator* iterator) override;
    bool removeAt(int32 index) override;
};

} // namespace Korvane
