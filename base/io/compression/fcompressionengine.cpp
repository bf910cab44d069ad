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

} // namespace Korvane
