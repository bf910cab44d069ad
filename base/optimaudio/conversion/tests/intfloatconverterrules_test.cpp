// The sample converter's rules, checked on every form the processor can run: integer and float formats
// to float and back, clipping and rounding at the edges, gain ramps, peaks and clearing.
#include "base/optimaudio/conversion/intfloatconverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace Korvane {
namespace {

struct Destroy {
    void operator()(IntFloatConverter* c) const { c->destroy(); }
};

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

uint32 bitsOf(float f) {
    uint32 w;
    std::memcpy(&w, &f, 4);
    return w;
}
float floatOf(uint32 w) {
    float f;
    std::memcpy(&f, &w, 4);
    return f;
}

// The pattern repeated to count values, so that the vector bodies of the forms run as well.
template <class T> std::vector<T> repeated(const std::vector<T>& pattern, size_t count) {
    std::vector<T> out;
    while (out.size() < count)
        out.insert(out.end(), pattern.begin(), pattern.end());
    out.resize(count);
    return out;
}

class IntFloatRules : public ::testing::TestWithParam<int32> {
protected:
    void SetUp() override {
        converter.reset(makeIntFloatConverter(GetParam()));
        if (!converter) GTEST_SKIP() << "this processor cannot run form " << GetParam();
    }
    IntFloatConverter& c() { return *converter; }

