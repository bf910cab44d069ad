// Magnitude responses of every family and ladder length with the feedback at zero, against a table that
// scipy.signal.freqz made from the same coefficients (data/make_cascade_response.py).
#include "base/dsp/filterkernels/filterkerneltable.h"
#include "base/dsp/filterkernels/tests/kerneltestsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace DSP {
namespace {

struct ResponseCase {
    std::string name;
    int32_t stages = 0;
    float weights[5] = {};
    float stageGain = 0, pole = 0;
    float inputGain = 1, inputWeight = 1, outputGain = 1;
    bool shaped = false;
    float hpGain = 0, hpPole = 0, lpGain = 0, lpPole = 0, mixHigh = 0, mixLow = 0;
    std::vector<std::pair<double, double>> points; // frequency in radians per sample, magnitude
};

std::vector<ResponseCase> readCases() {
    std::ifstream file(std::string(KR_TEST_DATA_DIR) + "/filterkernels/tests/data/cascade_response.txt");
    std::vector<ResponseCase> cases;
    std::string line;
    ResponseCase current;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string key;
        words >> key;
        if (key == "case") {
            current = ResponseCase{};
            words >> current.name;
        } else if (key == "stages") {
            words >> current.stages;
        } else if (key == "weights") {
            for (float& w : current.weights)
                words >> w;
        } else if (key == "stage") {
            words >> current.stageGain >> current.pole;
        } else if (key == "gains") {
            words >> current.inputGain >> current.inputWeight >> current.outputGain;
        } else if (key == "shaper") {
            std::string first;
            words >> first;
            current.shaped = first != "none";
            if (current.shaped) {
                current.hpGain = std::stof(first);
                words >> current.hpPole >> current.lpGain >> current.lpPole >> current.mixHigh >> current.mixLow;
            }
        } else if (key == "point") {
            double w = 0, magnitude = 0;
            words >> w >> magnitude;
            current.points.emplace_back(w, magnitude);
        } else if (key == "end") {
            cases.push_back(current);
        }
    }
    return cases;
}

FilterKernelState recordFor(const ResponseCase& c) {
    FilterKernelState state = KernelTest::transparentRecord();
    for (int32_t i = 0; i < 4; ++i)
        state.mixRamp[i] = {c.weights[i], c.weights[i], 0.0f};
    state.stageRamp[0] = {c.weights[4], c.weights[4], 0.0f};
    state.stageRamp[1] = {c.stageGain, c.stageGain, 0.0f};
    state.stageRamp[2] = {c.pole, c.pole, 0.0f};
    state.stageRamp[3] = {4.0f, 4.0f, 0.0f}; // full resonance, but no feedback weights
    state.feedRamp[0] = {c.inputWeight, c.inputWeight, 0.0f};
    state.inputGain = c.inputGain;
    state.outputGain = c.outputGain;
    state.bitDepth = 32.0f;  // bit reduction off
    state.holdPeriod = 1.0f; // rate reduction off
    for (DriveShaperState* shaper : {&state.tubeShaper, &state.clipShaper}) {
        shaper->inputOffset = 0.0f;
        shaper->hpGain = c.hpGain;
        shaper->hpPole = c.hpPole;
        shaper->lpGain = c.lpGain;
        shaper->lpPole = c.lpPole;
        shaper->dcGain = 0.5f;
        shaper->dcPole = 0.9f;
        shaper->drive = 2.0f;
        shaper->mixHigh = c.mixHigh;
        shaper->mixLow = c.mixLow;
        shaper->mixShaped = 0.0f; // the shaped path is the only nonlinear one
    }
    return state;
}

TEST(FilterKernelResponse, EveryFamilyMatchesTheCascadeMagnitude) {
    const std::vector<ResponseCase> cases = readCases();
    ASSERT_EQ(cases.size(), 11u);
    constexpr int32_t length = 1 << 14;
    int32_t checked = 0;
    for (const ResponseCase& c : cases) {
        ASSERT_FALSE(c.points.empty()) << c.name;
        for (int32_t row = 1; row <= 4; ++row) {
            if (KernelTest::stagesOfRow(row) != c.stages) continue;
            // The drive families with their shaped path muted; the others with their post-pass off.
            const std::vector<int32_t> columns = c.shaped ? std::vector<int32_t>{1, 2} : std::vector<int32_t>{0, 3, 4};
            for (int32_t column : columns) {
                FilterKernelState state = recordFor(c);
                std::vector<float> impulse(length, 0.0f);
                impulse[0] = 1.0f;
                getFilterKernel(column, row)(state, impulse.data(), length, 1);
                for (const auto& [w, magnitude] : c.points) {
                    std::complex<double> sum = 0.0;
                    for (int32_t n = 0; n < length; ++n)
                        sum += static_cast<double>(impulse[n]) * std::polar(1.0, -w * n);
                    EXPECT_NEAR(std::abs(sum), magnitude, 1e-4)
                        << c.name << " column " << column << " row " << row << " at " << w;
                }
                ++checked;
            }
        }
    }
    // Plain cases (four of two stages, two of three, two of four) through three families, shaped cases (one per
    // ladder length) through two; two-stage cases in rows 1 and 2.
    EXPECT_EQ(checked, (4 * 2 + 2 + 2) * 3 + (2 + 1 + 1) * 2);
}

} // namespace
} // namespace DSP
