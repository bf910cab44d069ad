#include "base/core/attributes/attributesarchive.h"

#include "base/core/attributes/fattributes.h"
#include "base/core/attributes/fxmlobject.h"

namespace Korvane {

AttributesArchive::~AttributesArchive() = default;

bool AttributesArchive::addReferenceRoot(const char8* name, CmObject* object) {
    return referenceRoots.setObject(name, object, RootList::kPlain);
}

bool AttributesArchive::addContentRoot(const char8* name, CmObject* object) {
    return contentRoots.setObject(name, object, RootList::kPlain);
}

CmObject* AttributesArchive::getReferenceRoot(const char8* name, const char8* className) {
    FStringIDAttribute* entry = referenceRoots.find(name);
    CmObject* object = entry ? FXmlObject::resolve(entry->resolveObject()) : nullptr;
    if (!object || (className && !object->isTypeOf(className, true))) return nullptr;
    object->addRef();
    return object;
}

bool AttributesArchive::restoreFromContentRoot(const char8* name, CmObject* object) {
    FStringIDAttribute* entry = contentRoots.find(name);
    FAttributes* attributes = entry ? FAttributes::castFrom(entry->resolveObject()) : nullptr;
    return attributes && object && object->restoreAttributes(*attributes);
}

} // namespace Korvane