    std::unique_ptr<IntFloatConverter, Destroy> converter;
};

std::string formName(const ::testing::TestParamInfo<int32>& info) {
    static const char* const names[] = {"Generic", "PIII", "PIV_SSE2", "AVX2"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Forms, IntFloatRules, ::testing::Values(0, 1, 2, 3), formName);

using OneOp = void (IntFloatConverter::*)(const void*, float*, int32, float);
using ShiftOp = void (IntFloatConverter::*)(const void*, float*, int32, float, int32);

struct ToFloatCase {
    const char* name;
    OneOp op;
    ShiftOp shiftOp;
    int32 shift;
    std::vector<uint8> bytes;
    std::vector<float> expected; // at gain 1
};

TEST_P(IntFloatRules, EveryIntegerFormatToFloat) {
    const std::vector<ToFloatCase> cases = {
        {"int8",
         &IntFloatConverter::int8ToFloat,
         nullptr,
         0,
         {0x00, 0x7F, 0x80, 0xFF, 0x01},
         {0.0f, 127.0f / 128, -1.0f, -1.0f / 128, 1.0f / 128}},
        {"uint8",
         &IntFloatConverter::uint8ToFloat,
         nullptr,
         0,
         {0x00, 0x80, 0xFF, 0x7F, 0x81},
         {-1.0f, 0.0f, 127.0f / 128, -1.0f / 128, 1.0f / 128}},
        {"int16LE",
         &IntFloatConverter::int16LEToFloat,
         nullptr,
         0,
         {0x00, 0x80, 0xFF, 0x7F, 0, 0, 0xFF, 0xFF, 1, 0},
         {-1.0f, 32767.0f / 32768, 0.0f, -1.0f / 32768, 1.0f / 32768}},
        {"int16BE",
         &IntFloatConverter::int16BEToFloat,
         nullptr,
         0,
         {0x80, 0x00, 0x7F, 0xFF, 0, 0, 0xFF, 0xFF, 0, 1},
         {-1.0f, 32767.0f / 32768, 0.0f, -1.0f / 32768, 1.0f / 32768}},
        {"int24LE",
         &IntFloatConverter::int24LEToFloat,
         nullptr,
         0,
         {0x00, 0x00, 0x80, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x56, 0x34, 0x12},
         {-1.0f, 8388607.0f / 8388608, -0x1p-23f, 0x1p-23f, 0x123456 * 0x1p-23f}},
        {"int24BE",
         &IntFloatConverter::int24BEToFloat,
         nullptr,
         0,
         {0x80, 0x00, 0x00, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x12, 0x34, 0x56},
         {-1.0f, 8388607.0f / 8388608, -0x1p-23f, 0x1p-23f, 0x123456 * 0x1p-23f}},
        {"int32LE",
         nullptr,
         &IntFloatConverter::int32LEToFloat,
         0,
         {0, 0, 0, 0x80, 0xFF, 0xFF, 0xFF, 0x7F, 0, 1, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF},
         {-1.0f, 1.0f, 0x1p-23f, -0x1p-31f}},
        {"int32BE",
         nullptr,
         &IntFloatConverter::int32BEToFloat,
         0,
         {0x80, 0, 0, 0, 0x7F, 0xFF, 0xFF, 0xFF, 0, 0, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF},
         {-1.0f, 1.0f, 0x1p-23f, -0x1p-31f}},
        // 24-bit values in the low bytes of 32-bit words, moved up by 8 bits.
        {"int32LE shift 8",
         nullptr,
         &IntFloatConverter::int32LEToFloat,
         8,
         {0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x80, 0x00, 0x01, 0, 0, 0x55},
         {-0x1p-23f, 8388607.0f / 8388608, -1.0f, 0x1p-23f}},
        {"int32BE shift 8",
         nullptr,
         &IntFloatConverter::int32BEToFloat,
         8,
         {0x00, 0xFF, 0xFF, 0xFF, 0x00, 0x7F, 0xFF, 0xFF, 0x00, 0x80, 0x00, 0x00, 0x55, 0, 0, 0x01},
         {-0x1p-23f, 8388607.0f / 8388608, -1.0f, 0x1p-23f}},
        {"floatLE", &IntFloatConverter::floatLEToFloat, nullptr, 0, {0, 0, 0x80, 0x3F, 0, 0, 0, 0xC0}, {1.0f, -2.0f}},
        {"floatBE", &IntFloatConverter::floatBEToFloat, nullptr, 0, {0x3F, 0x80, 0, 0, 0xC0, 0, 0, 0}, {1.0f, -2.0f}},
    };
    for (const ToFloatCase& t : cases) {
        const size_t sampleBytes = t.bytes.size() / t.expected.size();
        const size_t count = 37;
        std::vector<uint8> pattern;
        const std::vector<uint8> bytes = repeated(t.bytes, count * sampleBytes);
        for (float gain : {1.0f, 0.5f, -2.0f}) {
            std::vector<float> out(count, 99.0f);
            if (t.op)
                (c().*t.op)(bytes.data(), out.data(), static_cast<int32>(count), gain);
            else
                (c().*t.shiftOp)(bytes.data(), out.data(), static_cast<int32>(count), gain, t.shift);
            for (size_t i = 0; i < count; ++i)
                ASSERT_EQ(out[i], t.expected[i % t.expected.size()] * gain) << t.name << " sample " << i;
        }
    }
}

using PairOp = void (IntFloatConverter::*)(const void*, float*, float*, int32, float, float);
using PairShiftOp = void (IntFloatConverter::*)(const void*, float*, float*, int32, float, float, int32);

// The pair forms split interleaved pairs: left gets the even samples at the left gain, right the odd ones
// at the right gain, exactly as the one-channel operation converts them.
TEST_P(IntFloatRules, PairsSplitIntoLeftAndRight) {
    struct Case {
        const char* name;
        OneOp one;
        PairOp pair;
        ShiftOp oneShift;
        PairShiftOp pairShift;
        int32 bytes;
    };
    const Case cases[] = {
        {"int8", &IntFloatConverter::int8ToFloat, &IntFloatConverter::int8StereoToFloat, nullptr, nullptr, 1},
        {"uint8", &IntFloatConverter::uint8ToFloat, &IntFloatConverter::uint8StereoToFloat, nullptr, nullptr, 1},
        {"int16LE", &IntFloatConverter::int16LEToFloat, &IntFloatConverter::int16LEStereoToFloat, nullptr, nullptr, 2},
        {"int16BE", &IntFloatConverter::int16BEToFloat, &IntFloatConverter::int16BEStereoToFloat, nullptr, nullptr, 2},
        {"int24LE", &IntFloatConverter::int24LEToFloat, &IntFloatConverter::int24LEStereoToFloat, nullptr, nullptr, 3},
        {"int24BE", &IntFloatConverter::int24BEToFloat, &IntFloatConverter::int24BEStereoToFloat, nullptr, nullptr, 3},
        {"int32LE", nullptr, nullptr, &IntFloatConverter::int32LEToFloat, &IntFloatConverter::int32LEStereoToFloat, 4},
        {"int32BE", nullptr, nullptr, &IntFloatConverter::int32BEToFloat, &IntFloatConverter::int32BEStereoToFloat, 4},
        {"floatLE", &IntFloatConverter::floatLEToFloat, &IntFloatConverter::floatLEStereoToFloat, nullptr, nullptr, 4},
        {"floatBE", &IntFloatConverter::floatBEToFloat, &IntFloatConverter::floatBEStereoToFloat, nullptr, nullptr, 4},
    };
    const int32 frames = 41;
    std::vector<uint8> interleaved(static_cast<size_t>(frames) * 2 * 4);
    uint32 state = 12345;
    for (uint8& b : interleaved) {
        state = state * 214013u + 2531011u;
        b = static_cast<uint8>(state >> 16);
    }
    // Keep the float sources finite: the comparison below needs values that equal themselves.
    for (size_t i = 3; i < interleaved.size(); i += 4)
        interleaved[i] &= 0x3F;
    for (size_t i = 0; i < interleaved.size(); i += 4)
        interleaved[i] &= 0x3F;
    for (const Case& t : cases) {
        std::vector<uint8> leftBytes, rightBytes;
        for (int32 k = 0; k < frames; ++k) {
            const uint8* pair = interleaved.data() + static_cast<size_t>(k) * 2 * t.bytes;
            leftBytes.insert(leftBytes.end(), pair, pair + t.bytes);
            rightBytes.insert(rightBytes.end(), pair + t.bytes, pair + 2 * t.bytes);
        }
        std::vector<float> left(frames), right(frames), expectLeft(frames), expectRight(frames);
        for (auto [lg, rg] : {std::pair{1.0f, 1.0f}, std::pair{0.5f, -3.0f}}) {
            if (t.one) {
                (c().*t.pair)(interleaved.data(), left.data(), right.data(), frames, lg, rg);
                (c().*t.one)(leftBytes.data(), expectLeft.data(), frames, lg);
                (c().*t.one)(rightBytes.data(), expectRight.data(), frames, rg);
            } else {
                (c().*t.pairShift)(interleaved.data(), left.data(), right.data(), frames, lg, rg, 8);
                (c().*t.oneShift)(leftBytes.data(), expectLeft.data(), frames, lg, 8);
                (c().*t.oneShift)(rightBytes.data(), expectRight.data(), frames, rg, 8);
            }
            EXPECT_EQ(left, expectLeft) << t.name;
            EXPECT_EQ(right, expectRight) << t.name;
        }
    }
}

using OutOp = float (IntFloatConverter::*)(float*, void*, int32, float, float, float, bool);
using OutShiftOp = float (IntFloatConverter::*)(float*, void*, int32, float, float, float, bool, int32);

// Integer codes back from the floats of every code: each code comes back unchanged.
TEST_P(IntFloatRules, EveryCodeSurvivesTheRoundTrip) {
    struct Case {
        const char* name;
        OneOp toFloat;
        OutOp fromFloat;
        int32 bytes;
        bool all; // every code; else every 97th and the ones near the limits
    };
    const Case cases[] = {
        {"int8", &IntFloatConverter::int8ToFloat, &IntFloatConverter::floatToInt8, 1, true},
        {"uint8", &IntFloatConverter::uint8ToFloat, &IntFloatConverter::floatToUint8, 1, true},
        {"int16LE", &IntFloatConverter::int16LEToFloat, &IntFloatConverter::floatToInt16LE, 2, true},
        {"int16BE", &IntFloatConverter::int16BEToFloat, &IntFloatConverter::floatToInt16BE, 2, true},
        {"int24LE", &IntFloatConverter::int24LEToFloat, &IntFloatConverter::floatToInt24LE, 3, false},
        {"int24BE", &IntFloatConverter::int24BEToFloat, &IntFloatConverter::floatToInt24BE, 3, false},
    };
    for (const Case& t : cases) {
        const int64 codes = int64(1) << (8 * t.bytes);
        std::vector<uint8> bytes;
        for (int64 code = 0; code < codes; ++code) {
            const bool nearLimit = code < 300 || codes - code < 300 || std::abs(code - codes / 2) < 300;
            if (!t.all && !nearLimit && code % 97 != 0) continue;
            for (int32 b = 0; b < t.bytes; ++b)
                bytes.push_back(static_cast<uint8>(code >> (8 * b)));
        }
        const int32 count = static_cast<int32>(bytes.size() / t.bytes);
        std::vector<float> floats(static_cast<size_t>(count));
        std::vector<uint8> back(bytes.size(), 0xCD);
        (c().*t.toFloat)(bytes.data(), floats.data(), count, 1.0f);
        (c().*t.fromFloat)(floats.data(), back.data(), count, 1.0f, 0.0f, -1.0f, false);
        EXPECT_TRUE(back == bytes) << t.name;
    }
    // 24-bit values in 32-bit words (shift 8) and 32-bit codes that a float holds exactly.
    std::vector<int32> words;
    for (int32 code = -8388608; code < 8388608; code += 4099)
        words.push_back(code);
    words.insert(words.end(), {-8388608, 8388607, -1, 0, 1});
    for (auto [toFloat, fromFloat] :
         {std::pair{&IntFloatConverter::int32LEToFloat, &IntFloatConverter::floatToInt32LE},
          std::pair{&IntFloatConverter::int32BEToFloat, &IntFloatConverter::floatToInt32BE}}) {
        for (int32 shift : {8, 0}) {
            const int32 count = static_cast<int32>(words.size());
            std::vector<int32> source = words;
            if (toFloat == &IntFloatConverter::int32BEToFloat)
                for (int32& w : source)
                    w = static_cast<int32>(__builtin_bswap32(static_cast<uint32>(w)));
            std::vector<float> floats(words.size());
            std::vector<int32> back(words.size(), 0x55);
            (c().*toFloat)(source.data(), floats.data(), count, 1.0f, shift);
            (c().*fromFloat)(floats.data(), back.data(), count, 1.0f, 0.0f, -1.0f, false, shift);
            EXPECT_TRUE(back == source) << "shift " << shift;
        }
    }
}

struct CodeCase {
    float sample;
    float gain;
    std::vector<uint8> bytes;
};

// The edges of float to integer: limits, rounding, truncation, and the clamping of everything out of
// range, infinite or NaN.
TEST_P(IntFloatRules, FloatToIntegerEdges) {
    struct Table {
        const char* name;
        OutOp op;
        OutShiftOp shiftOp;
        int32 shift;
        std::vector<CodeCase> cases;
    };
    const std::vector<Table> tables = {
        {"int16LE",
         &IntFloatConverter::floatToInt16LE,
         nullptr,
         0,
         {{1.0f, 1, {0xFF, 0x7F}},
          {-1.0f, 1, {0x00, 0x80}},
          {0.5f / 32768, 1, {0x01, 0x00}},
          {-0.5f / 32768, 1, {0xFF, 0xFF}},
          {0.4f / 32768, 1, {0x00, 0x00}},
          {2.5f / 32768, 1, {0x03, 0x00}}, // ties away from zero in every form
          {-2.5f / 32768, 1, {0xFD, 0xFF}},
          {0.49999997f / 32768, 1, {0x01, 0x00}}, // the half added in single precision rounds up
          {kNaN, 1, {0x00, 0x00}},
          {kInf, 1, {0xFF, 0x7F}},
          {-kInf, 1, {0x00, 0x80}},
          {3e30f, 1, {0xFF, 0x7F}},
          {0.25f, 2.0f, {0x00, 0x40}}}},
        {"int16BE",
         &IntFloatConverter::floatToInt16BE,
         nullptr,
         0,
         {{1.0f, 1, {0x7F, 0xFF}}, {-1.0f, 1, {0x80, 0x00}}, {kNaN, 1, {0, 0}}, {1.0f / 32768, 1, {0x00, 0x01}}}},
        {"int8",
         &IntFloatConverter::floatToInt8,
         nullptr,
         0,
         {{0.999f, 1, {0x7F}},
          {1.5f, 1, {0x7F}},
          {-1.0f, 1, {0x80}},
          {1.9f / 128, 1, {0x01}},
          {-1.9f / 128, 1, {0xFF}},
          {kNaN, 1, {0x00}},
          {-kInf, 1, {0x80}}}},
        {"uint8",
         &IntFloatConverter::floatToUint8,
         nullptr,
         0,
         {{0.0f, 1, {0x80}},
          {-1.0f, 1, {0x00}},
          {1.0f, 1, {0xFF}},
          {0.0f, 0.5f, {0x40}},
          {-2.0f, 1, {0x00}},
          {kInf, 1, {0xFF}},
          {kNaN, 1, {0x80}}}},
        {"int24LE",
         &IntFloatConverter::floatToInt24LE,
         nullptr,
         0,
         {{1.0f, 1, {0xFF, 0xFF, 0x7F}},
          {-1.0f, 1, {0x00, 0x00, 0x80}},
          {-0x1p-25f, 1, {0xFF, 0xFF, 0xFF}},
          {0x1p-25f, 1, {0x00, 0x00, 0x00}},
          {0x1p-23f, 1, {0x01, 0x00, 0x00}},
          {255.5f / 2147483648.0f, 1, {0x01, 0x00, 0x00}}, // rounds to 256 at 32 bits
          {kNaN, 1, {0, 0, 0}},
          {kInf, 1, {0xFF, 0xFF, 0x7F}},
          {-3e9f, 1, {0x00, 0x00, 0x80}}}},
        {"int24BE",
         &IntFloatConverter::floatToInt24BE,
         nullptr,
         0,
         {{1.0f, 1, {0x7F, 0xFF, 0xFF}}, {-0x1p-25f, 1, {0xFF, 0xFF, 0xFF}}, {0x1p-23f, 1, {0x00, 0x00, 0x01}}}},
        {"int32LE",
         nullptr,
         &IntFloatConverter::floatToInt32LE,
         0,
         {{1.0f, 1, {0xFF, 0xFF, 0xFF, 0x7F}},
          {-1.0f, 1, {0x00, 0x00, 0x00, 0x80}},
          {0x1p-31f, 1, {0x01, 0, 0, 0}},
          {kNaN, 1, {0, 0, 0, 0}},
          {-kInf, 1, {0x00, 0x00, 0x00, 0x80}}}},
        // 24 bits in 32: the largest float below 1.0 rounds up to full scale, which gives the largest code
        // instead of wrapping to the most negative one.
        {"int32LE shift 8",
         nullptr,
         &IntFloatConverter::floatToInt32LE,
         8,
         {{1.0f - 0x1p-24f, 1, {0xFF, 0xFF, 0x7F, 0x00}},
          {1.0f, 1, {0xFF, 0xFF, 0x7F, 0x00}},
          {-1.0f, 1, {0x00, 0x00, 0x80, 0xFF}},
          {-2.0f, 1, {0x00, 0x00, 0x80, 0xFF}},
          {0x1p-23f, 1, {0x01, 0, 0, 0}}}},
        {"int32BE shift 8",
         nullptr,
         &IntFloatConverter::floatToInt32BE,
         8,
         {{1.0f, 1, {0x00, 0x7F, 0xFF, 0xFF}}, {-1.0f, 1, {0xFF, 0x80, 0x00, 0x00}}}},
        {"floatClipped",
         &IntFloatConverter::floatToFloatClipped,
         nullptr,
         0,
         {{1.5f, 1, {0, 0, 0x80, 0x3F}}, {-3.0f, 1, {0, 0, 0x80, 0xBF}}, {0.25f, 1, {0, 0, 0x80, 0x3E}}}},
        {"floatBEClipped",
         &IntFloatConverter::floatToFloatBEClipped,
         nullptr,
         0,
         {{1.5f, 1, {0x3F, 0x80, 0, 0}}, {-3.0f, 1, {0xBF, 0x80, 0, 0}}, {0.25f, 1, {0x3E, 0x80, 0, 0}}}},
        {"floatBE", &IntFloatConverter::floatToFloatBE, nullptr, 0, {{1.5f, 1, {0x3F, 0xC0, 0, 0}}}},
        {"floatScaled", &IntFloatConverter::floatToFloatScaled, nullptr, 0, {{1.5f, 2.0f, {0, 0, 0x40, 0x40}}}},
    };
    for (const Table& table : tables) {
        for (const CodeCase& k : table.cases) {
            // Many copies, so that the vector bodies meet the value too.
            const int32 count = 21;
            std::vector<float> source(count, k.sample);
            const size_t bytes = k.bytes.size();
            std::vector<uint8> out(bytes * count, 0xCD);
            if (table.op)
                (c().*table.op)(source.data(), out.data(), count, k.gain, 0.0f, -1.0f, false);
            else
                (c().*table.shiftOp)(source.data(), out.data(), count, k.gain, 0.0f, -1.0f, false, table.shift);
            for (int32 i = 0; i < count; ++i)
                ASSERT_TRUE(std::equal(k.bytes.begin(), k.bytes.end(), out.begin() + i * bytes))
                    << table.name << ": sample " << k.sample << " at gain " << k.gain << ", copy " << i;
        }
    }
    // The NaN of a clipped float passes as a NaN.
    float nan = kNaN, out = 0.0f;
    c().floatToFloatClipped(&nan, &out, 1, 1.0f, 0.0f, -1.0f, false);
    EXPECT_TRUE(std::isnan(out));
}

TEST_P(IntFloatRules, TheUnsignedMixAddsTheOffsetUnscaled) {
    std::vector<float> a(19, 0.0f), b(19, 0.0f);
    std::vector<uint8> d1(19), d2(19);
    c().floatMixToUint8(a.data(), b.data(), d1.data(), d2.data(), 19, 0.5f, 0.0f, 0.0f, 0.0f, -1.0f, false);
    EXPECT_EQ(d1, std::vector<uint8>(19, 128));
    EXPECT_EQ(d2, std::vector<uint8>(19, 128));
    // One-source unsigned form: the gain weighs the offset.
    std::vector<uint8> one(19);
    c().floatToUint8(a.data(), one.data(), 19, 0.5f, 0.0f, -1.0f, false);
    EXPECT_EQ(one, std::vector<uint8>(19, 64));
}

TEST_P(IntFloatRules, GainRampsEndAtTheEndGain) {
    // 0 to 1 over 4 samples: 0.25, 0.5, 0.75, 1.
    std::vector<float> ones(4, 1.0f), weights(4);
    c().floatToFloatScaled(ones.data(), weights.data(), 4, 1.0f, 0.25f, -1.0f, false);
    EXPECT_EQ(weights, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f}));

