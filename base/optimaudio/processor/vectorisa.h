// The two instruction sets of the vector forms, behind one small set of operations, so that each vector
// loop is written once and compiled for both. Every function carries its instruction set as a target
// attribute: the build stays generic x86-64 and the code runs only where the processor check chose it.
#pragma once

#include "base/core/object/ftypes.h"

#include <immintrin.h>

#include <cstring>

#define KR_TARGET_SSE2 __attribute__((target("sse2")))
#define KR_TARGET_AVX2 __attribute__((target("avx2")))

namespace Korvane::VectorIsa {

// Lanes of four 32-bit values.
struct Sse2 {
    using F = __m128;
    using I = __m128i;
    static constexpr int32 N = 4;

    KR_TARGET_SSE2 static F load(const float* p) { return _mm_loadu_ps(p); }
    KR_TARGET_SSE2 static void store(float* p, F v) { _mm_storeu_ps(p, v); }
    KR_TARGET_SSE2 static F set1(float x) { return _mm_set1_ps(x); }
    // x at even lanes, y at odd lanes.
    KR_TARGET_SSE2 static F setPair(float x, float y) { return _mm_setr_ps(x, y, x, y); }
    KR_TARGET_SSE2 static F zero() { return _mm_setzero_ps(); }
    KR_TARGET_SSE2 static F add(F a, F b) { return _mm_add_ps(a, b); }
    KR_TARGET_SSE2 static F sub(F a, F b) { return _mm_sub_ps(a, b); }
    KR_TARGET_SSE2 static F mul(F a, F b) { return _mm_mul_ps(a, b); }
    // a < b ? a : b and a > b ? a : b: b when either is NaN.
    KR_TARGET_SSE2 static F min(F a, F b) { return _mm_min_ps(a, b); }
    KR_TARGET_SSE2 static F max(F a, F b) { return _mm_max_ps(a, b); }
    KR_TARGET_SSE2 static F bitAnd(F a, F b) { return _mm_and_ps(a, b); }
    KR_TARGET_SSE2 static F bitOr(F a, F b) { return _mm_or_ps(a, b); }
    KR_TARGET_SSE2 static F bitXor(F a, F b) { return _mm_xor_ps(a, b); }
    // Lanes where the mask is set become zero.
    KR_TARGET_SSE2 static F clearWhere(F mask, F a) { return _mm_andnot_ps(mask, a); }
    KR_TARGET_SSE2 static F greater(F a, F b) { return _mm_cmpgt_ps(a, b); }
    KR_TARGET_SSE2 static F greaterEqual(F a, F b) { return _mm_cmpge_ps(a, b); }
    KR_TARGET_SSE2 static F less(F a, F b) { return _mm_cmplt_ps(a, b); }
    KR_TARGET_SSE2 static F lessEqual(F a, F b) { return _mm_cmple_ps(a, b); }
    KR_TARGET_SSE2 static F isNan(F a) { return _mm_cmpunord_ps(a, a); }
    KR_TARGET_SSE2 static F select(F mask, F a, F b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); }
    KR_TARGET_SSE2 static bool any(F mask) { return _mm_movemask_ps(mask) != 0; }
    // Truncation toward zero; out of range gives 0x80000000.
    KR_TARGET_SSE2 static I truncate(F a) { return _mm_cvttps_epi32(a); }
    KR_TARGET_SSE2 static F toFloat(I a) { return _mm_cvtepi32_ps(a); }
    KR_TARGET_SSE2 static I bits(F a) { return _mm_castps_si128(a); }
    KR_TARGET_SSE2 static F fromBits(I a) { return _mm_castsi128_ps(a); }

