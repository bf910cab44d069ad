#include "base/audiofiles/resampling/vsresampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace Korvane {
namespace {

template <typename T> VsIResampleStrategy<T>& strategyOf(int32 index) {
    VsResampler<T>* resampler = VsResampler<T>::instance();
    EXPECT_NE(resampler, nullptr);
    VsIResampleStrategy<T>* strategy = resampler->getStrategy(index);
    EXPECT_NE(strategy, nullptr);
    return *strategy;
}

std::vector<float> randomSignal(size_t samples, uint32_t seed) {
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<float> signal(samples);
    for (float& s : signal)
        s = value(generator);
    return signal;
}

// --- The table ---

TEST(VsResampler, TableHoldsTheSevenStrategiesInTheirOrder) {
    struct Row {
        int32 points;
        int32 startFrame;
        bool kernelTable;
    };
    const Row rows[] = {{1, 0, false}, {2, 0, false}, {3, 0, false}, {4, 1, false},
                        {4, 1, false}, {17, 8, true}, {6, 2, false}};
    VsResampler<float>* resampler = VsResampler<float>::instance();
    ASSERT_NE(resampler, nullptr);
    EXPECT_EQ(VsResampler<float>::instance(), resampler);
    for (int32 index = 0; index < 7; ++index) {
        VsIResampleStrategy<float>* strategy = resampler->getStrategy(index);
        ASSERT_NE(strategy, nullptr) << index;
        EXPECT_EQ(strategy->getStrategyIndex(), index);
        EXPECT_EQ(strategy->getPointCount(), rows[index].points) << index;
        EXPECT_EQ(strategy->getStartFrame(), rows[index].startFrame) << index;
        EXPECT_EQ(strategy->getHistoryFrames(), (rows[index].points - 1) / 2) << index;
        EXPECT_EQ(strategy->usesKernelTable(), rows[index].kernelTable) << index;
        EXPECT_EQ(strategy->queryExtension(), nullptr);
        EXPECT_EQ(strategy->getLevel(), 1.0f);
        EXPECT_EQ(strategy->getSetting(), 1);
    }
    EXPECT_EQ(resampler->getStrategy(-1), nullptr);
    EXPECT_EQ(resampler->getStrategy(7), nullptr);
    // The double table is a table of its own.
    VsResampler<double>* doubles = VsResampler<double>::instance();
    ASSERT_NE(doubles, nullptr);
    EXPECT_EQ(doubles->getStrategy(5)->getPointCount(), 17);
}

TEST(VsResampler, DestroyEmptiesTheTableAndInstanceMakesANewOne) {
    VsResampler<double>* first = VsResampler<double>::instance();
    ASSERT_NE(first, nullptr);
    VsResampler<double>::destroy();
    EXPECT_EQ(VsResampler<double>::peek(), nullptr);
    VsResampler<double>::destroy(); // nothing left: no effect
    VsResampler<double>* second = VsResampler<double>::instance();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(VsResampler<double>::peek(), second);
    for (int32 index = 0; index < 7; ++index)
        EXPECT_EQ(second->getStrategy(index)->getStrategyIndex(), index);
}

// --- Single frames: the cases the formulas fix ---

TEST(VsResampleStrategy, SingleFramesGiveTheFormulasValues) {
    struct Case {
        const char* name;
        int32 index;
        std::vector<float> points;
        float x;
        float expected;
    };
    const Case cases[] = {
        {"linear at 0.25 between 0 and 1", 1, {0, 1}, 0.25f, 0.25f},
        {"quadratic through 0, 1, 4 at 0.5", 2, {0, 1, 4}, 0.5f, 0.25f},
        {"cubic through -1, 0, 1, 2 at 0.5", 3, {-1, 0, 1, 2}, 0.5f, 0.5f},
        {"Hermite through -1, 0, 1, 2 at 0.5", 4, {-1, 0, 1, 2}, 0.5f, 0.5f},
        {"nearest neighbour at 0.9 holds the earlier sample", 0, {3}, 0.9f, 3.0f},
        {"cubic at 0 is p1", 3, {7, 5, 9, 2}, 0.0f, 5.0f},
        {"spline at 0 is p2", 6, {7, 5, 9, 2, 4, 1}, 0.0f, 9.0f},
        {"quadratic at 0 is p0", 2, {7, 5, 9}, 0.0f, 7.0f},
        // The parabola through 1, 2, 5 (x^2 + 1) at 0.5: 1.25.
        {"quadratic through 1, 2, 5 at 0.5", 2, {1, 2, 5}, 0.5f, 1.25f},
        // On the samples of x^3 at 0.25 the cubic's central-difference slopes give 2.046875, not the
        // cubic's own 1.953125.
        {"cubic through 0, 1, 8, 27 at 0.25", 3, {0, 1, 8, 27}, 0.25f, 2.046875f},
    };
    for (const Case& c : cases) {
        for (int32 channels : {1, 2, 3}) {
            // The same points in every channel, scaled per channel.
            std::vector<float> frames;
            for (float p : c.points)
                for (int32 ch = 0; ch < channels; ++ch)
                    frames.push_back(p * (ch + 1));
            std::vector<float> out(channels, -99.0f);
            const VsIResampleStrategy<float>& strategy = strategyOf<float>(c.index);
            if (channels == 1)
                strategy.interpolateMono(frames.data(), out.data(), c.x);
            else if (channels == 2)
                strategy.interpolateStereo(frames.data(), out.data(), c.x);
            else
                strategy.interpolateFrame(frames.data(), out.data(), channels, c.x);
            for (int32 ch = 0; ch < channels; ++ch)
                EXPECT_NEAR(out[ch], c.expected * (ch + 1), 1e-6) << c.name << ", channel " << ch;
        }
        double out = 0;
        std::vector<double> points(c.points.begin(), c.points.end());
        strategyOf<double>(c.index).interpolateMono(points.data(), &out, c.x);
        EXPECT_NEAR(out, c.expected, 1e-12) << c.name << " (double)";
    }
}

TEST(VsResampleStrategy, SplineThroughEqualValuesGivesThatValueEverywhere) {
    const double points[6] = {0.75, 0.75, 0.75, 0.75, 0.75, 0.75};
    const VsIResampleStrategy<double>& spline = strategyOf<double>(6);
    for (float x = 0.0f; x < 1.0f; x += 1.0f / 64) {
        double out = 0;
        spline.interpolateMono(points, &out, x);
        EXPECT_NEAR(out, 0.75, 1e-15) << x;
    }
}

TEST(VsResampleStrategy, SplineIsTheSixPointPolynomialWithItsScale) {
    // Unit points give the weights; their sum at any x is 1 (the coefficients of each power sum to 0).
    const VsIResampleStrategy<double>& spline = strategyOf<double>(6);
    const double x = 0.375;
    // The polynomial's coefficients per power of x (1 ... 5) and point (p0 ... p5).
    const double coefficients[5][6] = {{2, -16, 0, 16, -2, 0},
                                       {-1, 16, -30, 16, -1, 0},
                                       {-9, 39, -70, 66, -33, 7},
                                       {13, -64, 126, -124, 61, -12},
                                       {-5, 25, -50, 50, -25, 5}};
    double sum = 0;
    for (int j = 0; j < 6; ++j) {
        double unit[6] = {};
        unit[j] = 1.0;
        double out = 0;
        spline.interpolateMono(unit, &out, static_cast<float>(x));
        double expected = j == 2 ? 1.0 : 0.0;
        double power = 1.0;
        for (int n = 0; n < 5; ++n) {
            power *= x;
            expected += 0.04166666666 * coefficients[n][j] * power;
        }
        EXPECT_NEAR(out, expected, 1e-14) << "point " << j;
        sum += out;
    }
    EXPECT_NEAR(sum, 1.0, 1e-14);
}

// --- The sinc kernel ---

TEST(VsResampleSinc, BesselFunctionAndWindowMatchTheStandardLibrary) {
    for (double x = 0.0; x <= 30.0; x += 0.37) {
        const double expected = std::cyl_bessel_i(0.0, x);
        EXPECT_NEAR(besselI0(x) / expected, 1.0, 1e-14) << x;
        EXPECT_EQ(besselI0(-x), besselI0(x));
    }
    for (double x = 0.0; x < 8.0; x += 0.125) {
        const double u = x / 8.0;
        const double expected = std::cyl_bessel_i(0.0, 8.0 * std::sqrt(1.0 - u * u)) / std::cyl_bessel_i(0.0, 8.0);
        EXPECT_NEAR(kaiserWindow(x), expected, 1e-14) << x;
    }
    EXPECT_EQ(kaiserWindow(8.0), 0.0);
    EXPECT_EQ(kaiserWindow(8.5), 0.0);
    EXPECT_DOUBLE_EQ(kaiserWindow(0.0), 1.0);
}

TEST(VsResampleSinc, WindowTableInterpolatesTheWindowLinearly) {
    const auto& sinc = static_cast<const VsResampleSinc<double>&>(strategyOf<double>(5));
    EXPECT_EQ(sinc.getTaps(), 16);
    EXPECT_EQ(sinc.getResolution(), 512);
    const double delta = 9.0 / 512.0;
    for (int i = 0; i < 512; i += 7) {
        // On the table's points the window itself; halfway the mean of the neighbours.
        EXPECT_NEAR(sinc.window(i * delta), kaiserWindow(i * delta), 1e-12) << i;
        EXPECT_NEAR(sinc.window(-(i + 0.5) * delta), 0.5 * (kaiserWindow(i * delta) + kaiserWindow((i + 1) * delta)),
                    1e-12)
            << i;
    }
    // Past the table, and for a position that is no number, nothing.
    EXPECT_EQ(sinc.window(9.0), 0.0);
    EXPECT_EQ(sinc.window(1e30), 0.0);
    EXPECT_EQ(sinc.window(std::nan("")), 0.0);
}

TEST(VsResampleSinc, WeightsAtStepTwoAndHalf) {
    const auto& sinc = static_cast<const VsResampleSinc<double>&>(strategyOf<double>(5));
    const double pi = std::acos(-1.0);
    double w[17];
    // Step 2: cutoff 0.5. The centre weighs 0.5, odd distances sin (0.5 pi k) / (pi k) w (k), even ones 0.
    sinc.weights(VsResampleSinc<double>::makeKernel(2.0f), 0.0f, w);
    for (int k = -8; k <= 8; ++k) {
        const double expected = k == 0 ? 0.5 : std::sin(0.5 * pi * k) / (pi * k) * sinc.window(k);
        EXPECT_NEAR(w[k + 8], expected, 1e-15) << k;
    }
    EXPECT_NEAR(w[8], 0.5, 1e-15);
    // Step 0.5: cutoff 1, every tap but the centre is 0 up to rounding.
    sinc.weights(VsResampleSinc<double>::makeKernel(0.5f), 0.0f, w);
    for (int k = -8; k <= 8; ++k)
        EXPECT_NEAR(w[k + 8], k == 0 ? 1.0 : 0.0, 1e-15) << k;
}

TEST(VsResampleSinc, WeightsSumToOneAtEveryFraction) {
    const auto& sinc = static_cast<const VsResampleSinc<float>&>(strategyOf<float>(5));
    for (float step : {0.25f, 0.5f, 1.0f, 1.5f, 2.0f, 3.0f}) {
        const auto kernel = VsResampleSinc<float>::makeKernel(step);
        for (float x = 0.0f; x < 1.0f; x += 1.0f / 128) {
            double w[17];
            sinc.weights(kernel, x, w);
            double sum = 0;
            for (double weight : w)
                sum += weight;
            EXPECT_NEAR(sum, 1.0, 0.001) << "step " << step << ", fraction " << x;
            // A constant input comes out unchanged to that precision.
            const float ones[17] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
            float out = 0;
            sinc.interpolateMono(ones, &out, x, step);
            EXPECT_NEAR(out, 1.0f, 0.001f);
        }
    }
}

// --- Block operations ---

// Every strategy's block operation equals its single-frame operation applied with the block's own
// position arithmetic, for one, two and three channels.
TEST(VsResampleStrategy, BlockOperationsEqualSingleFrames) {
    const std::vector<float> source = randomSignal(3 * 600, 11);
    for (int32 index = 0; index < 7; ++index) {
        const VsIResampleStrategy<float>& strategy = strategyOf<float>(index);
        for (float step : {0.37f, 1.0f, 1.9f}) {
            for (float fraction : {0.0f, 0.3f}) {
                for (int32 channels : {1, 2, 3}) {
                    const int32 count = 200;
                    std::vector<float> block(count * channels), frames(count * channels);
                    if (channels == 1)
                        strategy.resampleMono(source.data(), block.data(), fraction, step, count);
                    else if (channels == 2)
                        strategy.resampleStereo(source.data(), block.data(), fraction, step, count);
                    std::vector<float> general(count * channels);
                    strategy.resampleFrames(source.data(), general.data(), channels, fraction, step, count);
                    const float* points = source.data();
                    float f = fraction;
                    for (int32 i = 0; i < count; ++i) {
                        if (f == 0.0f && step == 1.0f && fraction == 0.0f) {
                            for (int32 c = 0; c < channels; ++c)
                                frames[i * channels + c] = points[strategy.getStartFrame() * channels + c];
                        } else {
                            strategy.interpolateFrame(points, frames.data() + i * channels, channels, f, step);
                        }
                        points += VsIResampleStrategy<float>::advance(f, step, 1) * channels;
                    }
                    const std::string what = "strategy " + std::to_string(index) + ", step " + std::to_string(step) +
                                             ", fraction " + std::to_string(fraction) + ", channels " +
                                             std::to_string(channels);
                    EXPECT_EQ(general, frames) << what;
                    if (channels <= 2) {
                        EXPECT_EQ(block, frames) << what;
                    }
                }
            }
        }
    }
}

TEST(VsResampleStrategy, UnityStepCopiesTheFramesFromTheStartFrame) {
    const std::vector<float> source = randomSignal(2 * 300, 5);
    for (int32 index = 0; index < 7; ++index) {
        const VsIResampleStrategy<float>& strategy = strategyOf<float>(index);
        const int32 start = strategy.getStartFrame();
        std::vector<float> mono(100), stereo(200), frames(200);
        strategy.resampleMono(source.data(), mono.data(), 0.0f, 1.0f, 100);
        strategy.resampleStereo(source.data(), stereo.data(), 0.0f, 1.0f, 100);
        strategy.resampleFrames(source.data(), frames.data(), 2, 0.0f, 1.0f, 100);
        EXPECT_EQ(mono, std::vector<float>(source.begin() + start, source.begin() + start + 100)) << index;
        const std::vector<float> expected(source.begin() + 2 * start, source.begin() + 2 * start + 200);
        EXPECT_EQ(stereo, expected) << index;
        EXPECT_EQ(frames, expected) << index;
    }
}

TEST(VsResampleStrategy, HalfStepGivesTwiceTheFramesConsumed) {
    const std::vector<float> source = randomSignal(300, 9);
    for (int32 index = 0; index < 7; ++index) {
        const VsIResampleStrategy<float>& strategy = strategyOf<float>(index);
        float fraction = 0.25f;
        EXPECT_EQ(VsIResampleStrategy<float>::advance(fraction, 0.5f, 200), 100);
        EXPECT_EQ(fraction, 0.25f); // fraction + count x step = 100.25
        EXPECT_EQ(strategy.sourceFramesRead(0.25f, 0.5f, 200), 99 + strategy.getPointCount());
    }
    float fraction = 0.0f;
    EXPECT_EQ(VsIResampleStrategy<float>::advance(fraction, 1.75f, 4), 7);
    EXPECT_EQ(fraction, 0.0f);
    // A step that would leave any sample (or is no number) does not move the position.
    for (float step : {1e10f, std::numeric_limits<float>::infinity(), std::nanf("")}) {
        fraction = 0.5f;
        EXPECT_EQ(VsIResampleStrategy<float>::advance(fraction, step, 3), 0) << step;
    }
}

// A voice renders block after block, advancing its first point and fraction with advance between blocks:
// the output equals one call over the whole length, bit for bit, for every strategy.
TEST(VsResampleStrategy, BlockByBlockOutputEqualsOnePassOutput) {
    const int32 channels = 2;
    const std::vector<float> source = randomSignal(channels * 40000, 3);
    std::mt19937 generator(17);
    std::uniform_int_distribution<int32> blockLength(1, 300);
    for (int32 index = 0; index < 7; ++index) {
        const VsIResampleStrategy<float>& strategy = strategyOf<float>(index);
        for (float step : {0.5f, 0.7071f, 1.0f, 1.3f, 2.9f}) {
            const int32 total = 12000;
            std::vector<float> whole(total * channels), blocks(total * channels);
            strategy.resampleFrames(source.data(), whole.data(), channels, 0.125f, step, total);
            const float* points = source.data();
            float fraction = 0.125f;
            for (int32 done = 0; done < total;) {
                const int32 count = std::min(blockLength(generator), total - done);
                strategy.resampleFrames(points, blocks.data() + done * channels, channels, fraction, step, count);
                points += VsIResampleStrategy<float>::advance(fraction, step, count) * channels;
                done += count;
            }
            EXPECT_EQ(blocks, whole) << "strategy " << index << ", step " << step;
        }
    }
}

// The unity copy and the interpolation agree: with fraction 0 and step 1 every strategy returns its input,
// also when it gets there by interpolating (a block that starts at another fraction, or the sinc's kernel).
TEST(VsResampleStrategy, InterpolationAtWholeFramesReturnsTheFrames) {
    const std::vector<float> source = randomSignal(64, 21);
    for (int32 index = 0; index < 7; ++index) {
        const VsIResampleStrategy<float>& strategy = strategyOf<float>(index);
        for (int32 frame = 0; frame < 20; ++frame) {
            float out = 0;
            strategy.interpolateMono(source.data() + frame, &out, 0.0f);
            const float expected = source[frame + strategy.getStartFrame()];
            if (strategy.usesKernelTable())
                EXPECT_NEAR(out, expected, 1e-6f) << index;
            else
                EXPECT_EQ(out, expected) << index;
        }
    }
}

TEST(VsResampleStrategy, NothingIsWrittenForNoFrames) {
    const std::vector<float> source = randomSignal(64, 1);
    for (int32 index = 0; index < 7; ++index) {
        float out[4] = {9, 9, 9, 9};
        const VsIResampleStrategy<float>& strategy = strategyOf<float>(index);
        strategy.resampleMono(source.data(), out, 0.5f, 0.5f, 0);
        strategy.resampleStereo(source.data(), out, 0.5f, 0.5f, -3);
        strategy.resampleFrames(source.data(), out, 2, 0.5f, 0.5f, 0);
        strategy.resampleFrames(source.data(), out, 0, 0.5f, 0.5f, 2);
        EXPECT_EQ(out[0], 9);
        EXPECT_EQ(out[3], 9);
        EXPECT_EQ(strategy.sourceFramesRead(0.5f, 0.5f, 0), 0);
    }
}

// The double table computes what the float one does, at double precision.
TEST(VsResampleStrategy, DoubleStrategiesAgreeWithFloatOnes) {
    const std::vector<float> source = randomSignal(400, 8);
    const std::vector<double> sourceDouble(source.begin(), source.end());
    for (int32 index = 0; index < 7; ++index) {
        std::vector<float> out(300);
        std::vector<double> outDouble(300);
        strategyOf<float>(index).resampleMono(source.data(), out.data(), 0.1f, 1.1f, 300);
        strategyOf<double>(index).resampleMono(sourceDouble.data(), outDouble.data(), 0.1f, 1.1f, 300);
        for (size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR(out[i], outDouble[i], 2e-6) << index << " at " << i;
    }
}

} // namespace
} // namespace Korvane