    // A longer ramp into 16-bit codes and both mixes: each sample weighted with its share of the ramp.
    const int32 count = 100;
    std::vector<float> half(count, 0.5f), quarter(count, 0.25f);
    std::vector<int16> codes(count), mixed1(count), mixed2(count), stereo(2 * count);
    const float step = 0.01f;
    c().floatToInt16LE(half.data(), codes.data(), count, 1.0f, step, -1.0f, false);
    c().floatMixToInt16LE(half.data(), quarter.data(), mixed1.data(), mixed2.data(), count, 1.0f, 0.5f, step, 0.0f,
                          -1.0f, false);
    c().floatStereoToInt16LE(half.data(), quarter.data(), stereo.data(), count, 1.0f, 1.0f, step, 0.0f, nullptr,
                             nullptr, false);
    for (int32 i = 0; i < count; ++i) {
        const double gain = 1.0 - (count - 1 - i) * 0.01;
        EXPECT_NEAR(codes[i], 0.5 * gain * 32768, 1.0) << i;
        EXPECT_NEAR(mixed1[i], (0.5 * gain + 0.25 * 0.5) * 32768, 1.0) << i;
        EXPECT_EQ(mixed1[i], mixed2[i]);
        EXPECT_EQ(stereo[2 * i], codes[i]);
        EXPECT_EQ(stereo[2 * i + 1], 8192);
    }
    EXPECT_EQ(codes[count - 1], 16384);
}

