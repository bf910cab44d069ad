#include "base/io/compression/fcompressionengine.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(FCompressionEngine, CmObject)

FCompressionEngine::~FCompressionEngine() = default;

ICompressor* FCompressionEngine::createCompressor() {
    return nullptr;
}

IDecompressor* FCompressionEngine::createDecompressor() {
    return nullptr;
}

void FCompressionEngine::getId(FUID& /*id*/) {}

int32 FCompressionEngine::getFlags() {
    return kGeneralPurpose;
}

bool FCompressionEngine::hasId(const FUID& id) {
    FUID own;
    getId(own);
    return own == id;
}

FCompressionEngine* FCompressionEngine::takeEngine(FUnknown* made) {
    if (!made) return nullptr;
    void* answer = nullptr;
    FObject* object = nullptr;
    // Asking for the object's identity (rather than casting the pointer) also reaches an object that a
    // holder hands out through its queries.
    if (made->queryInterface(FObject::iid.toTUID(), &answer) == kResultOk) object = static_cast<FObject*>(answer);
    made->release();
    if (object && object->isTypeOf(staticClassName(), true)) return static_cast<FCompressionEngine*>(object);
    if (object) object->release();
    return nullptr;
}

} // namespace Korvane
