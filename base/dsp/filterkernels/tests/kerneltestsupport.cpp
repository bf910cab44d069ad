#include "base/dsp/filterkernels/tests/kerneltestsupport.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace DSP::KernelTest {

std::vector<TablePlace> allTablePlaces() {
    std::vector<TablePlace> places;
    for (int32_t row = 1; row <= 4; ++row)
        for (int32_t column = 0; column < 5; ++column)
            places.push_back({column, row});
    return places;
}

std::string placeName(const TablePlace& place) {
    static const char* const columns[5] = {"plain", "tube drive", "hard clip", "bit red", "rate red"};
    return std::string(columns[place.column]) + " row " + std::to_string(place.row);
}

int32_t stagesOfRow(int32_t row) {
    return row <= 2 ? 2 : row;
}

FilterKernelState transparentRecord() {
    FilterKernelState state;
    for (RampedCoefficient* ramps : {state.mixRamp, state.stageRamp, state.feedRamp})
        for (int32_t i = 0; i < 4; ++i)
            ramps[i] = RampedCoefficient{};
    state.mixRamp[0] = {1.0f, 1.0f, 0.0f};
    state.feedRamp[0] = {1.0f, 1.0f, 0.0f};
    state.excitation = 0.0f;
    state.inputBias = 0.0f;
    return state;
}

namespace {

float draw(std::mt19937& random, float low, float high) {
    return std::uniform_real_distribution<float>(low, high)(random);
}

void randomShaper(DriveShaperState& shaper, std::mt19937& random) {
    for (float* memory :
         {shaper.shaperIn, shaper.highPass, shaper.lowPassIn, shaper.lowPass, shaper.shaped, shaper.dcBlock})
        for (int32_t c = 0; c < kFilterKernelMaxChannels; ++c)
            memory[c] = draw(random, -0.5f, 0.5f);
    const OnePole hp = onePole(draw(random, 20.0f, 400.0f), 44100.0);
    const OnePole lp = onePole(draw(random, 1000.0f, 8000.0f), 44100.0);
    const OnePole dc = onePole(draw(random, 20.0f, 400.0f), 44100.0);
    shaper.hpGain = hp.highPassGain;
    shaper.hpPole = hp.pole;
    shaper.lpGain = lp.lowPassGain;
    shaper.lpPole = lp.pole;
    shaper.dcGain = dc.highPassGain;
    shaper.dcPole = dc.pole;
    shaper.drive = draw(random, 0.5f, 8.0f);
    shaper.driveBias = draw(random, -0.3f, 0.3f);
    shaper.mixHigh = draw(random, 0.0f, 1.0f);
    shaper.mixLow = draw(random, 0.0f, 1.0f);
    shaper.mixShaped = draw(random, 0.2f, 1.0f);
    shaper.clipLevel = draw(random, 0.3f, 1.0f);
    shaper.shapeOffset = draw(random, -0.1f, 0.1f);
}

} // namespace

FilterKernelState randomRecord(std::mt19937& random) {
    FilterKernelState state;
    randomShaper(state.tubeShaper, random);
    randomShaper(state.clipShaper, random);
    state.bitDepth = 6.0f;
    state.bitScale = 64.0f;
    state.bitScaleInverse = 1.0f / 64.0f;
    state.bitStep = 0.015f;
    for (float& held : state.heldSample)
        held = draw(random, -1.0f, 1.0f);
    state.holdPeriod = 2.5f;
    state.holdCounter = 1.25f;
    state.excitation = 0.01f;
    state.inputBias = -1e-10f;

    const float pole = draw(random, 0.2f, 0.9f);
    const float gain = (1.0f - pole) / 2.0f;
    const float values[12] = {draw(random, -1.0f, 1.0f),
                              draw(random, -1.0f, 1.0f),
                              draw(random, -1.0f, 1.0f),
                              draw(random, -1.0f, 1.0f),
                              draw(random, -1.0f, 1.0f),
                              gain,
                              pole,
                              draw(random, 2.0f, 4.0f),
                              draw(random, 0.5f, 1.5f),
                              draw(random, -1.0f, 1.0f),
                              draw(random, -1.0f, 1.0f),
                              draw(random, 0.5f, 2.0f)};
    RampedCoefficient* ramps[12] = {&state.mixRamp[0],   &state.mixRamp[1],   &state.mixRamp[2],   &state.mixRamp[3],
                                    &state.stageRamp[0], &state.stageRamp[1], &state.stageRamp[2], &state.stageRamp[3],
                                    &state.feedRamp[0],  &state.feedRamp[1],  &state.feedRamp[2],  &state.feedRamp[3]};
    for (int32_t i = 0; i < 12; ++i) {
        ramps[i]->value = values[i];
        ramps[i]->target = values[i] * 0.9f;
        ramps[i]->step = (ramps[i]->target - ramps[i]->value) / 32.0f;
    }
    state.inputGain = draw(random, 0.5f, 2.0f);
    state.outputGain = draw(random, 0.5f, 1.5f);
    for (float* memory : {state.level, state.node, state.stage1, state.stage2, state.stage3, state.stage4})
        for (int32_t c = 0; c < kFilterKernelMaxChannels; ++c)
            memory[c] = draw(random, -0.5f, 0.5f);
    for (float& level : state.level)
        level = std::fabs(level);
    return state;
}

