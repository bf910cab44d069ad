#include "base/io/files/ffileiteratorservice.h"

#include "base/io/files/ffileiterator.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/paths/fpath.h"

#include <new>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(FFileIteratorService, CmObject)

namespace {
// The registration without a name under the interface's identifier.
FObject* newIteratorService() {
    return new (std::nothrow) FFileIteratorService;
}
MetaClass iteratorServiceRecord(nullptr, &newIteratorService, IFileIteratorService::iid.toTUID());
} // namespace

FFileIteratorService::FFileIteratorService(const FFileIteratorService&) : CmObject(), IFileIteratorService() {}

FFileIteratorService::~FFileIteratorService() {
    if (iterator) iterator->release();
}

tresult FFileIteratorService::queryInterface(const TUID queryIid, void** obj) {
    KR_QUERY_INTERFACE(queryIid, obj, IFileIteratorService)
    return CmObject::queryInterface(queryIid, obj);
}

tresult FFileIteratorService::setFolder(FUnknown* folder, uint8 option) {
    void* answer = nullptr;
    if (!folder || folder->queryInterface(FObject::iid.toTUID(), &answer) != kResultOk || !answer)
        return kInvalidArgument;
    auto* object = static_cast<FObject*>(answer);
    if (!object->isTypeOf("FPath", true)) {
        object->release();
        return kInvalidArgument;
    }
    if (iterator) iterator->release();
    iterator = FNFileSystem::instance().newIterator(static_cast<FPath*>(object), option);
    object->release();
    return iterator ? kResultOk : kInternalError;
}

IPath* FFileIteratorService::next() {
    if (!iterator) return nullptr;
    FPath* entry = iterator->next();
    return entry ? static_cast<IPath*>(entry) : nullptr;
}

tresult FFileIteratorService::reset() {
    if (!iterator) return kNotInitialized;
    iterator->reset();
    return kResultOk;
}

} // namespace Korvane
