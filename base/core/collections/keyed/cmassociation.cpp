#include "base/core/collections/keyed/cmassociation.h"

#include "base/core/archive/fobjectarchive.h"
#include "base/core/attributes/fattributes.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(CmAssociation, CmObject)

namespace {

CmObject* cloneOf(const CmObject* object) {
    return object ? object->clone() : nullptr;
}

const CmAssociation* asAssociation(const CmObject* other) {
    return other && other->isTypeOf(CmAssociation::staticClassName(), true) ? static_cast<const CmAssociation*>(other)
                                                                            : nullptr;
}

} // namespace

CmAssociation::CmAssociation(const CmAssociation& source)
    : CmObject(source), key(cloneOf(source.key)), object(cloneOf(source.object)) {}

CmAssociation& CmAssociation::operator=(const CmAssociation& source) {
    if (&source == this) return *this;
    key = cloneOf(source.key);
    object = cloneOf(source.object);
    return *this;
}

CmAssociation::~CmAssociation() {
    releaseReadReferences();
}

void CmAssociation::passReadReferences() {
    readKey = nullptr;
    readObject = nullptr;
}

void CmAssociation::releaseReadReferences() {
    CmObject* heldKey = readKey;
    CmObject* heldObject = readObject;
    passReadReferences();
    if (heldKey) heldKey->release();
    if (heldObject) heldObject->release();
}

bool CmAssociation::equals(const CmObject* other) const {
    const CmAssociation* association = asAssociation(other);
    return association && key && key->equals(association->key);
}

int32 CmAssociation::compare(const CmObject* other) const {
    const CmAssociation* association = asAssociation(other);
    if (!association || !key) return -1;
    return key->compare(association->key);
}

uint32 CmAssociation::hash(uint32 size) const {
    return key ? key->hash(size) : CmObject::hash(size);
}

bool CmAssociation::read(FObjectArchive& archive) {
    CmObject* newKey = archive.readObject(CmObject::staticClassName(), true);
    CmObject* newObject = archive.readObject(CmObject::staticClassName(), true);
    // Released after the new pair is read, so that an object read again is not freed in between.
    releaseReadReferences();
    key = readKey = newKey;
    object = readObject = newObject;
    return key && object;
}

bool CmAssociation::write(FObjectArchive& archive) {
    const bool keyWritten = archive.writeObject(key, true);
    const bool objectWritten = archive.writeObject(object, true);
    return keyWritten && objectWritten;
}

bool CmAssociation::storeAttributes(FAttributes& attributes) {
    attributes.setObjectIfValid("Key", key, false);
    attributes.setObjectIfValid("Obj", object, false);
    return true;
}

bool CmAssociation::restoreAttributes(FAttributes& attributes) {
    // Each comes with a reference of its own, held as with the objects read from an archive. A pair
    // stored by a caller is not released; one read or restored before is.
    CmObject* newKey = attributes.getObjectOfType("Key");
    CmObject* newObject = attributes.getObjectOfType("Obj");
    releaseReadReferences();
    key = readKey = newKey;
    object = readObject = newObject;
    return true;
}

} // namespace Korvane
