#include "base/core/object/cmobject.h"

#include <cstdint>

namespace Korvane {

MetaClass CmObject::metaClassRecord("CmObject", &CmObject::newInstance, nullptr, nullptr, 0);

FObject* CmObject::newInstance() {
    return new (std::nothrow) CmObject;
}

CmObject::~CmObject() = default;

void CmObject::update(FUnknown* changed, int32 message) {
    // The caller keeps the changed object alive during the call.
    if (CmObject* object = fromUnknown(changed)) update(object, message);
}

CmObject* CmObject::fromUnknown(FUnknown* unknown) {
    void* answer = nullptr;
    if (!unknown || unknown->queryInterface(FObject::iid.toTUID(), &answer) != kResultOk || !answer) return nullptr;
    FObject* object = static_cast<FObject*>(answer);
    object->release(); // the caller keeps the object alive
    return object->isTypeOf(CmObject::staticClassName(), true) ? static_cast<CmObject*>(object) : nullptr;
}

bool CmObject::equals(const CmObject* other) const {
    return other == this;
}

int32 CmObject::compare(const CmObject* other) const {
    auto own = reinterpret_cast<std::uintptr_t>(this);
    auto theirs = reinterpret_cast<std::uintptr_t>(other);
    if (own == theirs) return 0;
    return own > theirs ? 1 : -1;
}

uint32 CmObject::hash(uint32 size) const {
    if (size == 0) return 0;
    return static_cast<uint32>((static_cast<uint64>(reinterpret_cast<std::uintptr_t>(this)) >> 4) % size);
}

void CmObject::update(CmObject* /*changed*/, int32 /*message*/) {}

bool CmObject::read(FObjectArchive& /*archive*/) {
    return true;
}

bool CmObject::write(FObjectArchive& /*archive*/) {
    return true;
}

bool CmObject::storeAttributes(FAttributes& /*attributes*/) {
    return false;
}

bool CmObject::restoreAttributes(FAttributes& /*attributes*/) {
    return false;
}

bool CmObject::notify(FMessage& /*message*/) {
    return false;
}

const MetaClass* CmObject::getMetaClass() const {
    return &metaClassRecord;
}

CmObject* CmObject::clone() const {
    return new (std::nothrow) CmObject(*this);
}

} // namespace Korvane
