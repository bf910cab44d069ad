#include "base/core/collections/keyed/cmbtreedictionary.h"

#include "base/core/collections/keyed/dictionaryentries.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(CmBTreeDictionary, CmBTree)

namespace {
using Entries = DictionaryEntries<CmBTree>;
} // namespace

CmBTreeDictionary::CmBTreeDictionary(int32 order) : CmBTree(order) {}

CmBTreeDictionary::CmBTreeDictionary(const CmBTreeDictionary& source) : CmBTree(source.getOrder()) {
    addAll(&source);
}

CmBTreeDictionary& CmBTreeDictionary::operator=(const CmBTreeDictionary& source) {
    CmBTree::operator=(source);
    return *this;
}

CmBTreeDictionary::~CmBTreeDictionary() {
    removeAll();
}

bool CmBTreeDictionary::add(CmObject* object) {
    return Entries::addEntry(*this, object);
}

bool CmBTreeDictionary::add(CmObject* key, CmObject* value) {
    return Entries::addPair(*this, key, value);
}

bool CmBTreeDictionary::replaceValue(const CmObject* key, CmObject* value) {
    return Entries::replaceValue(*this, key, value);
}

CmObject* CmBTreeDictionary::findEqual(const CmObject* key) const {
    return Entries::keyOf(*this, key);
}

CmObject* CmBTreeDictionary::valueOf(const CmObject* key) const {
    return Entries::valueOf(*this, key);
}

bool CmBTreeDictionary::contains(const CmObject* key) const {
    return Entries::lookup(*this, key) != nullptr;
}

bool CmBTreeDictionary::remove(CmObject* key) {
    return Entries::removeKey(*this, key);
}

int32 CmBTreeDictionary::countEqual(const CmObject* key) const {
    return Entries::countKey(*this, key);
}

void CmBTreeDictionary::removeAll() {
    Entries::removeAllEntries(*this);
}

bool CmBTreeDictionary::addAll(const CmContainer* source) {
    return Entries::addAllEntries(*this, source);
}

} // namespace Korvane