    KR_TARGET_SSE2 static I set1i(int32 x) { return _mm_set1_epi32(x); }
    KR_TARGET_SSE2 static I addi(I a, I b) { return _mm_add_epi32(a, b); }
    KR_TARGET_SSE2 static I subi(I a, I b) { return _mm_sub_epi32(a, b); }
    KR_TARGET_SSE2 static I andi(I a, I b) { return _mm_and_si128(a, b); }
    KR_TARGET_SSE2 static I ori(I a, I b) { return _mm_or_si128(a, b); }
    KR_TARGET_SSE2 static I greateri(I a, I b) { return _mm_cmpgt_epi32(a, b); }
    KR_TARGET_SSE2 static I selecti(I mask, I a, I b) {
        return _mm_or_si128(_mm_and_si128(mask, a), _mm_andnot_si128(mask, b));
    }
    KR_TARGET_SSE2 static I shiftLeft(I a, uint32 n) {
        return _mm_sll_epi32(a, _mm_cvtsi32_si128(static_cast<int>(n)));
    }
    template <int n> KR_TARGET_SSE2 static I shiftRightArithmetic(I a) { return _mm_srai_epi32(a, n); }

    KR_TARGET_SSE2 static I swapBytes16(I a) { return _mm_or_si128(_mm_slli_epi16(a, 8), _mm_srli_epi16(a, 8)); }
    KR_TARGET_SSE2 static I swapBytes32(I a) {
        const I halves = _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, 0xB1), 0xB1);
        return swapBytes16(halves);
    }

    // ---- Samples: N codes from bytes, N codes to bytes ----

    // Signed 16-bit little-endian samples.
    KR_TARGET_SSE2 static I loadInt16LE(const uint8* p) {
        const I x = _mm_loadl_epi64(reinterpret_cast<const I*>(p));
        return _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16);
    }
    KR_TARGET_SSE2 static I loadInt16BE(const uint8* p) {
        const I x = swapBytes16(_mm_loadl_epi64(reinterpret_cast<const I*>(p)));
        return _mm_srai_epi32(_mm_unpacklo_epi16(x, x), 16);
    }
    // Packed 24-bit samples as 32-bit codes with the sample in the upper three bytes; reads exactly 3N bytes.
    KR_TARGET_SSE2 static I loadInt24LE(const uint8* p) {
        uint32 w[4];
        std::memcpy(&w[0], p, 4);
        std::memcpy(&w[1], p + 3, 4);
        std::memcpy(&w[2], p + 6, 4);
        std::memcpy(&w[3], p + 8, 4);
        return _mm_setr_epi32(static_cast<int>(w[0] << 8), static_cast<int>(w[1] << 8), static_cast<int>(w[2] << 8),
                              static_cast<int>(w[3] & 0xFFFFFF00u));
    }
    KR_TARGET_SSE2 static I loadInt24BE(const uint8* p) {
        uint32 w[4];
        std::memcpy(&w[0], p, 4);
        std::memcpy(&w[1], p + 3, 4);
        std::memcpy(&w[2], p + 6, 4);
        std::memcpy(&w[3], p + 8, 4);
        return _mm_setr_epi32(static_cast<int>(__builtin_bswap32(w[0]) & 0xFFFFFF00u),
                              static_cast<int>(__builtin_bswap32(w[1]) & 0xFFFFFF00u),
                              static_cast<int>(__builtin_bswap32(w[2]) & 0xFFFFFF00u),
                              static_cast<int>(__builtin_bswap32(w[3]) << 8));
    }
    KR_TARGET_SSE2 static I loadWords(const uint8* p) { return _mm_loadu_si128(reinterpret_cast<const I*>(p)); }

    // Codes within the 16-bit range.
    KR_TARGET_SSE2 static void storeInt16LE(uint8* p, I codes) {
        _mm_storel_epi64(reinterpret_cast<I*>(p), _mm_packs_epi32(codes, codes));
    }
    KR_TARGET_SSE2 static void storeInt16BE(uint8* p, I codes) {
        _mm_storel_epi64(reinterpret_cast<I*>(p), swapBytes16(_mm_packs_epi32(codes, codes)));
    }
    // Codes within the 8-bit range (signed, or unsigned 0 to 255).
    KR_TARGET_SSE2 static void storeInt8(uint8* p, I codes) {
        const I words = _mm_packs_epi32(codes, codes);
        const int32 bytes = _mm_cvtsi128_si32(_mm_packs_epi16(words, words));
        std::memcpy(p, &bytes, 4);
    }
    KR_TARGET_SSE2 static void storeUint8(uint8* p, I codes) {
        const I words = _mm_packs_epi32(codes, codes);
        const int32 bytes = _mm_cvtsi128_si32(_mm_packus_epi16(words, words));
        std::memcpy(p, &bytes, 4);
    }
    // The upper three bytes of each 32-bit code; writes exactly 3N bytes.
    KR_TARGET_SSE2 static void storeInt24LE(uint8* p, I words) {
        alignas(16) uint32 w[4];
        _mm_store_si128(reinterpret_cast<I*>(w), words);
        for (int32 k = 0; k < 4; ++k) {
            p[3 * k] = static_cast<uint8>(w[k] >> 8);
            p[3 * k + 1] = static_cast<uint8>(w[k] >> 16);
            p[3 * k + 2] = static_cast<uint8>(w[k] >> 24);
        }
    }
    KR_TARGET_SSE2 static void storeInt24BE(uint8* p, I words) {
        alignas(16) uint32 w[4];
        _mm_store_si128(reinterpret_cast<I*>(w), words);
        for (int32 k = 0; k < 4; ++k) {
            p[3 * k] = static_cast<uint8>(w[k] >> 24);
            p[3 * k + 1] = static_cast<uint8>(w[k] >> 16);
            p[3 * k + 2] = static_cast<uint8>(w[k] >> 8);
        }
    }
    KR_TARGET_SSE2 static void storeWords(uint8* p, I words) { _mm_storeu_si128(reinterpret_cast<I*>(p), words); }

    // a holds samples 0..N-1 and b samples N..2N-1 of an interleaved run: the even and the odd samples.
    KR_TARGET_SSE2 static void deinterleave(F a, F b, F& even, F& odd) {
        even = _mm_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        odd = _mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    }
    // The reverse: left/right lanes alternating, the first N in low, the next N in high.
    KR_TARGET_SSE2 static void interleave(F left, F right, F& low, F& high) {
        low = _mm_unpacklo_ps(left, right);
        high = _mm_unpackhi_ps(left, right);
    }
    // The largest lane by the peak rule (a larger value replaces; NaN never does), from the start value.
    KR_TARGET_SSE2 static float largest(F lanes, float start) {
        alignas(16) float v[4];
        _mm_store_ps(v, lanes);
        float p = start;
        for (float x : v)
            if (x > p) p = x;
        return p;
    }
};

