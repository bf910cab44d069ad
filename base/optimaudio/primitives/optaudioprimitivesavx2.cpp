// The AVX2 form of the audio primitives.
#include "base/optimaudio/primitives/optaudioprimitives.h"
#include "base/optimaudio/processor/vectorisa.h"

#include <cmath>
#include <cstring>

namespace Korvane {

namespace Avx2Primitives {
using V = VectorIsa::Avx2;
#define KR_VECTOR_FUNCTION KR_TARGET_AVX2
#include "base/optimaudio/primitives/primitiveskernels.h"
#undef KR_VECTOR_FUNCTION
} // namespace Avx2Primitives

#define KR_OAP_AVX2(name, family)                                                                                      \
    int32 OptAudioprimitivesAVX2::name(KR_OAP_PARAMS_##family) {                                                       \
        return Avx2Primitives::Operations::name(this, KR_OAP_ARGS_##family);                                           \
    }
KR_AUDIO_PRIMITIVE_VECTOR_OPERATIONS(KR_OAP_AVX2)
#undef KR_OAP_AVX2

} // namespace Korvane
