// The AVX2 form of the sample converter.
#include "base/optimaudio/conversion/conversionrules.h"
#include "base/optimaudio/conversion/intfloatconverter.h"
#include "base/optimaudio/processor/vectorisa.h"

namespace Korvane {

namespace Avx2Conversion {
using V = VectorIsa::Avx2;
#define KR_VECTOR_FUNCTION KR_TARGET_AVX2
#include "base/optimaudio/conversion/conversionkernels.h"
#undef KR_VECTOR_FUNCTION
} // namespace Avx2Conversion

#define KR_IFC_AVX2(result, name, family)                                                                              \
    result IntFloatConverterAVX2::name(KR_IFC_PARAMS_##family) {                                                       \
        return Avx2Conversion::Operations::name(inner, KR_IFC_ARGS_##family);                                          \
    }
KR_INT_FLOAT_VECTOR_OPERATIONS(KR_IFC_AVX2)
#undef KR_IFC_AVX2

} // namespace Korvane
