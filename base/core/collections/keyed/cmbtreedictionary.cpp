#include "base/core/collections/keyed/cmbtreedictionary.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(CmBTreeDictionary, CmBTree)

CmBTreeDictionary::CmBTreeDictionary(int32 order) : DictionaryEntries(order) {}

CmBTreeDictionary::CmBTreeDictionary(const CmBTreeDictionary& source) : DictionaryEntries(source.getOrder()) {
    addAll(&source);
}

CmBTreeDictionary& CmBTreeDictionary::operator=(const CmBTreeDictionary& source) {
    CmBTree::operator=(source);
    return *this;
}

CmBTreeDictionary::~CmBTreeDictionary() {
    removeAll();
}

} // namespace Korvane
