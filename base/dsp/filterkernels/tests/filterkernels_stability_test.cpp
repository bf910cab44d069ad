// Ten seconds of full-scale noise through every family and ladder length at full resonance, with the cutoff
// sweeping and the drive amount moving from none to full, at 44.1 and 192 kHz: every sample and every memory
// stays finite and bounded.
#include "base/dsp/filterkernels/driveshapers.h"
#include "base/dsp/filterkernels/filterkerneltable.h"
#include "base/dsp/filterkernels/tests/kerneltestsupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <tuple>

namespace DSP {
namespace {

struct StabilityRun {
    int32_t column;
    int32_t row;
    int32_t sampleRate;
};

using StabilityParam = std::tuple<int32_t, int32_t, int32_t>; // column, row, sample rate

class FilterKernelStability : public testing::TestWithParam<StabilityParam> {};

std::string stabilityName(const testing::TestParamInfo<StabilityParam>& info) {
    static const char* const columns[5] = {"Plain", "TubeDrive", "HardClip", "BitRed", "RateRed"};
    return std::string(columns[std::get<0>(info.param)]) + "Row" + std::to_string(std::get<1>(info.param)) + "At" +
           std::to_string(std::get<2>(info.param));
}

// The owner's per-block settings for a drive amount a (0 to 1) and a cutoff, ramped over the block.
void setBlock(FilterKernelState& state, const StabilityRun& run, double amount, double cutoff, int32_t frames) {
    const KernelTest::OnePole stage = KernelTest::onePole(cutoff, run.sampleRate);
    auto rampTo = [frames](RampedCoefficient& ramp, float target) {
        ramp.target = target;
        ramp.step = (target - ramp.value) / static_cast<float>(frames);
    };
    rampTo(state.stageRamp[1], stage.lowPassGain);
    rampTo(state.stageRamp[2], stage.pole);
    state.inputBias = -state.inputBias;

    switch (run.column) {
    case 1: {
        DriveShaperState& shaper = state.tubeShaper;
        shaper.drive = static_cast<float>(1.0 + 30.0 * amount);
        shaper.driveBias = static_cast<float>(0.3 * amount);
        shaper.shapeOffset = 0.0f;
        shaper.shapeOffset = tubeCurve(shaper, shaper.driveBias);
        shaper.mixHigh = static_cast<float>(1.0 - amount);
        shaper.mixLow = static_cast<float>(0.5 * amount);
        shaper.mixShaped = static_cast<float>(amount);
        break;
    }
    case 2:
        state.clipShaper.drive = static_cast<float>(1.0 + 60.0 * amount);
        break;
    case 3:
        state.bitDepth =
            amount > 0.0 ? static_cast<float>(std::max(0.0, 16.0 * (1.0 - std::pow(amount, 0.25)))) : 32.0f;
        state.bitScale = std::pow(2.0f, state.bitDepth);
        state.bitScaleInverse = 1.0f / state.bitScale;
        state.bitStep = static_cast<float>(std::pow(2.0, -2.0 / state.bitScale) * (1.0 / state.bitScale));
        break;
    case 4:
        state.holdPeriod = static_cast<float>(1.0 + 63.5 * amount);
        break;
    default:
        break;
    }
}

void setShaperFilters(DriveShaperState& shaper, double sampleRate, double lowPass, double outHighPass) {
    const KernelTest::OnePole hp = KernelTest::onePole(40.0, sampleRate);
    const KernelTest::OnePole lp = KernelTest::onePole(lowPass, sampleRate);
    const KernelTest::OnePole dc = KernelTest::onePole(outHighPass, sampleRate);
    shaper.hpGain = hp.highPassGain;
    shaper.hpPole = hp.pole;
    shaper.lpGain = lp.lowPassGain;
    shaper.lpPole = lp.pole;
    shaper.dcGain = dc.highPassGain;
    shaper.dcPole = dc.pole;
}

bool finiteMemories(const FilterKernelState& s) {
    float sum = s.holdCounter + s.excitation;
    for (int32_t c = 0; c < kFilterKernelMaxChannels; ++c) {
        sum += s.level[c] + s.node[c] + s.stage1[c] + s.stage2[c] + s.stage3[c] + s.stage4[c] + s.heldSample[c];
        for (const DriveShaperState* d : {&s.tubeShaper, &s.clipShaper})
            sum += d->shaperIn[c] + d->highPass[c] + d->lowPassIn[c] + d->lowPass[c] + d->shaped[c] + d->dcBlock[c];
    }
    for (const RampedCoefficient* ramps : {s.mixRamp, s.stageRamp, s.feedRamp})
        for (int32_t i = 0; i < 4; ++i)
            sum += ramps[i].value;
    return std::isfinite(sum);
}

TEST_P(FilterKernelStability, TenSecondsOfNoiseAtFullResonanceStayFinite) {
    const StabilityRun run{std::get<0>(GetParam()), std::get<1>(GetParam()), std::get<2>(GetParam())};
    constexpr int32_t channels = 2;
    constexpr int32_t blockFrames = 64;
    const int32_t blocks = run.sampleRate * 10 / blockFrames;

    FilterKernelState state; // the reset record
    state.mixRamp[KernelTest::stagesOfRow(run.row) == 4 ? 0 : KernelTest::stagesOfRow(run.row)] = {1.0f, 1.0f, 0.0f};
    if (KernelTest::stagesOfRow(run.row) == 4) state.stageRamp[0] = {1.0f, 1.0f, 0.0f};
    state.stageRamp[3] = {4.0f, 4.0f, 0.0f}; // full resonance: the limiter holds the feedback
    state.feedRamp[0] = {1.0f, 1.0f, 0.0f};
    state.feedRamp[3] = {1.0f, 1.0f, 0.0f};
    setShaperFilters(state.tubeShaper, run.sampleRate, 2000.0, 300.0);
    setShaperFilters(state.clipShaper, run.sampleRate, 2000.0, 32.0);
    state.clipShaper.mixHigh = 1.0f;
    state.clipShaper.mixShaped = 0.5f;

    const FilterKernelFunc dispatch = getFilterKernel(run.column, run.row);
    float block[blockFrames * channels];
    uint32_t seed = 1;
    float peak = 0.0f;
    for (int32_t b = 0; b < blocks; ++b) {
        const double amount = static_cast<double>(b) / (blocks - 1);
        // The cutoff sweeps from 20 Hz to 45 % of the sample rate and back once a second.
        const double phase = std::fmod(static_cast<double>(b) * blockFrames / run.sampleRate, 1.0);
        const double sweep = phase < 0.5 ? 2.0 * phase : 2.0 - 2.0 * phase;
        setBlock(state, run, amount, 20.0 * std::pow(0.45 * run.sampleRate / 20.0, sweep), blockFrames);
        for (float& s : block) {
            seed = seed * 214013u + 2531011u;
            s = static_cast<float>(static_cast<int32_t>(seed)) * (1.0f / 2147483648.0f);
        }
        dispatch(state, block, blockFrames, channels);
        float blockPeak = 0.0f;
        for (float s : block)
            blockPeak = std::max(blockPeak, std::fabs(s)); // a value not a number leaves the maximum alone
        float sum = 0.0f;
        for (float s : block)
            sum += s;
        ASSERT_TRUE(std::isfinite(sum)) << "block " << b;
        peak = std::max(peak, blockPeak);
    }
    EXPECT_TRUE(finiteMemories(state));
    EXPECT_LT(peak, 100.0f);
    EXPECT_GT(peak, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(FamiliesRowsAndRates, FilterKernelStability,
                         testing::Combine(testing::Values(0, 1, 2, 3, 4), testing::Values(1, 2, 3, 4),
                                          testing::Values(44100, 192000)),
                         stabilityName);

} // namespace
} // namespace DSP