TEST_P(IntFloatRules, PeaksAreTheLargestValueBeforeClipping) {
    std::vector<float> samples = repeated<float>({0.25f, -0.5f, kNaN, 0.125f}, 23);
    samples[17] = -0.75f;
    std::vector<uint8> bytes(4 * 23);
    struct Case {
        const char* name;
        OutOp op;
        float gain;
        float expected;
    };
    const Case cases[] = {
        {"int16", &IntFloatConverter::floatToInt16LE, 2.0f, 1.5f},
        {"int24", &IntFloatConverter::floatToInt24BE, 1.0f, 0.75f},
        {"int8", &IntFloatConverter::floatToInt8, 0.5f, 0.375f},
        {"float clipped", &IntFloatConverter::floatToFloatClipped, 2.0f, 1.5f},
        {"float", &IntFloatConverter::floatToFloatScaled, 1.0f, 0.75f},
        {"uint8", &IntFloatConverter::floatToUint8, 1.0f, 0.25f}, // the largest (x + 1) * gain, less 1
    };
    for (const Case& k : cases) {
        std::vector<float> source = samples;
        EXPECT_EQ((c().*k.op)(source.data(), bytes.data(), 23, k.gain, 0.0f, -1.0f, false), k.expected) << k.name;
        // A larger peak carried in stays; a count of 0 answers the peak unchanged.
        EXPECT_EQ((c().*k.op)(source.data(), bytes.data(), 23, k.gain, 0.0f, 1.75f, false), 1.75f) << k.name;
        EXPECT_EQ((c().*k.op)(source.data(), bytes.data(), 0, k.gain, 0.0f, 0.3f, false), 0.3f) << k.name;
    }
    EXPECT_EQ(c().floatToInt32LE(samples.data(), bytes.data(), 23, 1.0f, 0.0f, -1.0f, false, 8), 0.75f);
    float mixPeak = c().floatMixToInt24LE(samples.data(), samples.data(), bytes.data(), bytes.data() + 40, 10, 1.0f,
                                          1.0f, 0.0f, 0.0f, -1.0f, false);
    EXPECT_EQ(mixPeak, 1.0f);

    // Interleaved pairs: a peak per channel, each pointer optional.
    std::vector<float> left = samples, right(23, -0.0625f);
    float leftPeak = -1.0f, rightPeak = 0.0f;
    c().floatStereoToInt16LE(left.data(), right.data(), bytes.data(), 11, 1.0f, 2.0f, 0.0f, 0.0f, &leftPeak, &rightPeak,
                             false);
    EXPECT_EQ(leftPeak, 0.5f);
    EXPECT_EQ(rightPeak, 0.125f);
    c().floatStereoToInt24LE(left.data(), right.data(), bytes.data(), 11, 1.0f, 2.0f, 0.0f, 0.0f, nullptr, &rightPeak,
                             false);
    EXPECT_EQ(rightPeak, 0.125f);
    float unsignedPeak = 0.0f;
    c().floatStereoToUint8(left.data(), right.data(), bytes.data(), 0, 1.0f, 1.0f, 0.0f, 0.0f, &unsignedPeak, nullptr,
                           false);
    EXPECT_EQ(unsignedPeak, 0.0f);
}