namespace {

template <typename Visit>
void forEachChannelArray(const FilterKernelState& a, const FilterKernelState& b, Visit visit) {
    const float* const left[] = {a.level,
                                 a.node,
                                 a.stage1,
                                 a.stage2,
                                 a.stage3,
                                 a.stage4,
                                 a.heldSample,
                                 a.tubeShaper.shaperIn,
                                 a.tubeShaper.highPass,
                                 a.tubeShaper.lowPassIn,
                                 a.tubeShaper.lowPass,
                                 a.tubeShaper.shaped,
                                 a.tubeShaper.dcBlock,
                                 a.clipShaper.shaperIn,
                                 a.clipShaper.highPass,
                                 a.clipShaper.lowPassIn,
                                 a.clipShaper.lowPass,
                                 a.clipShaper.shaped,
                                 a.clipShaper.dcBlock};
    const float* const right[] = {b.level,
                                  b.node,
                                  b.stage1,
                                  b.stage2,
                                  b.stage3,
                                  b.stage4,
                                  b.heldSample,
                                  b.tubeShaper.shaperIn,
                                  b.tubeShaper.highPass,
                                  b.tubeShaper.lowPassIn,
                                  b.tubeShaper.lowPass,
                                  b.tubeShaper.shaped,
                                  b.tubeShaper.dcBlock,
                                  b.clipShaper.shaperIn,
                                  b.clipShaper.highPass,
                                  b.clipShaper.lowPassIn,
                                  b.clipShaper.lowPass,
                                  b.clipShaper.shaped,
                                  b.clipShaper.dcBlock};
    for (std::size_t i = 0; i < std::size(left); ++i)
        visit(left[i], right[i]);
}

} // namespace

FilterKernelState channelRecord(const FilterKernelState& source, int32_t c) {
    FilterKernelState copy = source;
    forEachChannelArray(copy, source, [c](const float* to, const float* from) { const_cast<float*>(to)[0] = from[c]; });
    return copy;
}

bool sameBits(float a, float b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

bool sameChannel(const FilterKernelState& a, int32_t c, const FilterKernelState& b, int32_t d) {
    bool same = true;
    forEachChannelArray(a, b,
                        [&](const float* left, const float* right) { same = same && sameBits(left[c], right[d]); });
    return same;
}

bool sameRecord(const FilterKernelState& a, const FilterKernelState& b) {
    // The only padding follows the one-byte switch of the rate reduction.
    const std::size_t switchEnd = offsetof(FilterKernelState, holdUseFixedPeriod) + 1;
    const std::size_t restBegin = offsetof(FilterKernelState, excitation);
    const auto* left = reinterpret_cast<const unsigned char*>(&a);
    const auto* right = reinterpret_cast<const unsigned char*>(&b);
    return std::memcmp(left, right, switchEnd) == 0 &&
           std::memcmp(left + restBegin, right + restBegin, sizeof(FilterKernelState) - restBegin) == 0;
}

bool sameRamps(const FilterKernelState& a, const FilterKernelState& b) {
    for (int32_t i = 0; i < 4; ++i)
        for (auto member : {&RampedCoefficient::target, &RampedCoefficient::value, &RampedCoefficient::step})
            if (!sameBits(a.mixRamp[i].*member, b.mixRamp[i].*member) ||
                !sameBits(a.stageRamp[i].*member, b.stageRamp[i].*member) ||
                !sameBits(a.feedRamp[i].*member, b.feedRamp[i].*member))
                return false;
    return true;
}

OnePole onePole(double frequency, double sampleRate) {
    const double t = std::tan((M_PI / 2.0) * std::min(0.999, std::max(0.0002, frequency / (sampleRate / 2.0))));
    const double pole = (1.0 - t) / (1.0 + t);
    return {static_cast<float>(pole), static_cast<float>((1.0 + pole) / 2.0), static_cast<float>((1.0 - pole) / 2.0)};
}

} // namespace DSP::KernelTest
