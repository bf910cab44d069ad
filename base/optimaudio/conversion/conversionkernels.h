// The vector loops of the sample converter, written once for both instruction sets. A vector form's
// source file includes this inside a namespace of its own after naming its instruction set V (a policy
// of processor/vectorisa.h) and KR_VECTOR_FUNCTION (the target attribute of its functions). Each loop
// runs whole vectors and converts the rest one sample at a time by the generic rules, so every result
// equals the generic one.
//
// Included only by intfloatconvertersse2.cpp and intfloatconverteravx2.cpp.

using F = V::F;
using I = V::I;
using namespace IntFloatRules;

// ---- Integer codes: N at a time and one at a time ----

struct LoadInt16LE {
    static constexpr int32 bytes = 2;
    KR_VECTOR_FUNCTION static I vector(const uint8* p, uint32) { return V::loadInt16LE(p); }
    static int32 scalar(const uint8* p, uint32) { return loadInt16LE(p); }
};
struct LoadInt16BE {
    static constexpr int32 bytes = 2;
    KR_VECTOR_FUNCTION static I vector(const uint8* p, uint32) { return V::loadInt16BE(p); }
    static int32 scalar(const uint8* p, uint32) { return loadInt16BE(p); }
};
struct LoadInt24LE {
    static constexpr int32 bytes = 3;
    KR_VECTOR_FUNCTION static I vector(const uint8* p, uint32) {
        return V::template shiftRightArithmetic<8>(V::loadInt24LE(p));
    }
    static int32 scalar(const uint8* p, uint32) { return loadInt24LE(p); }
};
struct LoadInt24BE {
    static constexpr int32 bytes = 3;
    KR_VECTOR_FUNCTION static I vector(const uint8* p, uint32) {
        return V::template shiftRightArithmetic<8>(V::loadInt24BE(p));
    }
    static int32 scalar(const uint8* p, uint32) { return loadInt24BE(p); }
};
struct LoadInt32LE {
    static constexpr int32 bytes = 4;
    KR_VECTOR_FUNCTION static I vector(const uint8* p, uint32 shift) { return V::shiftLeft(V::loadWords(p), shift); }
    static int32 scalar(const uint8* p, uint32 shift) { return shiftedCode(loadWordLE(p), shift); }
};
struct LoadInt32BE {
    static constexpr int32 bytes = 4;
    KR_VECTOR_FUNCTION static I vector(const uint8* p, uint32 shift) {
        return V::shiftLeft(V::swapBytes32(V::loadWords(p)), shift);
    }
    static int32 scalar(const uint8* p, uint32 shift) { return shiftedCode(loadWordBE(p), shift); }
};

// ---- Integer to float ----

template <class Load>
KR_VECTOR_FUNCTION void codesToFloat(const void* source, float* destination, int32 count, float scale, uint32 shift) {
    const uint8* s = static_cast<const uint8*>(source);
    const F factor = V::set1(scale);
    int32 i = 0;
    for (; i + 2 * V::N <= count; i += 2 * V::N) { // two vectors a step keep the loads and stores flowing
        const uint8* p = s + static_cast<size_t>(i) * Load::bytes;
        const F a = V::mul(V::toFloat(Load::vector(p, shift)), factor);
        const F b = V::mul(V::toFloat(Load::vector(p + V::N * Load::bytes, shift)), factor);
        V::store(destination + i, a);
        V::store(destination + i + V::N, b);
    }
    for (; i + V::N <= count; i += V::N)
        V::store(destination + i,
                 V::mul(V::toFloat(Load::vector(s + static_cast<size_t>(i) * Load::bytes, shift)), factor));
    for (; i < count; ++i)
        destination[i] = static_cast<float>(Load::scalar(s + static_cast<size_t>(i) * Load::bytes, shift)) * scale;
}

