// The SSE2 form of the audio primitives.
#include "base/optimaudio/primitives/optaudioprimitives.h"
#include "base/optimaudio/processor/vectorisa.h"

#include <cmath>
#include <cstring>

namespace Korvane {

namespace Sse2Primitives {
using V = VectorIsa::Sse2;
#define KR_VECTOR_FUNCTION KR_TARGET_SSE2
#include "base/optimaudio/primitives/primitiveskernels.h"
#undef KR_VECTOR_FUNCTION
} // namespace Sse2Primitives

#define KR_OAP_SSE2(name, family)                                                                                      \
    int32 OptAudioprimitivesPIII::name(KR_OAP_PARAMS_##family) {                                                       \
        return Sse2Primitives::Operations::name(this, KR_OAP_ARGS_##family);                                           \
    }
KR_AUDIO_PRIMITIVE_VECTOR_OPERATIONS(KR_OAP_SSE2)
#undef KR_OAP_SSE2

} // namespace Korvane