// Lanes of eight 32-bit values.
struct Avx2 {
    using F = __m256;
    using I = __m256i;
    static constexpr int32 N = 8;

    KR_TARGET_AVX2 static F load(const float* p) { return _mm256_loadu_ps(p); }
    KR_TARGET_AVX2 static void store(float* p, F v) { _mm256_storeu_ps(p, v); }
    KR_TARGET_AVX2 static F set1(float x) { return _mm256_set1_ps(x); }
    KR_TARGET_AVX2 static F setPair(float x, float y) { return _mm256_setr_ps(x, y, x, y, x, y, x, y); }
    KR_TARGET_AVX2 static F zero() { return _mm256_setzero_ps(); }
    KR_TARGET_AVX2 static F add(F a, F b) { return _mm256_add_ps(a, b); }
    KR_TARGET_AVX2 static F sub(F a, F b) { return _mm256_sub_ps(a, b); }
    KR_TARGET_AVX2 static F mul(F a, F b) { return _mm256_mul_ps(a, b); }
    KR_TARGET_AVX2 static F min(F a, F b) { return _mm256_min_ps(a, b); }
    KR_TARGET_AVX2 static F max(F a, F b) { return _mm256_max_ps(a, b); }
    KR_TARGET_AVX2 static F bitAnd(F a, F b) { return _mm256_and_ps(a, b); }
    KR_TARGET_AVX2 static F bitOr(F a, F b) { return _mm256_or_ps(a, b); }
    KR_TARGET_AVX2 static F bitXor(F a, F b) { return _mm256_xor_ps(a, b); }
    KR_TARGET_AVX2 static F clearWhere(F mask, F a) { return _mm256_andnot_ps(mask, a); }
    KR_TARGET_AVX2 static F greater(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
    KR_TARGET_AVX2 static F greaterEqual(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_GE_OQ); }
    KR_TARGET_AVX2 static F less(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
    KR_TARGET_AVX2 static F lessEqual(F a, F b) { return _mm256_cmp_ps(a, b, _CMP_LE_OQ); }
    KR_TARGET_AVX2 static F isNan(F a) { return _mm256_cmp_ps(a, a, _CMP_UNORD_Q); }
    KR_TARGET_AVX2 static F select(F mask, F a, F b) { return _mm256_blendv_ps(b, a, mask); }
    KR_TARGET_AVX2 static bool any(F mask) { return _mm256_movemask_ps(mask) != 0; }
    KR_TARGET_AVX2 static I truncate(F a) { return _mm256_cvttps_epi32(a); }
    KR_TARGET_AVX2 static F toFloat(I a) { return _mm256_cvtepi32_ps(a); }
    KR_TARGET_AVX2 static I bits(F a) { return _mm256_castps_si256(a); }
    KR_TARGET_AVX2 static F fromBits(I a) { return _mm256_castsi256_ps(a); }

    KR_TARGET_AVX2 static I set1i(int32 x) { return _mm256_set1_epi32(x); }
    KR_TARGET_AVX2 static I addi(I a, I b) { return _mm256_add_epi32(a, b); }
    KR_TARGET_AVX2 static I subi(I a, I b) { return _mm256_sub_epi32(a, b); }
    KR_TARGET_AVX2 static I andi(I a, I b) { return _mm256_and_si256(a, b); }
    KR_TARGET_AVX2 static I ori(I a, I b) { return _mm256_or_si256(a, b); }
    KR_TARGET_AVX2 static I greateri(I a, I b) { return _mm256_cmpgt_epi32(a, b); }
    KR_TARGET_AVX2 static I selecti(I mask, I a, I b) { return _mm256_blendv_epi8(b, a, mask); }
    KR_TARGET_AVX2 static I shiftLeft(I a, uint32 n) {
        return _mm256_sll_epi32(a, _mm_cvtsi32_si128(static_cast<int>(n)));
    }
    template <int n> KR_TARGET_AVX2 static I shiftRightArithmetic(I a) { return _mm256_srai_epi32(a, n); }

    KR_TARGET_AVX2 static I swapBytes16(I a) {
        const I order = _mm256_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14, 1, 0, 3, 2, 5, 4, 7, 6,
                                         9, 8, 11, 10, 13, 12, 15, 14);
        return _mm256_shuffle_epi8(a, order);
    }
    KR_TARGET_AVX2 static I swapBytes32(I a) {
        const I order = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2, 1, 0, 7, 6, 5, 4,
                                         11, 10, 9, 8, 15, 14, 13, 12);
        return _mm256_shuffle_epi8(a, order);
    }

    KR_TARGET_AVX2 static I loadInt16LE(const uint8* p) {
        return _mm256_cvtepi16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
    }
    KR_TARGET_AVX2 static I loadInt16BE(const uint8* p) {
        const __m128i order = _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
        return _mm256_cvtepi16_epi32(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), order));
    }
    // Bytes 0..15 in the low half and 8..23 in the high half: exactly the 24 bytes of eight samples.
    KR_TARGET_AVX2 static I load24Bytes(const uint8* p) {
        const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 8));
        return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
    }
    KR_TARGET_AVX2 static I loadInt24LE(const uint8* p) {
        const I order = _mm256_setr_epi8(-1, 0, 1, 2, -1, 3, 4, 5, -1, 6, 7, 8, -1, 9, 10, 11, //
                                         -1, 4, 5, 6, -1, 7, 8, 9, -1, 10, 11, 12, -1, 13, 14, 15);
        return _mm256_shuffle_epi8(load24Bytes(p), order);
    }
    KR_TARGET_AVX2 static I loadInt24BE(const uint8* p) {
        const I order = _mm256_setr_epi8(-1, 2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, //
                                         -1, 6, 5, 4, -1, 9, 8, 7, -1, 12, 11, 10, -1, 15, 14, 13);
        return _mm256_shuffle_epi8(load24Bytes(p), order);
    }
    KR_TARGET_AVX2 static I loadWords(const uint8* p) { return _mm256_loadu_si256(reinterpret_cast<const I*>(p)); }

    KR_TARGET_AVX2 static __m128i pack16(I codes) {
        return _mm_packs_epi32(_mm256_castsi256_si128(codes), _mm256_extracti128_si256(codes, 1));
    }
    KR_TARGET_AVX2 static void storeInt16LE(uint8* p, I codes) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), pack16(codes));
    }
    KR_TARGET_AVX2 static void storeInt16BE(uint8* p, I codes) {
        const __m128i order = _mm_setr_epi8(1, 0, 3, 2, 5, 4, 7, 6, 9, 8, 11, 10, 13, 12, 15, 14);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_shuffle_epi8(pack16(codes), order));
    }
    KR_TARGET_AVX2 static void storeInt8(uint8* p, I codes) {
        const __m128i words = pack16(codes);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packs_epi16(words, words));
    }
    KR_TARGET_AVX2 static void storeUint8(uint8* p, I codes) {
        const __m128i words = pack16(codes);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(words, words));
    }
    // Twelve bytes from the first twelve of a half.
    KR_TARGET_AVX2 static void store12(uint8* p, __m128i packed) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), packed);
        const int32 last = _mm_cvtsi128_si32(_mm_srli_si128(packed, 8));
        std::memcpy(p + 8, &last, 4);
    }
    KR_TARGET_AVX2 static void store24(uint8* p, I words, I order) {
        const I packed = _mm256_shuffle_epi8(words, order);
        store12(p, _mm256_castsi256_si128(packed));
        store12(p + 12, _mm256_extracti128_si256(packed, 1));
    }
    KR_TARGET_AVX2 static void storeInt24LE(uint8* p, I words) {
        const I order = _mm256_setr_epi8(1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, -1, -1, -1, -1, //
                                         1, 2, 3, 5, 6, 7, 9, 10, 11, 13, 14, 15, -1, -1, -1, -1);
        store24(p, words, order);
    }
    KR_TARGET_AVX2 static void storeInt24BE(uint8* p, I words) {
        const I order = _mm256_setr_epi8(3, 2, 1, 7, 6, 5, 11, 10, 9, 15, 14, 13, -1, -1, -1, -1, //
                                         3, 2, 1, 7, 6, 5, 11, 10, 9, 15, 14, 13, -1, -1, -1, -1);
        store24(p, words, order);
    }
    KR_TARGET_AVX2 static void storeWords(uint8* p, I words) { _mm256_storeu_si256(reinterpret_cast<I*>(p), words); }

    KR_TARGET_AVX2 static void deinterleave(F a, F b, F& even, F& odd) {
        // Within each half first, then the 64-bit units into order.
        const F e = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
        const F o = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
        even = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(e), _MM_SHUFFLE(3, 1, 2, 0)));
        odd = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(o), _MM_SHUFFLE(3, 1, 2, 0)));
    }
    KR_TARGET_AVX2 static void interleave(F left, F right, F& low, F& high) {
        const F a = _mm256_unpacklo_ps(left, right);
        const F b = _mm256_unpackhi_ps(left, right);
        low = _mm256_permute2f128_ps(a, b, 0x20);
        high = _mm256_permute2f128_ps(a, b, 0x31);
    }
    KR_TARGET_AVX2 static float largest(F lanes, float start) {
        alignas(32) float v[8];
        _mm256_store_ps(v, lanes);
        float p = start;
        for (float x : v)
            if (x > p) p = x;
        return p;
    }
};

} // namespace Korvane::VectorIsa