template <class Load>
KR_VECTOR_FUNCTION void pairCodesToFloat(const void* source, float* left, float* right, int32 count, float leftScale,
                                         float rightScale, uint32 shift) {
    const uint8* s = static_cast<const uint8*>(source);
    const F factors = V::setPair(leftScale, rightScale);
    int32 i = 0;
    for (; i + V::N <= count; i += V::N) {
        const uint8* p = s + static_cast<size_t>(i) * 2 * Load::bytes;
        const F a = V::mul(V::toFloat(Load::vector(p, shift)), factors);
        const F b = V::mul(V::toFloat(Load::vector(p + V::N * Load::bytes, shift)), factors);
        F even, odd;
        V::deinterleave(a, b, even, odd);
        V::store(left + i, even);
        V::store(right + i, odd);
    }
    for (; i < count; ++i) {
        const uint8* pair = s + static_cast<size_t>(i) * 2 * Load::bytes;
        left[i] = static_cast<float>(Load::scalar(pair, shift)) * leftScale;
        right[i] = static_cast<float>(Load::scalar(pair + Load::bytes, shift)) * rightScale;
    }
}

// N floats of either byte order, as bits.
template <bool bigEndian> KR_VECTOR_FUNCTION F loadFloats(const uint8* p) {
    if constexpr (bigEndian)
        return V::fromBits(V::swapBytes32(V::loadWords(p)));
    else
        return V::fromBits(V::loadWords(p));
}
template <bool bigEndian> uint32 floatBits(const uint8* p) {
    return bigEndian ? loadWordBE(p) : loadWordLE(p);
}

// At gain 1 exactly the bits pass unchanged; otherwise every sample is multiplied.
template <bool bigEndian>
KR_VECTOR_FUNCTION void floatsToFloat(const void* source, float* destination, int32 count, float gain) {
    const uint8* s = static_cast<const uint8*>(source);
    if (count <= 0) return;
    if (!bigEndian && gain == 1.0f) {
        std::memmove(destination, source, static_cast<size_t>(count) * sizeof(float));
        return;
    }
    const bool copy = gain == 1.0f;
    const F factor = V::set1(gain);
    int32 i = 0;
    for (; i + V::N <= count; i += V::N) {
        const F x = loadFloats<bigEndian>(s + static_cast<size_t>(i) * 4);
        V::store(destination + i, copy ? x : V::mul(x, factor));
    }
    for (; i < count; ++i) {
        const uint8* p = s + static_cast<size_t>(i) * 4;
        if (copy) {
            const uint32 w = floatBits<bigEndian>(p);
            std::memcpy(destination + i, &w, 4);
        } else {
            destination[i] = (bigEndian ? loadFloatBE(p) : loadFloatLE(p)) * gain;
        }
    }
}

template <bool bigEndian>
KR_VECTOR_FUNCTION void floatPairsToFloat(const void* source, float* left, float* right, int32 count, float leftGain,
                                          float rightGain) {
    const uint8* s = static_cast<const uint8*>(source);
    const bool copy = leftGain == 1.0f && rightGain == 1.0f;
    const F factors = V::setPair(leftGain, rightGain);
    int32 i = 0;
    for (; i + V::N <= count; i += V::N) {
        const uint8* p = s + static_cast<size_t>(i) * 8;
        F a = loadFloats<bigEndian>(p);
        F b = loadFloats<bigEndian>(p + V::N * 4);
        if (!copy) {
            a = V::mul(a, factors);
            b = V::mul(b, factors);
        }
        F even, odd;
        V::deinterleave(a, b, even, odd);
        V::store(left + i, even);
        V::store(right + i, odd);
    }
    for (; i < count; ++i) {
        const uint8* p = s + static_cast<size_t>(i) * 8;
        if (copy) {
            const uint32 l = floatBits<bigEndian>(p);
            const uint32 r = floatBits<bigEndian>(p + 4);
            std::memcpy(left + i, &l, 4);
            std::memcpy(right + i, &r, 4);
        } else {
            left[i] = (bigEndian ? loadFloatBE(p) : loadFloatLE(p)) * leftGain;
            right[i] = (bigEndian ? loadFloatBE(p + 4) : loadFloatLE(p + 4)) * rightGain;
        }
    }
}

// ---- Codes of N values at full scale, by the generic rules ----

KR_VECTOR_FUNCTION F halfWithSignOf(F v) {
    return V::bitOr(V::bitAnd(v, V::fromBits(V::set1i(static_cast<int32>(0x80000000u)))), V::set1(0.5f));
}