TEST_P(IntFloatRules, ClearingEmptiesTheSourcesAfterConverting) {
    std::vector<float> a = repeated<float>({0.5f, -0.25f, 1.0f}, 29), b = repeated<float>({0.125f}, 29);
    std::vector<int16> out(29), out2(29), pairs(58);
    EXPECT_EQ(c().floatToInt16LE(a.data(), out.data(), 29, 1.0f, 0.0f, -1.0f, true), 1.0f);
    EXPECT_EQ(out[0], 16384);
    EXPECT_EQ(out[2], 32767);
    EXPECT_EQ(a, std::vector<float>(29, 0.0f));
    a = repeated<float>({0.5f}, 29);
    c().floatMixToInt16BE(a.data(), b.data(), out.data(), out2.data(), 29, 1.0f, 1.0f, 0.0f, 0.0f, -1.0f, true);
    EXPECT_EQ(a, std::vector<float>(29, 0.0f));
    EXPECT_EQ(b, std::vector<float>(29, 0.0f));
    a = repeated<float>({0.5f}, 29);
    b = repeated<float>({0.5f}, 29);
    c().floatStereoToInt16LE(a.data(), b.data(), pairs.data(), 29, 1.0f, 1.0f, 0.0f, 0.0f, nullptr, nullptr, true);
    EXPECT_EQ(pairs[57], 16384);
    EXPECT_EQ(a, std::vector<float>(29, 0.0f));
    EXPECT_EQ(b, std::vector<float>(29, 0.0f));
}

