#include "base/core/values/cmdelegatingunknown.h"

#include "base/core/attributes/fattributes.h"
#include "base/core/object/classfactory.h"
#include "base/core/object/componenthook.h"
#include "base/core/object/ipersistent.h"
#include "base/core/object/iptr.h"
#include "base/core/values/cmuid.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(CmDelegatingUnknown, CmObject)

namespace {

// The object's IPersistent with a reference for the caller, or null.
IPtr<IPersistent> persistentOf(FUnknown* object) {
    IPtr<IPersistent> persistent;
    persistent.queryFrom(object);
    return persistent;
}

// A new, empty attribute list (made through the class factory: the list lives in the file layer).
IPtr<FAttributes> newAttributes() {
    ClassFactory* factory = ClassFactory::instance();
    FObject* made = factory ? factory->createInstanceByName(FAttributes::staticClassName()) : nullptr;
    if (!made) return {};
    if (!made->isTypeOf(FAttributes::staticClassName(), true)) {
        made->release();
        return {};
    }
    return IPtr<FAttributes>(static_cast<FAttributes*>(made), false);
}

bool classIdOf(IPersistent* persistent, FUID& classId) {
    TUID bytes = {};
    if (persistent->getClassID(bytes) != kResultOk) return false;
    classId = FUID(bytes);
    return true;
}

} // namespace

CmDelegatingUnknown::CmDelegatingUnknown(FUnknown* wrapped, IWrapperObserver* observer)
    : wrapped(wrapped), observer(observer) {
    if (wrapped) wrapped->addRef();
    if (observer) observer->addUse(this);
}

CmDelegatingUnknown::CmDelegatingUnknown(const CmDelegatingUnknown& other)
    : CmObject(other), wrapped(other.wrapped), observer(nullptr) {
    if (wrapped) wrapped->addRef();
}

CmDelegatingUnknown::~CmDelegatingUnknown() {
    if (wrapped) wrapped->release();
    wrapped = nullptr;
    if (observer) observer->releaseUse(this);
}

tresult CmDelegatingUnknown::queryInterface(const TUID queryIid, void** obj) {
    if (wrapped) return wrapped->queryInterface(queryIid, obj);
    if (obj) *obj = nullptr;
    return kNoInterface;
}

bool CmDelegatingUnknown::equals(const CmObject* other) const {
    if (other == this) return true;
    if (!other || !wrapped || !other->isTypeOf(staticClassName(), true)) return false;
    return static_cast<const CmDelegatingUnknown*>(other)->wrapped == wrapped;
}

void CmDelegatingUnknown::replaceByNewInstance(const FUID& classId) {
    if (wrapped) wrapped->release();
    wrapped = ComponentHook::createObject(classId, false);
}

bool CmDelegatingUnknown::write(FObjectArchive& archive) {
    IPtr<IPersistent> persistent = persistentOf(wrapped);
    if (!persistent) return false;
    IPtr<FAttributes> attributes = newAttributes();
    FUID classId;
    if (!attributes || persistent->saveAttributes(attributes.get()) != kResultOk ||
        !classIdOf(persistent.get(), classId))
        return false;
    if (!CmUID(classId).write(archive)) return false;
    return attributes->write(archive);
}

bool CmDelegatingUnknown::read(FObjectArchive& archive) {
    CmUID classId;
    if (!classId.read(archive)) return false;
    replaceByNewInstance(classId.getUID());
    // The list follows the identifier whatever the class: read it in any case, so that the archive goes
    // on behind this record even when the class is unknown here.
    IPtr<FAttributes> attributes = newAttributes();
    if (!attributes || !attributes->read(archive)) return false;
    IPtr<IPersistent> persistent = persistentOf(wrapped);
    return persistent && persistent->loadAttributes(attributes.get()) == kResultOk;
}

bool CmDelegatingUnknown::storeAttributes(FAttributes& attributes) {
    IPtr<IPersistent> persistent = persistentOf(wrapped);
    FUID classId;
    if (!persistent || !classIdOf(persistent.get(), classId)) return false;
    CmUID(classId).storeAttributes(attributes);
    IPtr<FAttributes> objectData = newAttributes();
    if (!objectData || persistent->saveAttributes(objectData.get()) != kResultOk) return false;
    // The target takes over the list's reference.
    objectData->addRef();
    if (attributes.setObject("ObjData", objectData.get(), true)) return true;
    objectData->release();
    return false;
}

bool CmDelegatingUnknown::restoreAttributes(FAttributes& attributes) {
    CmUID classId;
    if (!classId.restoreAttributes(attributes)) return false;
    replaceByNewInstance(classId.getUID());
    IPtr<IPersistent> persistent = persistentOf(wrapped);
    if (!persistent) return false;
    FAttributes* objectData = attributes.getAttributes("ObjData");
    return objectData && persistent->loadAttributes(objectData) == kResultOk;
}

} // namespace Korvane