KR_VECTOR_FUNCTION F magnitude(F v) {
    return V::bitAnd(v, V::fromBits(V::set1i(0x7FFFFFFF)));
}

// NaN lanes become 0.
KR_VECTOR_FUNCTION I zeroWhereNan(F v, I codes) {
    return V::bits(V::clearWhere(V::isNan(v), V::fromBits(codes)));
}

KR_VECTOR_FUNCTION I int16Codes(F v) {
    // max(v, low) gives low for NaN, so the rounding sees only numbers.
    const F c = V::min(V::max(v, V::set1(-32768.0f)), V::set1(32767.0f));
    return zeroWhereNan(v, V::truncate(V::add(c, halfWithSignOf(c))));
}

KR_VECTOR_FUNCTION I int24Words(F v) {
    const F c = V::min(V::max(v, V::set1(-2147483648.0f)), V::set1(2147483392.0f));
    // Truncation and the exact remainder: values of 2^23 and more are whole already.
    I t = V::truncate(c);
    const F rest = V::sub(c, V::toFloat(t));
    t = V::subi(t, V::bits(V::greaterEqual(rest, V::set1(0.5f))));
    t = V::addi(t, V::bits(V::lessEqual(rest, V::set1(-0.5f))));
    return zeroWhereNan(v, t);
}

KR_VECTOR_FUNCTION I int32Codes(F v, float fullScale, uint32 shift) {
    const I largest = V::set1i(int32Largest(shift));
    I r = V::truncate(V::add(v, halfWithSignOf(v)));
    r = V::selecti(V::greateri(r, largest), largest, r);
    r = V::selecti(V::bits(V::greaterEqual(v, V::set1(fullScale))), largest, r);
    r = V::selecti(V::bits(V::less(v, V::set1(-fullScale))), V::set1i(int32Smallest(shift)), r);
    return zeroWhereNan(v, r);
}

// Truncated toward zero within the 8-bit range; NaN gives 0 (signed) or 128 (unsigned).
KR_VECTOR_FUNCTION I int8Codes(F v) {
    const F c = V::min(V::max(v, V::set1(-128.0f)), V::set1(127.0f));
    return zeroWhereNan(v, V::truncate(c));
}
KR_VECTOR_FUNCTION I uint8Codes(F v) {
    const F c = V::min(V::max(v, V::set1(0.0f)), V::set1(255.0f));
    return V::selecti(V::bits(V::isNan(v)), V::set1i(128), V::truncate(c));
}

KR_VECTOR_FUNCTION F clipUnits(F v) {
    // min(1, v) keeps NaN (its second operand), so does max(-1, ...).
    return V::max(V::set1(-1.0f), V::min(V::set1(1.0f), v));
}

// ---- Destinations: N values stored as codes ----

// The weighting of samples as the scalar value() and mix() of each destination do it.
template <class Out> struct VectorWeights {
    KR_VECTOR_FUNCTION static F value(F x, F g) { return V::mul(x, g); }
    KR_VECTOR_FUNCTION static F mix(F x1, F g1, F x2, F g2) { return V::add(V::mul(x1, g1), V::mul(x2, g2)); }
};
template <> struct VectorWeights<Uint8Out> {
    KR_VECTOR_FUNCTION static F value(F x, F g) { return V::mul(V::add(x, V::set1(1.0f)), g); }
    KR_VECTOR_FUNCTION static F mix(F x1, F g1, F x2, F g2) {
        return V::add(V::add(V::mul(x1, g1), V::set1(128.0f)), V::mul(x2, g2));
    }
};

template <class Out> struct VectorOut;

template <> struct VectorOut<Int8Out> {
    KR_VECTOR_FUNCTION static void store(const Int8Out&, uint8* p, F v) { V::storeInt8(p, int8Codes(v)); }
};
template <> struct VectorOut<Uint8Out> {
    KR_VECTOR_FUNCTION static void store(const Uint8Out&, uint8* p, F v) { V::storeUint8(p, uint8Codes(v)); }
};