// At gain 1 exactly float sources pass bit for bit, NaN payloads, signalling NaNs and signed zeros
// included (big-endian ones byte-reversed).
TEST_P(IntFloatRules, FloatsAtUnityGainKeepTheirBits) {
    const std::vector<uint32> pattern = {0x7FC01234u, 0xFF800001u, 0x80000000u, 0x3F800000u,
                                         0x00000001u, 0x7F800001u, 0xFFFFFFFFu};
    const std::vector<uint32> words = repeated(pattern, 35);
    std::vector<uint32> swapped(words.size());
    for (size_t i = 0; i < words.size(); ++i)
        swapped[i] = __builtin_bswap32(words[i]);
    const int32 count = static_cast<int32>(words.size());
    std::vector<float> out(words.size());
    auto bitsEqual = [&](const std::vector<float>& floats, size_t from, size_t stride, size_t n) {
        for (size_t i = 0; i < n; ++i)
            if (bitsOf(floats[i]) != words[from + i * stride]) return false;
        return true;
    };
    c().floatLEToFloat(words.data(), out.data(), count, 1.0f);
    EXPECT_TRUE(bitsEqual(out, 0, 1, words.size()));
    c().floatBEToFloat(swapped.data(), out.data(), count, 1.0f);
    EXPECT_TRUE(bitsEqual(out, 0, 1, words.size()));
    std::vector<float> left(words.size() / 2), right(words.size() / 2);
    const int32 pairs = count / 2;
    c().floatLEStereoToFloat(words.data(), left.data(), right.data(), pairs, 1.0f, 1.0f);
    EXPECT_TRUE(bitsEqual(left, 0, 2, left.size()));
    EXPECT_TRUE(bitsEqual(right, 1, 2, right.size()));
    c().floatBEStereoToFloat(swapped.data(), left.data(), right.data(), pairs, 1.0f, 1.0f);
    EXPECT_TRUE(bitsEqual(left, 0, 2, left.size()));
    EXPECT_TRUE(bitsEqual(right, 1, 2, right.size()));
    // Any other gain multiplies, so a NaN gain counts as not 1.
    c().floatLEToFloat(words.data(), out.data(), count, kNaN);
    for (float f : out)
        EXPECT_TRUE(std::isnan(f));
    EXPECT_EQ(floatOf(0x3F800000u) * 0.5f, 0.5f);
    c().floatLEToFloat(words.data(), out.data(), count, 0.5f);
    EXPECT_EQ(out[3], 0.5f);
}

} // namespace
} // namespace Korvane
