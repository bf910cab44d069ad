#include "base/core/collections/keyed/cmhashdictionary.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(CmHashDictionary, CmHashTable)

CmHashDictionary::CmHashDictionary(int32 bucketCount) : DictionaryEntries(bucketCount) {}

CmHashDictionary::CmHashDictionary(const CmHashDictionary& source)
    : DictionaryEntries(source.size(), source.getHashFunction()) {
    setAutoGrow(source.getAutoGrow());
    addAll(&source);
}

CmHashDictionary& CmHashDictionary::operator=(const CmHashDictionary& source) {
    CmHashTable::operator=(source);
    return *this;
}

CmHashDictionary::~CmHashDictionary() {
    removeAll();
}

} // namespace Korvane
