// Frequency responses of the ladder shapes at several sample rates, against the cutoff mapping and against
// reference designs (tests/data/make_shape_reference.py).
#include "ombrix4/engine/filters/tests/filtertesthelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

namespace Ombrix::FilterTest {
namespace {

constexpr double kCutoffAtHalf = 469.041575982343; // 10 x 2200^0.5 Hz

// A classic filter at normalized cutoff 0.5, zero resonance, one shape, coefficients set once (no ramps).
std::unique_ptr<Filter> halfCutoffSettings(double rate, int32_t shape) {
    auto settings = makeSettings(rate, FilterType::Classic, FilterMode::Single, shape);
    settings->setParameter(Filter::kCutoff, 0.5);
    settings->setParameter(Filter::kResonance, 0.0);
    return settings;
}

// The frequency where the response first falls 3 dB below its level at low frequencies (bisection).
double corner(double rate, int32_t shape) {
    auto settings = halfCutoffSettings(rate, shape);
    auto level = [&](double f) {
        TestVoiceFilter probe(settings.get(), 1);
        probe.controlUpdate();
        return magnitudeDb(probe, rate, {f}, 1 << 14)[0];
    };
    const double reference = level(10.0);
    double low = 20.0, high = 4000.0;
    for (int32_t i = 0; i < 30; ++i) {
        const double mid = std::sqrt(low * high);
        (level(mid) > reference - 3.0 ? low : high) = mid;
    }
    return std::sqrt(low * high);
}

class CornerAtRate : public ::testing::TestWithParam<double> {};

TEST_P(CornerAtRate, OnePoleShapeCornerIsTheCutoffMapping) {
    const double f = corner(GetParam(), FilterShape::LP6);
    EXPECT_NEAR(f, kCutoffAtHalf, 0.1 * kCutoffAtHalf);
}

// Four equal sections: the cascade's -3 dB point lies where each section gives -0.75 dB, at
// tan(pi f / rate) = tan(pi fc / rate) x sqrt(2^(1/4) - 1) (0.435 fc).
TEST_P(CornerAtRate, LowPass24CornerIsTheFourSectionCascadeOfTheMapping) {
    const double rate = GetParam();
    const double k = std::tan(std::numbers::pi * kCutoffAtHalf / rate) * std::sqrt(std::pow(2.0, 0.25) - 1.0);
    const double expected = std::atan(k) * rate / std::numbers::pi;
    const double f = corner(rate, FilterShape::LP24);
    EXPECT_NEAR(f, expected, 0.1 * expected);
}

INSTANTIATE_TEST_SUITE_P(Rates, CornerAtRate, ::testing::Values(44100.0, 48000.0, 96000.0));

struct ReferenceCurve {
    std::vector<double> freqs;
    std::vector<double> db;
};

std::map<std::pair<std::string, int32_t>, ReferenceCurve> readReference() {
    std::map<std::pair<std::string, int32_t>, ReferenceCurve> curves;
    std::ifstream in(KR_TEST_DATA_DIR "/engine/filters/tests/data/shape_reference.txt");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string shape;
        double rate = 0, f = 0, db = 0;
        if (!(fields >> shape >> rate >> f >> db)) continue;
        ReferenceCurve& curve = curves[{shape, static_cast<int32_t>(rate)}];
        curve.freqs.push_back(f);
        curve.db.push_back(db);
    }
    return curves;
}

TEST(VoiceFilterShapes, HighPassAndBandPassMatchReferenceDesigns) {
    const auto curves = readReference();
    ASSERT_EQ(curves.size(), 15u);
    const std::map<std::string, int32_t> shapes = {{"HP6", FilterShape::HP6},
                                                   {"HP12", FilterShape::HP12},
                                                   {"HP24", FilterShape::HP24},
                                                   {"BP12", FilterShape::BP12},
                                                   {"BP24", FilterShape::BP24}};
    for (const auto& [key, curve] : curves) {
        const double rate = key.second;
        auto settings = halfCutoffSettings(rate, shapes.at(key.first));
        TestVoiceFilter filter(settings.get(), 1);
        filter.controlUpdate();
        const std::vector<double> measured = magnitudeDb(filter, rate, curve.freqs);
        // Same shape: every point within 1 dB of the reference once both are taken relative to their peak.
        const double peakMeasured = *std::max_element(measured.begin(), measured.end());
        const double peakReference = *std::max_element(curve.db.begin(), curve.db.end());
        for (size_t i = 0; i < measured.size(); ++i)
            EXPECT_NEAR(measured[i] - peakMeasured, curve.db[i] - peakReference, 1.0)
                << key.first << " at " << rate << " Hz, " << curve.freqs[i] << " Hz";
        EXPECT_NEAR(peakMeasured, peakReference, 1.0) << key.first << " at " << rate;
    }
}

} // namespace
} // namespace Ombrix::FilterTest