template <bool bigEndian> struct VectorOut<Int16Out<bigEndian>> {
    KR_VECTOR_FUNCTION static void store(const Int16Out<bigEndian>&, uint8* p, F v) {
        if constexpr (bigEndian)
            V::storeInt16BE(p, int16Codes(v));
        else
            V::storeInt16LE(p, int16Codes(v));
    }
};
template <bool bigEndian> struct VectorOut<Int24Out<bigEndian>> {
    KR_VECTOR_FUNCTION static void store(const Int24Out<bigEndian>&, uint8* p, F v) {
        if constexpr (bigEndian)
            V::storeInt24BE(p, int24Words(v));
        else
            V::storeInt24LE(p, int24Words(v));
    }
};
template <bool bigEndian> struct VectorOut<Int32Out<bigEndian>> {
    KR_VECTOR_FUNCTION static void store(const Int32Out<bigEndian>& out, uint8* p, F v) {
        const I codes = int32Codes(v, out.S, out.shift);
        V::storeWords(p, bigEndian ? V::swapBytes32(codes) : codes);
    }
};
template <bool bigEndian, bool clipped> struct VectorOut<FloatOut<bigEndian, clipped>> {
    KR_VECTOR_FUNCTION static void store(const FloatOut<bigEndian, clipped>&, uint8* p, F v) {
        const F out = clipped ? clipUnits(v) : v;
        V::storeWords(p, bigEndian ? V::swapBytes32(V::bits(out)) : V::bits(out));
    }
};

// The gain of every sample when the ramp has no step: the start plus the (zero) step, as the generic
// loop adds it before the first sample.
template <class Out> float steadyGain(const Out& out, int32 count, float endGain, float step) {
    return rampStart(count, endGain, step, out.S) + step * out.S;
}

template <class Out>
KR_VECTOR_FUNCTION float fromFloat(const Out& out, float* source, void* destination, int32 count, float endGain,
                                   float step, float peak, bool clear) {
    if (count <= 0) return peak;
    uint8* d = static_cast<uint8*>(destination);
    const float g = steadyGain(out, count, endGain, step);
    const F gain = V::set1(g);
    float p = out.peakStart(peak);
    F peaks = V::set1(p);
    int32 i = 0;
    for (; i + V::N <= count; i += V::N) {
        const F v = VectorWeights<Out>::value(V::load(source + i), gain);
        peaks = V::max(magnitude(v), peaks); // a NaN magnitude keeps the lane's peak
        VectorOut<Out>::store(out, d + static_cast<size_t>(i) * Out::bytes, v);
    }
    p = V::largest(peaks, p);
    for (; i < count; ++i) {
        const float v = out.value(source[i], g);
        out.store(d + static_cast<size_t>(i) * Out::bytes, v);
        p = raisePeak(p, v);
    }
    if (clear) clearFloats(source, count);
    return out.peakResult(p);
}

