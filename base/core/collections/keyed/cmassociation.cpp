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

CmAssociation::~CmAssociation() = default;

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
    key = archive.readObject(CmObject::staticClassName(), true);
    object = archive.readObject(CmObject::staticClassName(), true);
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
    // Each comes with a reference of its own, kept (and left to whoever disposes of the pair) as with
    // the objects read from an archive. The previous pair is not released.
    key = attributes.getObjectOfType("Key");
    object = attributes.getObjectOfType("Obj");
    return true;
}

} // namespace Korvane
