#include "base/core/collections/keyed/cmhashdictionary.h"

#include "base/core/collections/keyed/dictionaryentries.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(CmHashDictionary, CmHashTable)

namespace {
using Entries = DictionaryEntries<CmHashTable>;
} // namespace

CmHashDictionary::CmHashDictionary(int32 bucketCount) : CmHashTable(bucketCount) {}

CmHashDictionary::CmHashDictionary(const CmHashDictionary& source)
    : CmHashTable(source.size(), source.getHashFunction()) {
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

bool CmHashDictionary::add(CmObject* object) {
    return Entries::addEntry(*this, object);
}

bool CmHashDictionary::add(CmObject* key, CmObject* value) {
    return Entries::addPair(*this, key, value);
}

bool CmHashDictionary::replaceValue(const CmObject* key, CmObject* value) {
    return Entries::replaceValue(*this, key, value);
}

CmObject* CmHashDictionary::findEqual(const CmObject* key) const {
    return Entries::keyOf(*this, key);
}

CmObject* CmHashDictionary::valueOf(const CmObject* key) const {
    return Entries::valueOf(*this, key);
}

bool CmHashDictionary::contains(const CmObject* key) const {
    return Entries::lookup(*this, key) != nullptr;
}

bool CmHashDictionary::remove(CmObject* key) {
    return Entries::removeKey(*this, key);
}

int32 CmHashDictionary::countEqual(const CmObject* key) const {
    return Entries::countKey(*this, key);
}

void CmHashDictionary::removeAll() {
    Entries::removeAllEntries(*this);
}

bool CmHashDictionary::addAll(const CmContainer* source) {
    return Entries::addAllEntries(*this, source);
}

} // namespace Korvane
