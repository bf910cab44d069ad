#include "base/core/collections/keyed/cmdictionary.h"

#include "base/core/collections/keyed/dictionaryentries.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(CmDictionary, CmDLinkedList)

namespace {
using Entries = DictionaryEntries<CmDLinkedList>;
} // namespace

CmDictionary::CmDictionary(const CmDictionary& source) : CmDLinkedList() {
    addAll(&source);
}

CmDictionary& CmDictionary::operator=(const CmDictionary& source) {
    CmDLinkedList::operator=(source);
    return *this;
}

CmDictionary::~CmDictionary() {
    removeAll();
}

bool CmDictionary::add(CmObject* object) {
    return Entries::addEntry(*this, object);
}

bool CmDictionary::add(CmObject* key, CmObject* value) {
    return Entries::addPair(*this, key, value);
}

bool CmDictionary::replaceValue(const CmObject* key, CmObject* value) {
    return Entries::replaceValue(*this, key, value);
}

CmObject* CmDictionary::findEqual(const CmObject* key) const {
    return Entries::keyOf(*this, key);
}

CmObject* CmDictionary::valueOf(const CmObject* key) const {
    return Entries::valueOf(*this, key);
}

CmObject* CmDictionary::keyOf(const CmObject* value) const {
    if (!value) return nullptr;
    for (const Node* node = firstNode; node; node = node->next) {
        const CmAssociation* entry = Entries::asAssociation(node->object);
        if (entry && entry->getObject() && entry->getObject()->equals(value)) return entry->getKey();
    }
    return nullptr;
}

bool CmDictionary::contains(const CmObject* key) const {
    return Entries::lookup(*this, key) != nullptr;
}

bool CmDictionary::remove(CmObject* key) {
    return Entries::removeKey(*this, key);
}

bool CmDictionary::remove(CmIterator* iterator) {
    CmObject* element = iterator ? iterator->current() : nullptr;
    return element && CmDLinkedList::remove(element);
}

bool CmDictionary::removeAt(int32 index) {
    CmObject* element = at(index);
    return element && CmDLinkedList::remove(element);
}

int32 CmDictionary::countEqual(const CmObject* key) const {
    return Entries::countKey(*this, key);
}

void CmDictionary::removeAll() {
    Entries::removeAllEntries(*this);
}

bool CmDictionary::addAll(const CmContainer* source) {
    return Entries::addAllEntries(*this, source);
}

} // namespace Korvane
