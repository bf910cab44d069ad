// The portable sample converter, the wrapper of the vector forms and the process-wide converter.
#include "base/optimaudio/conversion/intfloatconverter.h"

#include "base/optimaudio/conversion/conversionrules.h"
#include "base/optimaudio/processor/processorinfo.h"

#include <memory>
#include <new>

namespace Korvane {

using namespace IntFloatRules;

IntFloatConverter* sIntFloatConverter = nullptr;

namespace {

const uint8* bytesOf(const void* p) {
    return static_cast<const uint8*>(p);
}

// ---- Integer or foreign float to float ----

template <class Load>
void toFloat(const void* source, float* destination, int32 count, int32 bytes, float scale, Load load) {
    const uint8* s = bytesOf(source);
    for (int32 i = 0; i < count; ++i)
        destination[i] = static_cast<float>(load(s + static_cast<size_t>(i) * bytes)) * scale;
}

template <class Load>
void pairToFloat(const void* source, float* left, float* right, int32 count, int32 bytes, float leftScale,
                 float rightScale, Load load) {
    const uint8* s = bytesOf(source);
    for (int32 i = 0; i < count; ++i) {
        const uint8* pair = s + static_cast<size_t>(i) * 2 * bytes;
        left[i] = static_cast<float>(load(pair)) * leftScale;
        right[i] = static_cast<float>(load(pair + bytes)) * rightScale;
    }
}

// Float sources: the bits pass unchanged at gain 1 exactly; otherwise each sample is multiplied.
template <class Load> void floatsToFloat(const void* source, float* destination, int32 count, float gain, Load load) {
    const uint8* s = bytesOf(source);
    if (gain == 1.0f) {
        for (int32 i = 0; i < count; ++i) {
            const float x = load(s + static_cast<size_t>(i) * 4);
            std::memcpy(destination + i, &x, 4);
        }
        return;
    }
    for (int32 i = 0; i < count; ++i)
        destination[i] = load(s + static_cast<size_t>(i) * 4) * gain;
}

// Bit copies go through integers, so that no NaN payload is touched on the way.
inline uint32 bitsLE(const uint8* p) {
    return loadWordLE(p);
}
inline uint32 bitsBE(const uint8* p) {
    return loadWordBE(p);
}

template <class Load, class Bits>
void floatPairsToFloat(const void* source, float* left, float* right, int32 count, float leftGain, float rightGain,
                       Load load, Bits bits) {
    const uint8* s = bytesOf(source);
    if (leftGain == 1.0f && rightGain == 1.0f) {
        for (int32 i = 0; i < count; ++i) {
            const uint32 l = bits(s + static_cast<size_t>(i) * 8);
            const uint32 r = bits(s + static_cast<size_t>(i) * 8 + 4);
            std::memcpy(left + i, &l, 4);
            std::memcpy(right + i, &r, 4);
        }
        return;
    }
    for (int32 i = 0; i < count; ++i) {
        left[i] = load(s + static_cast<size_t>(i) * 8) * leftGain;
        right[i] = load(s + static_cast<size_t>(i) * 8 + 4) * rightGain;
    }
}

// ---- Float to one output, to two outputs from a mix, and to interleaved pairs ----

template <class Out>
float fromFloat(const Out& out, float* source, void* destination, int32 count, float endGain, float step, float peak,
                bool clear) {
    if (count <= 0) return peak;
    uint8* d = static_cast<uint8*>(destination);
    float g = rampStart(count, endGain, step, out.S);
    const float ds = step * out.S;
    float p = out.peakStart(peak);
    if (step == 0.0f) {
        // Without a ramp the gain stays what the first step makes it (adding a zero changes nothing after
        // that), so the loop carries no chain from sample to sample.
        const float steady = g + ds;
        for (int32 i = 0; i < count; ++i) {
            const float v = out.value(source[i], steady);
            out.store(d + static_cast<size_t>(i) * Out::bytes, v);
            p = raisePeak(p, v);
        }
    } else {
        for (int32 i = 0; i < count; ++i) {
            g += ds;
            const float v = out.value(source[i], g);
            out.store(d + static_cast<size_t>(i) * Out::bytes, v);
            p = raisePeak(p, v);
        }
    }
    if (clear) clearFloats(source, count);
    return out.peakResult(p);
}

// destination2 null: one destination.
template <class Out>
float fromMix(const Out& out, float* source1, float* source2, void* destination1, void* destination2, int32 count,
              float endGain1, float endGain2, float step1, float step2, float peak, bool clear) {
    if (count <= 0) return peak;
    uint8* d1 = static_cast<uint8*>(destination1);
    uint8* d2 = static_cast<uint8*>(destination2);
    float g1 = rampStart(count, endGain1, step1, out.S);
    float g2 = rampStart(count, endGain2, step2, out.S);
    const float ds1 = step1 * out.S;
    const float ds2 = step2 * out.S;
    float p = out.peakStart(peak);
    for (int32 i = 0; i < count; ++i) {
        g1 += ds1;
        g2 += ds2;
        const float v = out.mix(source1[i], g1, source2[i], g2);
        out.store(d1 + static_cast<size_t>(i) * Out::bytes, v);
        if (d2) out.store(d2 + static_cast<size_t>(i) * Out::bytes, v);
        p = raisePeak(p, v);
    }
    if (clear) {
        clearFloats(source1, count);
        clearFloats(source2, count);
    }
    return out.peakResult(p);
}

template <class Out>
void fromStereo(const Out& out, float* left, float* right, void* destination, int32 count, float leftEndGain,
                float rightEndGain, float leftStep, float rightStep, float* leftPeak, float* rightPeak, bool clear) {
    if (count <= 0) return;
    uint8* d = static_cast<uint8*>(destination);
    float gl = rampStart(count, leftEndGain, leftStep, out.S);
    float gr = rampStart(count, rightEndGain, rightStep, out.S);
    const float dsl = leftStep * out.S;
    const float dsr = rightStep * out.S;
    float pl = leftPeak ? out.peakStart(*leftPeak) : 0.0f;
    float pr = rightPeak ? out.peakStart(*rightPeak) : 0.0f;
    for (int32 i = 0; i < count; ++i) {
        gl += dsl;
        gr += dsr;
        const float vl = out.value(left[i], gl);
        const float vr = out.value(right[i], gr);
        out.store(d + static_cast<size_t>(2 * i) * Out::bytes, vl);
        out.store(d + static_cast<size_t>(2 * i + 1) * Out::bytes, vr);
        pl = raisePeak(pl, vl);
        pr = raisePeak(pr, vr);
    }
    if (clear) {
        clearFloats(left, count);
        clearFloats(right, count);
    }
    if (leftPeak) *leftPeak = out.peakResult(pl);
    if (rightPeak) *rightPeak = out.peakResult(pr);
}

const auto kInt8 = [](const uint8* p) { return loadInt8(p); };
const auto kUint8 = [](const uint8* p) { return loadUint8(p); };
const auto kInt16LE = [](const uint8* p) { return loadInt16LE(p); };
const auto kInt16BE = [](const uint8* p) { return loadInt16BE(p); };
const auto kInt24LE = [](const uint8* p) { return loadInt24LE(p); };
const auto kInt24BE = [](const uint8* p) { return loadInt24BE(p); };
const auto kFloatLE = [](const uint8* p) { return loadFloatLE(p); };
const auto kFloatBE = [](const uint8* p) { return loadFloatBE(p); };

auto int32LE(int32 shift) {
    return [s = validShift(shift)](const uint8* p) { return shiftedCode(loadWordLE(p), s); };
}
auto int32BE(int32 shift) {
    return [s = validShift(shift)](const uint8* p) { return shiftedCode(loadWordBE(p), s); };
}

} // namespace

//------------------------------------------------------------------------------------------------------
// IntFloatConverterGeneric

void IntFloatConverterGeneric::destroy() {
    delete this;
}

void IntFloatConverterGeneric::int8ToFloat(KR_IFC_PARAMS_ONE) {
    toFloat(source, destination, count, 1, scale8(gain), kInt8);
}
void IntFloatConverterGeneric::int8StereoToFloat(KR_IFC_PARAMS_PAIR) {
    pairToFloat(source, left, right, count, 1, scale8(leftGain), scale8(rightGain), kInt8);
}
void IntFloatConverterGeneric::uint8ToFloat(KR_IFC_PARAMS_ONE) {
    toFloat(source, destination, count, 1, scale8(gain), kUint8);
}
void IntFloatConverterGeneric::uint8StereoToFloat(KR_IFC_PARAMS_PAIR) {
    pairToFloat(source, left, right, count, 1, scale8(leftGain), scale8(rightGain), kUint8);
}
void IntFloatConverterGeneric::int16LEToFloat(KR_IFC_PARAMS_ONE) {
    toFloat(source, destination, count, 2, scale16(gain), kInt16LE);
}
void IntFloatConverterGeneric::int16LEStereoToFloat(KR_IFC_PARAMS_PAIR) {
    pairToFloat(source, left, right, count, 2, scale16(leftGain), scale16(rightGain), kInt16LE);
}
void IntFloatConverterGeneric::int16BEToFloat(KR_IFC_PARAMS_ONE) {
    toFloat(source, destination, count, 2, scale16(gain), kInt16BE);
}
void IntFloatConverterGeneric::int16BEStereoToFloat(KR_IFC_PARAMS_PAIR) {
    pairToFloat(source, left, right, count, 2, scale16(leftGain), scale16(rightGain), kInt16BE);
}
void IntFloatConverterGeneric::int24LEToFloat(KR_IFC_PARAMS_ONE) {
    toFloat(source, destination, count, 3, scale24(gain), kInt24LE);
}
void IntFloatConverterGeneric::int24LEStereoToFloat(KR_IFC_PARAMS_PAIR) {
    pairToFloat(source, left, right, count, 3, scale24(leftGain), scale24(rightGain), kInt24LE);
}
void IntFloatConverterGeneric::int24BEToFloat(KR_IFC_PARAMS_ONE) {
    toFloat(source, destination, count, 3, scale24(gain), kInt24BE);
}
void IntFloatConverterGeneric::int24BEStereoToFloat(KR_IFC_PARAMS_PAIR) {
    pairToFloat(source, left, right, count, 3, scale24(leftGain), scale24(rightGain), kInt24BE);
}
void IntFloatConverterGeneric::int32LEToFloat(KR_IFC_PARAMS_ONE_SHIFT) {
    toFloat(source, destination, count, 4, scale32(gain), int32LE(shift));
}
void IntFloatConverterGeneric::int32LEStereoToFloat(KR_IFC_PARAMS_PAIR_SHIFT) {
    pairToFloat(source, left, right, count, 4, scale32(leftGain), scale32(rightGain), int32LE(shift));
}
void IntFloatConverterGeneric::int32BEToFloat(KR_IFC_PARAMS_ONE_SHIFT) {
    toFloat(source, destination, count, 4, scale32(gain), int32BE(shift));
}
void IntFloatConverterGeneric::int32BEStereoToFloat(KR_IFC_PARAMS_PAIR_SHIFT) {
    pairToFloat(source, left, right, count, 4, scale32(leftGain), scale32(rightGain), int32BE(shift));
}
void IntFloatConverterGeneric::floatLEToFloat(KR_IFC_PARAMS_ONE) {
    if (count <= 0) return;
    if (gain == 1.0f) {
        std::memmove(destination, source, static_cast<size_t>(count) * sizeof(float));
        return;
    }
    floatsToFloat(source, destination, count, gain, kFloatLE);
}
void IntFloatConverterGeneric::floatLEStereoToFloat(KR_IFC_PARAMS_PAIR) {
    floatPairsToFloat(source, left, right, count, leftGain, rightGain, kFloatLE, bitsLE);
}
void IntFloatConverterGeneric::floatBEToFloat(KR_IFC_PARAMS_ONE) {
    floatsToFloat(source, destination, count, gain, kFloatBE);
}
void IntFloatConverterGeneric::floatBEStereoToFloat(KR_IFC_PARAMS_PAIR) {
    floatPairsToFloat(source, left, right, count, leftGain, rightGain, kFloatBE, bitsBE);
}

float IntFloatConverterGeneric::floatToFloatClipped(KR_IFC_PARAMS_OUT) {
    return fromFloat(FloatOut<false, true>{}, KR_IFC_ARGS_OUT);
}
float IntFloatConverterGeneric::floatToFloatBEClipped(KR_IFC_PARAMS_OUT) {
    return fromFloat(FloatOut<true, true>{}, KR_IFC_ARGS_OUT);
}
float IntFloatConverterGeneric::floatMixToFloatClipped(KR_IFC_PARAMS_MIX2) {
    return fromMix(FloatOut<false, true>{}, KR_IFC_ARGS_MIX2);
}
float IntFloatConverterGeneric::floatMixToFloatBEClipped(KR_IFC_PARAMS_MIX2) {
    return fromMix(FloatOut<true, true>{}, KR_IFC_ARGS_MIX2);
}
float IntFloatConverterGeneric::floatToInt8(KR_IFC_PARAMS_OUT) {
    return fromFloat(Int8Out{}, KR_IFC_ARGS_OUT);
}
float IntFloatConverterGeneric::floatMixToInt8(KR_IFC_PARAMS_MIX2) {
    return fromMix(Int8Out{}, KR_IFC_ARGS_MIX2);
}
float IntFloatConverterGeneric::floatToUint8(KR_IFC_PARAMS_OUT) {
    return fromFloat(Uint8Out{}, KR_IFC_ARGS_OUT);
}
float IntFloatConverterGeneric::floatMixToUint8(KR_IFC_PARAMS_MIX2) {
    return fromMix(Uint8Out{}, KR_IFC_ARGS_MIX2);
}
float IntFloatConverterGeneric::floatToInt16LE(KR_IFC_PARAMS_OUT) {
    return fromFloat(Int16Out<false>{}, KR_IFC_ARGS_OUT);
}
float IntFloatConverterGeneric::floatToInt16BE(KR_IFC_PARAMS_OUT) {
    return fromFloat(Int16Out<true>{}, KR_IFC_ARGS_OUT);
}
float IntFloatConverterGeneric::floatMixToInt16LE(KR_IFC_PARAMS_MIX2) {
    return fromMix(Int16Out<false>{}, KR_IFC_ARGS_MIX2);
}
float IntFloatConverterGeneric::floatMixToInt16BE(KR_IFC_PARAMS_MIX2) {
    return fromMix(Int16Out<true>{}, KR_IFC_ARGS_MIX2);
}
float IntFloatConverterGeneric::floatToInt24LE(KR_IFC_PARAMS_OUT) {
    return fromFloat(Int24Out<false>{}, KR_IFC_ARGS_OUT);
}
float IntFloatConverterGeneric::floatToInt24BE(KR_IFC_PARAMS_OUT) {
    return fromFloat(Int24Out<true>{}, KR_IFC_ARGS_OUT);
}
float IntFloatConverterGeneric::floatMixToInt24LE(KR_IFC_PARAMS_MIX2) {
    return fromMix(Int24Out<false>{}, KR_IFC_ARGS_MIX2);
}
float IntFloatConverterGeneric::floatMixToInt24BE(KR_IFC_PARAMS_MIX2) {
    return fromMix(Int24Out<true>{}, KR_IFC_ARGS_MIX2);
}
float IntFloatConverterGeneric::floatToInt32LE(KR_IFC_PARAMS_OUT_SHIFT) {
    return fromFloat(Int32Out<false>(shift), KR_IFC_ARGS_OUT);
}
float IntFloatConverterGeneric::floatToInt32BE(KR_IFC_PARAMS_OUT_SHIFT) {
    return fromFloat(Int32Out<true>(shift), KR_IFC_ARGS_OUT);
}
float IntFloatConverterGeneric::floatMixToInt32LE(KR_IFC_PARAMS_MIX2_SHIFT) {
    return fromMix(Int32Out<false>(shift), KR_IFC_ARGS_MIX2);
}
float IntFloatConverterGeneric::floatMixToInt32BE(KR_IFC_PARAMS_MIX2_SHIFT) {
    return fromMix(Int32Out<true>(shift), KR_IFC_ARGS_MIX2);
}
void IntFloatConverterGeneric::floatStereoToInt8(KR_IFC_PARAMS_STEREO) {
    fromStereo(Int8Out{}, KR_IFC_ARGS_STEREO);
}
void IntFloatConverterGeneric::floatStereoToUint8(KR_IFC_PARAMS_STEREO) {
    fromStereo(Uint8Out{}, KR_IFC_ARGS_STEREO);
}
void IntFloatConverterGeneric::floatStereoToInt16LE(KR_IFC_PARAMS_STEREO) {
    fromStereo(Int16Out<false>{}, KR_IFC_ARGS_STEREO);
}
void IntFloatConverterGeneric::floatStereoToInt16BE(KR_IFC_PARAMS_STEREO) {
    fromStereo(Int16Out<true>{}, KR_IFC_ARGS_STEREO);
}
void IntFloatConverterGeneric::floatStereoToInt24LE(KR_IFC_PARAMS_STEREO) {
    fromStereo(Int24Out<false>{}, KR_IFC_ARGS_STEREO);
}
void IntFloatConverterGeneric::floatStereoToInt24BE(KR_IFC_PARAMS_STEREO) {
    fromStereo(Int24Out<true>{}, KR_IFC_ARGS_STEREO);
}
void IntFloatConverterGeneric::floatStereoToFloatLE(KR_IFC_PARAMS_STEREO) {
    fromStereo(FloatOut<false, false>{}, KR_IFC_ARGS_STEREO);
}
void IntFloatConverterGeneric::floatStereoToFloatBE(KR_IFC_PARAMS_STEREO) {
    fromStereo(FloatOut<true, false>{}, KR_IFC_ARGS_STEREO);
}
float IntFloatConverterGeneric::floatMixToFloat(KR_IFC_PARAMS_MIX1) {
    return fromMix(FloatOut<false, false>{}, source1, source2, destination, nullptr, count, endGain1, endGain2,
                   gainStep1, gainStep2, peak, clearSources);
}
float IntFloatConverterGeneric::floatMixToFloatBE(KR_IFC_PARAMS_MIX1) {
    return fromMix(FloatOut<true, false>{}, source1, source2, destination, nullptr, count, endGain1, endGain2,
                   gainStep1, gainStep2, peak, clearSources);
}
float IntFloatConverterGeneric::floatToFloatScaled(KR_IFC_PARAMS_OUT) {
    return fromFloat(FloatOut<false, false>{}, KR_IFC_ARGS_OUT);
}
float IntFloatConverterGeneric::floatToFloatBE(KR_IFC_PARAMS_OUT) {
    return fromFloat(FloatOut<true, false>{}, KR_IFC_ARGS_OUT);
}

//------------------------------------------------------------------------------------------------------
// IntFloatConverterPIII: every operation to the inner generic converter

void IntFloatConverterPIII::destroy() {
    if (inner) inner->destroy();
    inner = nullptr;
    delete this;
}

#define KR_IFC_FORWARD(result, name, family)                                                                           \
    result IntFloatConverterPIII::name(KR_IFC_PARAMS_##family) {                                                       \
        return inner->name(KR_IFC_ARGS_##family);                                                                      \
    }
KR_INT_FLOAT_OPERATIONS(KR_IFC_FORWARD)
#undef KR_IFC_FORWARD

//------------------------------------------------------------------------------------------------------
// Choice by processor and the process-wide converter

int32 bestIntFloatConverterVariant() {
    if (ProcessorInfo::hasAvx2()) return 3;
    if (ProcessorInfo::hasSse2()) return 2;
    if (ProcessorInfo::hasSse()) return 1;
    return 0;
}

IntFloatConverter* makeIntFloatConverter(int32 variant) {
    if (variant < 0 || variant > 3) return nullptr;
    if ((variant == 3 && !ProcessorInfo::hasAvx2()) || (variant == 2 && !ProcessorInfo::hasSse2()) ||
        (variant == 1 && !ProcessorInfo::hasSse()))
        return nullptr;
    auto* generic = new (std::nothrow) IntFloatConverterGeneric;
    if (!generic || variant == 0) return generic;
    IntFloatConverter* wrapper = nullptr;
    switch (variant) {
    case 1:
        wrapper = new (std::nothrow) IntFloatConverterPIII(generic);
        break;
    case 2:
        wrapper = new (std::nothrow) IntFloatConverterPIV(generic);
        break;
    default:
        wrapper = new (std::nothrow) IntFloatConverterAVX2(generic);
        break;
    }
    if (!wrapper) return generic; // the generic converter does the same work
    return wrapper;
}

void createIntFloatConverter() {
    releaseIntFloatConverter();
    sIntFloatConverter = makeIntFloatConverter(bestIntFloatConverterVariant());
}

void releaseIntFloatConverter() {
    if (sIntFloatConverter) sIntFloatConverter->destroy();
    sIntFloatConverter = nullptr;
}

IntFloatConverter& getIntFloatConverter() {
    if (IntFloatConverter* installed = sIntFloatConverter) return *installed;
    struct Destroyer {
        void operator()(IntFloatConverter* converter) const { converter->destroy(); }
    };
    static IntFloatConverterGeneric fallbackGeneric; // when no memory is left for the chosen form
    static const std::unique_ptr<IntFloatConverter, Destroyer> kept(
        makeIntFloatConverter(bestIntFloatConverterVariant()));
    return kept ? *kept : static_cast<IntFloatConverter&>(fallbackGeneric);
}

} // namespace Korvane
