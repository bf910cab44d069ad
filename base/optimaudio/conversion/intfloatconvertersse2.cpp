// The SSE2 form of the sample converter.
#include "base/optimaudio/conversion/conversionrules.h"
#include "base/optimaudio/conversion/intfloatconverter.h"
#include "base/optimaudio/processor/vectorisa.h"

namespace Korvane {

namespace Sse2Conversion {
using V = VectorIsa::Sse2;
#define KR_VECTOR_FUNCTION KR_TARGET_SSE2
#include "base/optimaudio/conversion/conversionkernels.h"
#undef KR_VECTOR_FUNCTION
} // namespace Sse2Conversion

#define KR_IFC_SSE2(result, name, family)                                                                              \
    result IntFloatConverterPIV::name(KR_IFC_PARAMS_##family) {                                                        \
        return Sse2Conversion::Operations::name(inner, KR_IFC_ARGS_##family);                                          \
    }
KR_INT_FLOAT_VECTOR_OPERATIONS(KR_IFC_SSE2)
#undef KR_IFC_SSE2

} // namespace Korvane