// destination2 null: one destination.
template <class Out>
KR_VECTOR_FUNCTION float fromMix(const Out& out, float* source1, float* source2, void* destination1, void* destination2,
                                 int32 count, float endGain1, float endGain2, float step1, float step2, float peak,
                                 bool clear) {
    if (count <= 0) return peak;
    uint8* d1 = static_cast<uint8*>(destination1);
    uint8* d2 = static_cast<uint8*>(destination2);
    const float g1 = steadyGain(out, count, endGain1, step1);
    const float g2 = steadyGain(out, count, endGain2, step2);
    const F gain1 = V::set1(g1);
    const F gain2 = V::set1(g2);
    float p = out.peakStart(peak);
    F peaks = V::set1(p);
    int32 i = 0;
    for (; i + V::N <= count; i += V::N) {
        const F v = VectorWeights<Out>::mix(V::load(source1 + i), gain1, V::load(source2 + i), gain2);
        peaks = V::max(magnitude(v), peaks);
        VectorOut<Out>::store(out, d1 + static_cast<size_t>(i) * Out::bytes, v);
        if (d2) VectorOut<Out>::store(out, d2 + static_cast<size_t>(i) * Out::bytes, v);
    }
    p = V::largest(peaks, p);
    for (; i < count; ++i) {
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
KR_VECTOR_FUNCTION void fromStereo(const Out& out, float* left, float* right, void* destination, int32 count,
                                   float leftEndGain, float rightEndGain, float leftStep, float rightStep,
                                   float* leftPeak, float* rightPeak, bool clear) {
    if (count <= 0) return;
    uint8* d = static_cast<uint8*>(destination);
    const float gl = steadyGain(out, count, leftEndGain, leftStep);
    const float gr = steadyGain(out, count, rightEndGain, rightStep);
    const F gainLeft = V::set1(gl);
    const F gainRight = V::set1(gr);
    float pl = leftPeak ? out.peakStart(*leftPeak) : 0.0f;
    float pr = rightPeak ? out.peakStart(*rightPeak) : 0.0f;
    F peaksLeft = V::set1(pl);
    F peaksRight = V::set1(pr);
    int32 i = 0;
    for (; i + V::N <= count; i += V::N) {
        const F vl = VectorWeights<Out>::value(V::load(left + i), gainLeft);
        const F vr = VectorWeights<Out>::value(V::load(right + i), gainRight);
        peaksLeft = V::max(magnitude(vl), peaksLeft);
        peaksRight = V::max(magnitude(vr), peaksRight);
        F low, high;
        V::interleave(vl, vr, low, high);
        uint8* pairs = d + static_cast<size_t>(2 * i) * Out::bytes;
        VectorOut<Out>::store(out, pairs, low);
        VectorOut<Out>::store(out, pairs + V::N * Out::bytes, high);
    }
    pl = V::largest(peaksLeft, pl);
    pr = V::largest(peaksRight, pr);
    for (; i < count; ++i) {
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

// ---- The operations, with the generic converter for the cases the vector loops do not take ----

struct Operations {
    KR_VECTOR_FUNCTION static void int16LEToFloat(IntFloatConverter*, KR_IFC_PARAMS_ONE) {
        codesToFloat<LoadInt16LE>(source, destination, count, scale16(gain), 0);
    }
    KR_VECTOR_FUNCTION static void int16LEStereoToFloat(IntFloatConverter*, KR_IFC_PARAMS_PAIR) {
        pairCodesToFloat<LoadInt16LE>(source, left, right, count, scale16(leftGain), scale16(rightGain), 0);
    }
    KR_VECTOR_FUNCTION static void int16BEToFloat(IntFloatConverter*, KR_IFC_PARAMS_ONE) {
        codesToFloat<LoadInt16BE>(source, destination, count, scale16(gain), 0);
    }
    KR_VECTOR_FUNCTION static void int16BEStereoToFloat(IntFloatConverter*, KR_IFC_PARAMS_PAIR) {
        pairCodesToFloat<LoadInt16BE>(source, left, right, count, scale16(leftGain), scale16(rightGain), 0);
    }
    KR_VECTOR_FUNCTION static void int24LEToFloat(IntFloatConverter*, KR_IFC_PARAMS_ONE) {
        codesToFloat<LoadInt24LE>(source, destination, count, scale24(gain), 0);
    }
    KR_VECTOR_FUNCTION static void int24LEStereoToFloat(IntFloatConverter*, KR_IFC_PARAMS_PAIR) {
        pairCodesToFloat<LoadInt24LE>(source, left, right, count, scale24(leftGain), scale24(rightGain), 0);
    }
    KR_VECTOR_FUNCTION static void int24BEToFloat(IntFloatConverter*, KR_IFC_PARAMS_ONE) {
        codesToFloat<LoadInt24BE>(source, destination, count, scale24(gain), 0);
    }
    KR_VECTOR_FUNCTION static void int24BEStereoToFloat(IntFloatConverter*, KR_IFC_PARAMS_PAIR) {
        pairCodesToFloat<LoadInt24BE>(source, left, right, count, scale24(leftGain), scale24(rightGain), 0);
    }
    KR_VECTOR_FUNCTION static void int32LEToFloat(IntFloatConverter*, KR_IFC_PARAMS_ONE_SHIFT) {
        codesToFloat<LoadInt32LE>(source, destination, count, scale32(gain), validShift(shift));
    }
    KR_VECTOR_FUNCTION static void int32LEStereoToFloat(IntFloatConverter*, KR_IFC_PARAMS_PAIR_SHIFT) {
        pairCodesToFloat<LoadInt32LE>(source, left, right, count, scale32(leftGain), scale32(rightGain),
                                      validShift(shift));
    }
    KR_VECTOR_FUNCTION static void int32BEToFloat(IntFloatConverter*, KR_IFC_PARAMS_ONE_SHIFT) {
        codesToFloat<LoadInt32BE>(source, destination, count, scale32(gain), validShift(shift));
    }
    KR_VECTOR_FUNCTION static void int32BEStereoToFloat(IntFloatConverter*, KR_IFC_PARAMS_PAIR_SHIFT) {
        pairCodesToFloat<LoadInt32BE>(source, left, right, count, scale32(leftGain), scale32(rightGain),
                                      validShift(shift));
    }
    KR_VECTOR_FUNCTION static void floatLEToFloat(IntFloatConverter*, KR_IFC_PARAMS_ONE) {
        floatsToFloat<false>(source, destination, count, gain);
    }
    KR_VECTOR_FUNCTION static void floatLEStereoToFloat(IntFloatConverter*, KR_IFC_PARAMS_PAIR) {
        floatPairsToFloat<false>(source, left, right, count, leftGain, rightGain);
    }
    KR_VECTOR_FUNCTION static void floatBEToFloat(IntFloatConverter*, KR_IFC_PARAMS_ONE) {
        floatsToFloat<true>(source, destination, count, gain);
    }
    KR_VECTOR_FUNCTION static void floatBEStereoToFloat(IntFloatConverter*, KR_IFC_PARAMS_PAIR) {
        floatPairsToFloat<true>(source, left, right, count, leftGain, rightGain);
    }

#define KR_IFC_VECTOR_OUT(name, OutType)                                                                               \
    KR_VECTOR_FUNCTION static float name(IntFloatConverter* generic, KR_IFC_PARAMS_OUT) {                              \
        if (gainStep != 0.0f) return generic->name(KR_IFC_ARGS_OUT);                                                   \
        return fromFloat(OutType{}, KR_IFC_ARGS_OUT);                                                                  \
    }
#define KR_IFC_VECTOR_OUT_SHIFT(name, OutType)                                                                         \
    KR_VECTOR_FUNCTION static float name(IntFloatConverter* generic, KR_IFC_PARAMS_OUT_SHIFT) {                        \
        if (gainStep != 0.0f) return generic->name(KR_IFC_ARGS_OUT_SHIFT);                                             \
        return fromFloat(OutType(shift), KR_IFC_ARGS_OUT);                                                             \
    }
#define KR_IFC_VECTOR_MIX2(name, OutType)                                                                              \
    KR_VECTOR_FUNCTION static float name(IntFloatConverter* generic, KR_IFC_PARAMS_MIX2) {                             \
        if (gainStep1 != 0.0f || gainStep2 != 0.0f) return generic->name(KR_IFC_ARGS_MIX2);                            \
        return fromMix(OutType{}, KR_IFC_ARGS_MIX2);                                                                   \
    }
#define KR_IFC_VECTOR_MIX2_SHIFT(name, OutType)                                                                        \
    KR_VECTOR_FUNCTION static float name(IntFloatConverter* generic, KR_IFC_PARAMS_MIX2_SHIFT) {                       \
        if (gainStep1 != 0.0f || gainStep2 != 0.0f) return generic->name(KR_IFC_ARGS_MIX2_SHIFT);                      \
        return fromMix(OutType(shift), KR_IFC_ARGS_MIX2);                                                              \
    }
#define KR_IFC_VECTOR_MIX1(name, OutType)                                                                              \
    KR_VECTOR_FUNCTION static float name(IntFloatConverter* generic, KR_IFC_PARAMS_MIX1) {                             \
        if (gainStep1 != 0.0f || gainStep2 != 0.0f) return generic->name(KR_IFC_ARGS_MIX1);                            \
        return fromMix(OutType{}, source1, source2, destination, nullptr, count, endGain1, endGain2, gainStep1,        \
                       gainStep2, peak, clearSources);                                                                 \
    }
#define KR_IFC_VECTOR_STEREO(name, OutType)                                                                            \
    KR_VECTOR_FUNCTION static void name(IntFloatConverter* generic, KR_IFC_PARAMS_STEREO) {                            \
        if (leftGainStep != 0.0f || rightGainStep != 0.0f) return generic->name(KR_IFC_ARGS_STEREO);                   \
        fromStereo(OutType{}, KR_IFC_ARGS_STEREO);                                                                     \
    }

    KR_IFC_VECTOR_OUT(floatToInt8, Int8Out)
    KR_IFC_VECTOR_MIX2(floatMixToInt8, Int8Out)
    KR_IFC_VECTOR_OUT(floatToUint8, Uint8Out)
    KR_IFC_VECTOR_MIX2(floatMixToUint8, Uint8Out)
    KR_IFC_VECTOR_STEREO(floatStereoToInt8, Int8Out)
    KR_IFC_VECTOR_STEREO(floatStereoToUint8, Uint8Out)
    KR_IFC_VECTOR_OUT(floatToFloatClipped, FloatClippedLEOut)
    KR_IFC_VECTOR_OUT(floatToFloatBEClipped, FloatClippedBEOut)
    KR_IFC_VECTOR_MIX2(floatMixToFloatClipped, FloatClippedLEOut)
    KR_IFC_VECTOR_MIX2(floatMixToFloatBEClipped, FloatClippedBEOut)
    KR_IFC_VECTOR_OUT(floatToInt16LE, Int16Out<false>)
    KR_IFC_VECTOR_OUT(floatToInt16BE, Int16Out<true>)
    KR_IFC_VECTOR_MIX2(floatMixToInt16LE, Int16Out<false>)
    KR_IFC_VECTOR_MIX2(floatMixToInt16BE, Int16Out<true>)
    KR_IFC_VECTOR_OUT(floatToInt24LE, Int24Out<false>)
    KR_IFC_VECTOR_OUT(floatToInt24BE, Int24Out<true>)
    KR_IFC_VECTOR_MIX2(floatMixToInt24LE, Int24Out<false>)
    KR_IFC_VECTOR_MIX2(floatMixToInt24BE, Int24Out<true>)
    KR_IFC_VECTOR_OUT_SHIFT(floatToInt32LE, Int32Out<false>)
    KR_IFC_VECTOR_OUT_SHIFT(floatToInt32BE, Int32Out<true>)
    KR_IFC_VECTOR_MIX2_SHIFT(floatMixToInt32LE, Int32Out<false>)
    KR_IFC_VECTOR_MIX2_SHIFT(floatMixToInt32BE, Int32Out<true>)
    KR_IFC_VECTOR_STEREO(floatStereoToInt16LE, Int16Out<false>)
    KR_IFC_VECTOR_STEREO(floatStereoToInt16BE, Int16Out<true>)
    KR_IFC_VECTOR_STEREO(floatStereoToInt24LE, Int24Out<false>)
    KR_IFC_VECTOR_STEREO(floatStereoToInt24BE, Int24Out<true>)
    KR_IFC_VECTOR_STEREO(floatStereoToFloatLE, FloatLEOut)
    KR_IFC_VECTOR_STEREO(floatStereoToFloatBE, FloatBEOut)
    KR_IFC_VECTOR_MIX1(floatMixToFloat, FloatLEOut)
    KR_IFC_VECTOR_MIX1(floatMixToFloatBE, FloatBEOut)
    KR_IFC_VECTOR_OUT(floatToFloatScaled, FloatLEOut)
    KR_IFC_VECTOR_OUT(floatToFloatBE, FloatBEOut)

#undef KR_IFC_VECTOR_OUT
#undef KR_IFC_VECTOR_OUT_SHIFT
#undef KR_IFC_VECTOR_MIX2
#undef KR_IFC_VECTOR_MIX2_SHIFT
#undef KR_IFC_VECTOR_MIX1
#undef KR_IFC_VECTOR_STEREO
};
