// The vector audio primitives: their rules on every form, every form equal to the generic one bit for bit
// on random and edge inputs, the choice by processor and the "OptimAudio" procedures.
#include "base/optimaudio/primitives/optaudioprimitives.h"

#include "base/core/startup/onetimeprocedure.h"
#include "base/optimaudio/conversion/intfloatconverter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace Korvane {
namespace {

struct Destroy {
    void operator()(OptAudioprimitives* p) const { p->destroy(); }
};
using PrimitivesPtr = std::unique_ptr<OptAudioprimitives, Destroy>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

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

class PrimitivesRules : public ::testing::TestWithParam<int32> {
protected:
    void SetUp() override {
        primitives.reset(makeOptAudioprimitives(GetParam()));
        if (!primitives) GTEST_SKIP() << "this processor cannot run form " << GetParam();
    }
    OptAudioprimitives& p() { return *primitives; }

    PrimitivesPtr primitives;
};

std::string formName(const ::testing::TestParamInfo<int32>& info) {
    static const char* const names[] = {"Generic", "PIII_SSE2", "Prescott", "AVX2"};
    return names[info.param];
}

INSTANTIATE_TEST_SUITE_P(Forms, PrimitivesRules, ::testing::Values(0, 1, 2, 3), formName);

TEST_P(PrimitivesRules, AlternatingFillsAndOffsets) {
    std::vector<float> b(5, 7.0f);
    EXPECT_EQ(p().fillAlternating(5, b.data(), 0.5f), 1);
    EXPECT_EQ(b, (std::vector<float>{0.5f, -0.5f, 0.5f, -0.5f, 0.5f}));
    EXPECT_EQ(p().fillAlternating(5, b.data(), 0.0f), 1);
    EXPECT_EQ(b, std::vector<float>(5, 0.0f));
    // Longer runs: the pattern keeps its parity through the vector bodies.
    std::vector<float> longer(21, 3.0f);
    p().fillAlternating(21, longer.data(), -2.0f);
    for (size_t i = 0; i < longer.size(); ++i)
        EXPECT_EQ(longer[i], i % 2 ? 2.0f : -2.0f) << i;

    std::vector<float> zeros(19, 0.0f);
    EXPECT_EQ(p().addAlternating(19, zeros.data(), 1e-10f), 1);
    for (size_t i = 0; i < zeros.size(); ++i)
        EXPECT_EQ(zeros[i], i % 2 ? -1e-10f : 1e-10f) << i;
    std::vector<float> kept = {kNaN, 1.0f, -0.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f};
    const std::vector<uint32> before = [&] {
        std::vector<uint32> bits;
        for (float f : kept)
            bits.push_back(bitsOf(f));
        return bits;
    }();
    p().addAlternating(10, kept.data(), 0.0f);
    for (size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(bitsOf(kept[i]), before[i]);
}

TEST_P(PrimitivesRules, CopiesAndScaling) {
    const std::vector<uint32> pattern = {0x7FC01234u, 0x80000000u, 0x00000000u, 0x3F800000u, 0xFF800001u,
                                         0x00000001u, 0xC0000000u, 0x7F800001u, 0x12345678u};
    std::vector<float> source;
    for (int k = 0; k < 3; ++k)
        for (uint32 w : pattern)
            source.push_back(floatOf(w));
    const int32 n = static_cast<int32>(source.size());
    std::vector<float> out(source.size());
    // Gain 1 copies the bytes: NaN payloads and signed zeros stay.
    p().copyScaled(n, source.data(), out.data(), 1.0f);
    for (int32 i = 0; i < n; ++i)
        EXPECT_EQ(bitsOf(out[i]), bitsOf(source[i]));
    p().copy(n, source.data(), out.data());
    for (int32 i = 0; i < n; ++i)
        EXPECT_EQ(bitsOf(out[i]), bitsOf(source[i]));
    std::vector<float> a(17), b(17), plain(17);
    for (int32 i = 0; i < 17; ++i)
        plain[i] = 0.25f * static_cast<float>(i) - 2.0f;
    p().copyScaled(17, plain.data(), a.data(), 0.5f);
    for (int32 i = 0; i < 17; ++i)
        EXPECT_EQ(a[i], plain[i] * 0.5f);

    // Many destinations, none for n of 0.
    float* two[] = {a.data(), b.data()};
    p().copyScaledToMany(17, plain.data(), two, 2, -3.0f);
    for (int32 i = 0; i < 17; ++i) {
        EXPECT_EQ(a[i], plain[i] * -3.0f);
        EXPECT_EQ(b[i], plain[i] * -3.0f);
    }
    std::vector<float> untouched(17, 9.0f);
    float* none[] = {untouched.data()};
    p().copyScaledToMany(17, plain.data(), none, 0, 2.0f);
    EXPECT_EQ(untouched, std::vector<float>(17, 9.0f));
    p().copyScaledToMany(17, source.data(), none, 1, 1.0f);
    EXPECT_EQ(bitsOf(untouched[0]), pattern[0]);

    float peak = 0.8f;
    std::vector<float> small = {0.1f, -0.2f, 0.3f, -0.35f, 0.2f, 0.1f, 0.0f, -0.1f, 0.3f};
    std::vector<float> scaled(small.size());
    p().scaleWithPeak(9, small.data(), scaled.data(), &peak, 2.0f);
    EXPECT_EQ(peak, 0.8f);
    EXPECT_EQ(scaled[3], -0.7f);
    small[5] = kNaN;
    small[7] = -0.6f;
    p().scaleWithPeak(9, small.data(), scaled.data(), &peak, 2.0f);
    EXPECT_EQ(peak, 1.2f);
    EXPECT_TRUE(std::isnan(scaled[5]));
}

TEST_P(PrimitivesRules, SumsAndAccumulation) {
    const int32 count = 23;
    std::vector<std::vector<float>> sources(5, std::vector<float>(count));
    for (int32 j = 0; j < 5; ++j)
        for (int32 i = 0; i < count; ++i)
            sources[j][i] = 0.1f * static_cast<float>(i + 1) * static_cast<float>(j + 1) - 0.7f;
    const float* pointers[5];
    for (int32 j = 0; j < 5; ++j)
        pointers[j] = sources[j].data();
    for (int32 n = 1; n <= 5; ++n) {
        std::vector<float> sum(count), accumulated(count, 1.5f);
        p().sumScaled(count, pointers, sum.data(), n, 0.5f);
        p().addSumScaled(count, pointers, accumulated.data(), n, 0.5f);
        for (int32 i = 0; i < count; ++i) {
            float expected = sources[0][i];
            for (int32 j = 1; j < n; ++j)
                expected += sources[j][i]; // in order: first plus second, plus third ...
            EXPECT_EQ(sum[i], expected * 0.5f) << n << " sources, sample " << i;
            EXPECT_EQ(accumulated[i], expected * 0.5f + 1.5f) << n << " sources, sample " << i;
        }
    }
    std::vector<float> target(count, 1.0f), a(count, 2.0f), b(count, -1.0f);
    p().addScaled(count, sources[0].data(), target.data(), 1.0f);
    for (int32 i = 0; i < count; ++i)
        EXPECT_EQ(target[i], sources[0][i] + 1.0f);
    float* both[] = {a.data(), b.data()};
    p().addScaledToMany(count, sources[1].data(), both, 2, 0.25f);
    for (int32 i = 0; i < count; ++i) {
        EXPECT_EQ(a[i], sources[1][i] * 0.25f + 2.0f);
        EXPECT_EQ(b[i], sources[1][i] * 0.25f - 1.0f);
    }
    float* one[] = {a.data()};
    p().addScaledToMany(count, sources[1].data(), one, 1, 1.0f);
    EXPECT_EQ(a[3], (sources[1][3] * 0.25f + 2.0f) + sources[1][3]);
}

TEST_P(PrimitivesRules, ExceedsIsStrictAndIgnoresNaN) {
    std::vector<float> b(13, 0.5f);
    b[4] = 1.0f;
    b[9] = -1.0f;
    EXPECT_EQ(p().exceeds(13, b.data(), 1.0f), 0);
    b[11] = -1.01f;
    EXPECT_EQ(p().exceeds(13, b.data(), 1.0f), 1);
    b[11] = kNaN;
    EXPECT_EQ(p().exceeds(13, b.data(), 1.0f), 0);
    b[0] = 2.0f;
    EXPECT_EQ(p().exceeds(13, b.data(), 1.0f), 1);
}

TEST_P(PrimitivesRules, RingTransferDelaysThroughTheRing) {
    std::vector<float> ring = {0, 1, 2, 3, 4, 5, 6, 7};
    const std::vector<float> input = {10, 11, 12, 13};
    std::vector<float> output(4, -1.0f);
    EXPECT_EQ(p().ringBufferTransfer(4, input.data(), output.data(), ring.data(), 8, 6, 2), 1);
    EXPECT_EQ(ring, (std::vector<float>{12, 13, 2, 3, 4, 5, 10, 11}));
    EXPECT_EQ(output, (std::vector<float>{2, 3, 4, 5}));

    // A delay of 3 kept over many calls: the output is the input three samples late.
    std::vector<float> delay(5, 0.0f), in(7), out(7), all;
    int32 write = 3, read = 0;
    for (int32 call = 0; call < 6; ++call) {
        for (int32 i = 0; i < 7; ++i)
            in[i] = static_cast<float>(call * 7 + i + 1);
        p().ringBufferTransfer(7, in.data(), out.data(), delay.data(), 5, write, read);
        write = (write + 7) % 5;
        read = (read + 7) % 5;
        all.insert(all.end(), out.begin(), out.end());
    }
    for (size_t i = 3; i < all.size(); ++i)
        EXPECT_EQ(all[i], static_cast<float>(i - 2)) << i;
    // Equal positions: no delay. Positions outside the ring: nothing happens.
    std::vector<float> same(3, -1.0f);
    p().ringBufferTransfer(3, input.data(), same.data(), ring.data(), 8, 5, 5);
    EXPECT_EQ(same, (std::vector<float>{10, 11, 12}));
    std::vector<float> unchanged(3, -1.0f);
    p().ringBufferTransfer(3, input.data(), unchanged.data(), ring.data(), 8, 9, 0);
    EXPECT_EQ(unchanged, std::vector<float>(3, -1.0f));
}

// ---- Every form equals the generic one ----

std::vector<float> randomFloats(std::mt19937& random, size_t n) {
    static const float edges[] = {0.0f,   -0.0f, 1.0f,   -1.0f, kNaN, -kNaN, std::numeric_limits<float>::infinity(),
                                  1e-40f, 3e38f, -3e38f, 0.5f};
    std::uniform_real_distribution<float> uniform(-2.0f, 2.0f);
    std::vector<float> v(n);
    for (float& f : v) {
        const uint32 pick = random() % 10;
        f = pick < 2 ? edges[random() % std::size(edges)] : (pick < 9 ? uniform(random) : floatOf(random()));
    }
    return v;
}

// Every float a call leaves behind; NaNs count as one (a NaN made from two NaNs may carry either payload,
// and the compiler orders such operands freely in every form).
std::vector<uint32> image(const std::vector<std::vector<float>>& buffers, int32 result, float peak) {
    std::vector<uint32> out{static_cast<uint32>(result), std::isnan(peak) ? 0x7FC00000u : bitsOf(peak)};
    for (const auto& b : buffers)
        for (float f : b)
            out.push_back(std::isnan(f) ? 0x7FC00000u : bitsOf(f));
    return out;
}

TEST(PrimitivesForms, EveryFormEqualsTheGenericBitForBit) {
    PrimitivesPtr generic(makeOptAudioprimitives(0));
    std::vector<PrimitivesPtr> forms;
    for (int32 v : {1, 2, 3})
        if (OptAudioprimitives* form = makeOptAudioprimitives(v)) forms.emplace_back(form);
    ASSERT_FALSE(forms.empty());
    std::mt19937 random(77);
    const float gains[] = {1.0f, 0.5f, -1.25f, 0.0f, -0.0f, kNaN, 1e-30f};
    const int32 counts[] = {0, 1, 3, 4, 5, 7, 8, 9, 15, 16, 17, 31, 33, 100};
    int32 compared = 0;
    for (int32 round = 0; round < 4; ++round) {
        for (int32 count : counts) {
            const int32 offset = static_cast<int32>(random() % 3); // buffers at any float address
            const int32 n = static_cast<int32>(random() % 10);
            const float gain = gains[random() % std::size(gains)];
            const size_t size = static_cast<size_t>(count + offset + 4);
            std::vector<std::vector<float>> start;
            for (int32 j = 0; j < 10; ++j)
                start.push_back(randomFloats(random, size));
            const float value = randomFloats(random, 1)[0];
            const float startPeak = random() % 2 ? 0.0f : 1.0f;

            // Runs one operation on copies of the buffers: buffer 0 is the destination (or the buffer worked
            // on), 1 the source, 2.. the further sources or destinations.
            using Call = std::function<int32(OptAudioprimitives&, std::vector<std::vector<float>>&, float&)>;
            auto at = [&](std::vector<std::vector<float>>& b, int32 j) { return b[j].data() + offset; };
            const std::vector<std::pair<const char*, Call>> calls = {
                {"scaleWithPeak", [&](OptAudioprimitives& o, auto& b,
                                      float& peak) { return o.scaleWithPeak(count, at(b, 1), at(b, 0), &peak, gain); }},
                {"fillAlternating",
                 [&](OptAudioprimitives& o, auto& b, float&) { return o.fillAlternating(count, at(b, 0), value); }},
                {"copyScaled",
                 [&](OptAudioprimitives& o, auto& b, float&) { return o.copyScaled(count, at(b, 1), at(b, 0), gain); }},
                {"copyScaledToMany",
                 [&](OptAudioprimitives& o, auto& b, float&) {
                     float* d[9];
                     for (int32 j = 0; j < 9; ++j)
                         d[j] = j == 0 ? at(b, 0) : at(b, j + 1);
                     return o.copyScaledToMany(count, at(b, 1), d, n, gain);
                 }},
                {"sumScaled",
                 [&](OptAudioprimitives& o, auto& b, float&) {
                     const float* s[9];
                     for (int32 j = 0; j < 9; ++j)
                         s[j] = at(b, j + 1);
                     return o.sumScaled(count, s, at(b, 0), n, gain);
                 }},
                {"addScaled",
                 [&](OptAudioprimitives& o, auto& b, float&) { return o.addScaled(count, at(b, 1), at(b, 0), gain); }},
                {"addScaledToMany",
                 [&](OptAudioprimitives& o, auto& b, float&) {
                     float* d[9];
                     for (int32 j = 0; j < 9; ++j)
                         d[j] = j == 0 ? at(b, 0) : at(b, j + 1);
                     return o.addScaledToMany(count, at(b, 1), d, n, gain);
                 }},
                {"addSumScaled",
                 [&](OptAudioprimitives& o, auto& b, float&) {
                     const float* s[9];
                     for (int32 j = 0; j < 9; ++j)
                         s[j] = at(b, j + 1);
                     return o.addSumScaled(count, s, at(b, 0), n, gain);
                 }},
                {"addAlternating",
                 [&](OptAudioprimitives& o, auto& b, float&) { return o.addAlternating(count, at(b, 0), value); }},
                {"exceeds",
                 [&](OptAudioprimitives& o, auto& b, float&) { return o.exceeds(count, at(b, 1), std::fabs(value)); }},
                {"copy", [&](OptAudioprimitives& o, auto& b, float&) { return o.copy(count, at(b, 1), at(b, 0)); }},
                {"ringBufferTransfer",
                 [&](OptAudioprimitives& o, auto& b, float&) {
                     const int32 length = count + 3;
                     return o.ringBufferTransfer(count, at(b, 1), at(b, 0), at(b, 2), length, count % length,
                                                 (count * 7 + 1) % length);
                 }},
            };
            for (const auto& [name, call] : calls) {
                auto buffers = start;
                float peak = startPeak;
                const int32 result = call(*generic, buffers, peak);
                const std::vector<uint32> expected = image(buffers, result, peak);
                for (const PrimitivesPtr& form : forms) {
                    auto theirs = start;
                    float theirPeak = startPeak;
                    const int32 theirResult = call(*form, theirs, theirPeak);
                    ASSERT_TRUE(image(theirs, theirResult, theirPeak) == expected)
                        << name << " of variant " << form->getVariant() << ", count " << count << ", n " << n
                        << ", gain " << gain << ", value " << value << ", offset " << offset;
                    ++compared;
                }
            }
        }
    }
    EXPECT_GT(compared, 4 * 14 * 12);
}

TEST(PrimitivesForms, ChoiceFollowsTheProcessor) {
    createOptAudioprimitives();
    ASSERT_NE(sAudioPrimitives, nullptr);
    const int32 expected = __builtin_cpu_supports("avx2") ? 3 : __builtin_cpu_supports("sse3") ? 2 : 1;
    EXPECT_EQ(sAudioPrimitives->getVariant(), expected);
    EXPECT_EQ(&getAudioPrimitives(), sAudioPrimitives);
    releaseOptAudioprimitives();
    EXPECT_EQ(sAudioPrimitives, nullptr);
    EXPECT_EQ(getAudioPrimitives().getVariant(), expected);
    EXPECT_EQ(makeOptAudioprimitives(7), nullptr);
}

// The start-up procedure "OptimAudio" runs at priority 0 and makes both shared objects; its shut-down
// procedure releases them.
TEST(PrimitivesForms, OptimAudioProceduresMakeAndReleaseBothObjects) {
    ASSERT_EQ(sIntFloatConverter, nullptr);
    ASSERT_EQ(sAudioPrimitives, nullptr);
    ASSERT_TRUE(OneTimeProcedure::runStartProcedures(0));
    ASSERT_NE(sIntFloatConverter, nullptr);
    ASSERT_NE(sAudioPrimitives, nullptr);
    EXPECT_GE(sIntFloatConverter->getVariant(), 2);
    EXPECT_GE(sAudioPrimitives->getVariant(), 1);
    EXPECT_TRUE(OneTimeProcedure::runStopProcedures());
    EXPECT_EQ(sIntFloatConverter, nullptr);
    EXPECT_EQ(sAudioPrimitives, nullptr);
}

} // namespace
} // namespace Korvane
