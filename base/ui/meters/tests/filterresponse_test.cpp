// The response curve of biquads against scipy.signal.freqz of the same coefficients, and the grid and
// magnitude edge cases.
#include "base/os/tests/programs.h"
#include "base/os/tests/temporaryfolder.h"
#include "base/ui/meters/filterresponse.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <vector>

namespace Korvane {
namespace {

struct Biquad {
    const char* name;
    double b[3];
    double a[3];
};

// Audio-EQ-cookbook biquads at 44.1 kHz.
Biquad peaking(const char* name, double frequency, double q, double gainDb) {
    const double A = std::pow(10, gainDb / 40), w = 2 * M_PI * frequency / 44100, alpha = std::sin(w) / (2 * q);
    const double a0 = 1 + alpha / A;
    return {name,
            {(1 + alpha * A) / a0, -2 * std::cos(w) / a0, (1 - alpha * A) / a0},
            {1, -2 * std::cos(w) / a0, (1 - alpha / A) / a0}};
}
Biquad lowPass(const char* name, double frequency, double q) {
    const double w = 2 * M_PI * frequency / 44100, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
    const double c = std::cos(w);
    return {name, {(1 - c) / 2 / a0, (1 - c) / a0, (1 - c) / 2 / a0}, {1, -2 * c / a0, (1 - alpha) / a0}};
}
Biquad highPass(const char* name, double frequency, double q) {
    const double w = 2 * M_PI * frequency / 44100, alpha = std::sin(w) / (2 * q), a0 = 1 + alpha;
    const double c = std::cos(w);
    return {name, {(1 + c) / 2 / a0, -(1 + c) / a0, (1 + c) / 2 / a0}, {1, -2 * c / a0, (1 - alpha) / a0}};
}
Biquad lowShelf(const char* name, double frequency, double gainDb) {
    const double A = std::pow(10, gainDb / 40), w = 2 * M_PI * frequency / 44100, c = std::cos(w);
    const double alpha = std::sin(w) / 2 * std::sqrt(2.0), s = 2 * std::sqrt(A) * alpha;
    const double a0 = (A + 1) + (A - 1) * c + s;
    return {name,
            {A * ((A + 1) - (A - 1) * c + s) / a0, 2 * A * ((A - 1) - (A + 1) * c) / a0,
             A * ((A + 1) - (A - 1) * c - s) / a0},
            {1, -2 * ((A - 1) + (A + 1) * c) / a0, ((A + 1) + (A - 1) * c - s) / a0}};
}

TEST(UiFilterResponse, BiquadMagnitudesAgreeWithScipyFreqz) {
    if (!TestSupport::run({"/usr/bin/python3", "-c", "import scipy.signal"}))
        GTEST_SKIP() << "python3 with scipy is not installed";
    const Biquad filters[] = {
        peaking("peak +12 dB at 1 kHz", 1000, 1.4, 12), peaking("dip -18 dB at 80 Hz", 80, 4, -18),
        peaking("narrow +6 dB at 12 kHz", 12000, 8, 6), lowPass("low pass 2 kHz", 2000, 0.707),
        highPass("high pass 50 Hz", 50, 0.9),           lowShelf("low shelf -9 dB at 200 Hz", 200, -9),
    };
    constexpr int32 kCount = 97;
    TestSupport::TemporaryFolder folder;
    const std::string input = folder.file("coefficients.txt"), output = folder.file("magnitudes.txt");
    std::vector<std::vector<double>> ours;
    {
        std::ofstream out(input);
        out.precision(17);
        for (const Biquad& f : filters) {
            FilterResponse response(2, 2);
            response.setNumerator(f.b);
            response.setDenominator(f.a);
            std::vector<double> values(2 * kCount);
            double low = 0, high = 0;
            response.computeResponse(values.data(), 20, 20000, kCount, &low, &high);
            std::vector<double> db;
            for (int32 i = 0; i < kCount; ++i)
                db.push_back(20 * std::log10(std::hypot(values[2 * i], values[2 * i + 1])));
            ours.push_back(db);
            for (double v : f.b)
                out << v << ' ';
            for (double v : f.a)
                out << v << ' ';
            // The grid as the response computes it.
            const float step = std::log(static_cast<float>(20000.0 / 20.0)) / static_cast<float>(kCount - 1);
            const float start = std::log(20.0f);
            for (int32 i = 0; i < kCount; ++i)
                out << std::exp(static_cast<double>(static_cast<float>(i) * step + start)) << ' ';
            out << '\n';
        }
    }
    const std::string script = "import sys, numpy as np, scipy.signal as s\n"
                               "out = open(sys.argv[2], 'w')\n"
                               "for line in open(sys.argv[1]):\n"
                               "    v = [float(x) for x in line.split()]\n"
                               "    w, h = s.freqz(v[0:3], v[3:6], worN=np.array(v[6:]), fs=44100)\n"
                               "    out.write(' '.join(repr(float(x)) for x in 20 * np.log10(np.abs(h))) + '\\n')\n";
    ASSERT_TRUE(TestSupport::run({"/usr/bin/python3", "-c", script, input, output}));
    std::ifstream in(output);
    std::string line;
    size_t row = 0;
    while (std::getline(in, line) && row < ours.size()) {
        SCOPED_TRACE(filters[row].name);
        std::istringstream values(line);
        double reference = 0;
        double worst = 0;
        for (int32 i = 0; i < kCount && values >> reference; ++i)
            worst = std::max(worst, std::fabs(reference - ours[row][static_cast<size_t>(i)]));
        EXPECT_LT(worst, 0.01);
        ++row;
    }
    EXPECT_EQ(row, ours.size());
}

TEST(UiFilterResponse, UnityFilterGridAndShortCounts) {
    FilterResponse unity(2, 2);
    const double one[3] = {1, 0, 0};
    unity.setNumerator(one);
    unity.setDenominator(one);
    double values[6] = {};
    double low = 0, high = 0;
    unity.computeResponse(values, 20, 20000, 3, &low, &high);
    EXPECT_DOUBLE_EQ(low, 1);
    EXPECT_DOUBLE_EQ(high, 1);
    for (int32 i = 0; i < 3; ++i)
        EXPECT_NEAR(std::hypot(values[2 * i], values[2 * i + 1]), 1, 1e-12);
    // A count of 1 leaves output and extremes alone.
    double untouched[2] = {7, 7};
    double lowOne = 5, highOne = 5;
    unity.computeResponse(untouched, 20, 20000, 1, &lowOne, &highOne);
    EXPECT_EQ(untouched[0], 7);
    EXPECT_EQ(lowOne, 5);
    EXPECT_EQ(highOne, 5);
    // The grid: 20 Hz, about 632.5 Hz, 20000 Hz, read from the phase of b = (0, 1, 0): the value is -z with
    // z = e^(j omega), omega = 2 pi f / rate.
    FilterResponse delay(2, 2);
    const double b[3] = {0, 1, 0}, a[3] = {1, 0, 0};
    delay.setNumerator(b);
    delay.setDenominator(a);
    delay.computeResponse(values, 20, 20000, 3, &low, &high);
    const double expected[3] = {20, 632.455532, 20000};
    for (int32 i = 0; i < 3; ++i) {
        const double omega = std::atan2(-values[2 * i + 1], -values[2 * i]);
        EXPECT_NEAR(omega / 2 / M_PI * 44100, expected[i], expected[i] * 1e-4);
    }
}

} // namespace
} // namespace Korvane
