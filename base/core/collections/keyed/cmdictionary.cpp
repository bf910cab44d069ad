#include "base/core/collections/keyed/cmdictionary.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(CmDictionary, CmDLinkedList)

CmDictionary::CmDictionary(const CmDictionary& source) : DictionaryEntries() {
    addAll(&source);
}

CmDictionary& CmDictionary::operator=(const CmDictionary& source) {
    CmDLinkedList::operator=(source);
    return *this;
}

CmDictionary::~CmDictionary() {
    removeAll();
}

CmObject* CmDictionary::keyOf(const CmObject* value) const {
    if (!value) return nullptr;
    for (const Node* node = firstNode; node; node = node->next) {
        const CmAssociation* entry = asAssociation(node->object);
        if (entry && entry->getObject() && entry->getObject()->equals(value)) return entry->getKey();
    }
    return nullptr;
}

bool CmDictionary::remove(CmIterator* iterator) {
    CmObject* element = iterator ? iterator->current() : nullptr;
    return element && CmDLinkedList::remove(element);
}

bool CmDictionary::removeAt(int32 index) {
    CmObject* element = at(index);
    return element && CmDLinkedList::remove(element);
}

} // namespace Korvane
