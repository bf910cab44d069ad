#include "base/core/object/metaclass.h"

#include "base/core/object/classfactory.h"
#include "base/core/object/fobject.h"

namespace Korvane {

MetaClass::MetaClass(const char8* className, CreateFunction createFunction, const char8* classId,
                     const MetaClass* parent, uint16 version) noexcept
    : className(className), persistentName(className), classId(classId), createFunction(createFunction), parent(parent),
      version(version) {
    // Records without creation function and parent are lookup keys and stay unregistered.
    if (createFunction || parent) registerWithFactory();
}

MetaClass::MetaClass(MetaClass& aliased, const char8* aliasName) noexcept
    : className(aliasName), persistentName(aliasName), classId(), createFunction(aliased.createFunction),
      parent(nullptr), version(0) {
    aliased.persistentName = aliasName;
    if (createFunction) registerWithFactory();
}

void MetaClass::registerWithFactory() noexcept {
    if (ClassFactory* factory = ClassFactory::instance(true)) factory->registerClass(this);
}

bool MetaClass::isTypeOf(const char8* name) const noexcept {
    for (const MetaClass* record = this; record; record = record->parent)
        if (classNameEquals(name, record->className)) return true;
    return false;
}

FObject* MetaClass::createInstance() const {
    return createFunction ? createFunction() : nullptr;
}

} // namespace Korvane
