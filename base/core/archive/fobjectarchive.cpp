#include "base/core/archive/fobjectarchive.h"

namespace Korvane {

FObjectArchive::FObjectArchive(FStream* stream, bool writing, IArchiveErrorHandler* errorHandler) noexcept
    : stream(stream), writing(writing), errorHandler(errorHandler) {}

FObjectArchive::~FObjectArchive() = default;

CmObject* FObjectArchive::readObject(const char8* expectedClassName) {
    return readObject(expectedClassName, true);
}

bool FObjectArchive::writeObject(CmObject* object) {
    return writeObject(object, true);
}

int32 FObjectArchive::getVersion() const {
    return version;
}

int32 FObjectArchive::getClassVersion(const char8* /*className*/) const {
    return 0;
}

bool FObjectArchive::holdObject(CmObject* /*object*/) {
    return false;
}

FStreamer* FObjectArchive::getStreamer() const {
    return nullptr;
}

bool FObjectArchive::isStreamValid() {
    return true;
}

int32 FObjectArchive::getArchiveStatus() {
    if (status == kErrorStreamFailed) return status;
    if (!stream || isStreamValid()) return status;
    setArchiveError(kErrorStreamFailed, nullptr);
    return status;
}

void FObjectArchive::setArchiveError(int32 code, const char8* className) {
    if (errorHandler) errorHandler->onArchiveError(code, className);
    if (status != kErrorStreamFailed) status = code;
    if (!errorCodes.contains(code)) errorCodes.add(code);
}

void FObjectArchive::resetArchiveError() {
    if (status != kErrorStreamFailed) status = kStatusOk;
}

} // namespace Korvane
