// The single oscillator waveforms. This test unit installs the counting hooks for the oscillators' test
// program: rendering runs on the audio thread.
#include "base/os/counting/tests/countinghooks.h"

#include "base/os/counting/tests/countingfixture.h"
#include "ombrix4/engine/oscillators/oscalgorithms.h"
#include "ombrix4/engine/steptables/bandlimitedsteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <vector>

namespace Ombrix {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Slot {
    alignas(16) unsigned char bytes[kOscAlgorithmSlotSize];
};

void buildTables(float rate) {
    updateBandLimitedTables(rate, rate * 0.4f, 9.0f);
}

// Starts an algorithm without detune at an exact frequency.
OscAlgorithmBase* started(Slot& slot, uint32 kind, float frequency, OscAlgorithmState& state, int32 key = 60) {
    OscAlgorithmBase* algorithm = createOscAlgorithm(kind, slot.bytes);
    algorithm->startNote(key, frequency, &state);
    algorithm->setDetune(0.0f);
    algorithm->setFrequency(frequency, &state);
    if (auto* pwm = dynamic_cast<OscAlgorithmSquarePWM*>(algorithm)) {
        pwm->innerSaw()->setDetune(0.0f);
        pwm->innerSaw()->setFrequency(frequency, &state);
    }
    return algorithm;
}

std::vector<float> renderBlocks(OscAlgorithmBase* algorithm, OscAlgorithmState& state, int samples) {
    std::vector<float> out(samples, 0.0f);
    for (int done = 0; done < samples; done += 32)
        algorithm->render(out.data() + done, 32, &state);
    return out;
}

// Energy of the DFT bins 1..N/2 that are not harmonics of the fundamental bin.
double aliasEnergy(const std::vector<float>& x, int fundamentalBin) {
    const int n = static_cast<int>(x.size());
    std::vector<double> c(n), s(n);
    for (int i = 0; i < n; ++i) {
        c[i] = std::cos(2 * kPi * i / n);
        s[i] = std::sin(2 * kPi * i / n);
    }
    double alias = 0.0;
    for (int k = 1; k <= n / 2; ++k) {
        if (k % fundamentalBin == 0) continue;
        double re = 0.0, im = 0.0;
        long index = 0;
        for (int i = 0; i < n; ++i) {
            re += x[i] * c[index];
            im -= x[i] * s[index];
            index += k;
            if (index >= n) index -= n;
        }
        alias += re * re + im * im;
    }
    return alias;
}

} // namespace

TEST(OscAlgorithms, FactoryKinds) {
    Slot slot;
    for (uint32 kind :
         {0u, 1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u, 9u, 10u, 11u, 12u, 13u, 14u, 15u, 16u, 17u, 18u, 19u, 20u, 21u, 23u}) {
        OscAlgorithmBase* algorithm = createOscAlgorithm(kind, slot.bytes);
        ASSERT_NE(algorithm, nullptr) << kind;
        EXPECT_EQ(algorithm->getKind(), static_cast<int32>(kind));
        algorithm->~OscAlgorithmBase();
    }
    for (uint32 kind : {22u, 24u, 1000u})
        EXPECT_EQ(createOscAlgorithm(kind, slot.bytes), nullptr) << kind;
    EXPECT_EQ(createOscAlgorithm(0, nullptr), nullptr);
    auto* square = dynamic_cast<OscAlgorithmSquare*>(createOscAlgorithm(5, slot.bytes));
    ASSERT_NE(square, nullptr);
    EXPECT_EQ(square->innerSaw()->getKind(), kOscSaw);
    EXPECT_GT(reinterpret_cast<unsigned char*>(square->innerSaw()), slot.bytes);
    EXPECT_LT(reinterpret_cast<unsigned char*>(square->innerSaw()), slot.bytes + kOscAlgorithmSlotSize);
}

TEST(OscAlgorithms, InitialStateRecord) {
    OscAlgorithmState state;
    state.time = 5;
    initOscAlgorithmState(&state);
    EXPECT_EQ(state.time, 0);
    EXPECT_EQ(state.waveform, 0.0f);
    EXPECT_EQ(state.componentValue1, 0.5f);
    EXPECT_EQ(state.componentValue2, 0.1f);
    EXPECT_FALSE(state.levelCompensation);
    EXPECT_FALSE(state.highQuality);
    EXPECT_EQ(state.oscillatorIndex, 0);
}

TEST(OscAlgorithms, SetFrequencyReportsChangesAndLimits) {
    Slot slot;
    OscAlgorithmState state;
    OscAlgorithmBase* saw = createOscAlgorithm(kOscSaw, slot.bytes);
    saw->setDetune(0.0f);
    EXPECT_TRUE(saw->setFrequency(0.1f, &state));
    const int32 ceil = saw->getPeriodSamples();
    EXPECT_FALSE(saw->setFrequency(0.1f, &state));
    EXPECT_EQ(saw->getPeriodSamples(), ceil);
    EXPECT_TRUE(saw->setFrequency(0.95f, &state));
    EXPECT_EQ(saw->getFrequency(), 0.9f);
}

TEST(OscAlgorithms, SineBandEdgeGain) {
    struct Case {
        float frequency;
        float gain;
    };
    const Case cases[] = {{0.2f, 1.0f}, {0.43f, 1.0f}, {0.45f, 0.6f}, {0.48f, 0.0f}, {0.49f, 0.0f}};
    for (const Case& c : cases) {
        Slot slot;
        OscAlgorithmState state;
        auto* sine = static_cast<OscAlgorithmSine*>(createOscAlgorithm(kOscSine, slot.bytes));
        sine->setFrequency(c.frequency, &state);
        EXPECT_NEAR(sine->getGain(), c.gain, 1e-4f) << c.frequency;
    }
}

TEST(OscAlgorithms, StartPhasesOfKeysAndUnisonVoices) {
    struct Case {
        int32 key;
        int32 unison;
        double phase;
    };
    const Case cases[] = {
        {60, 0, 0.955}, {60, 1, 0.955 + 0.288 - 1.0}, {0, 0, 0.162}, {63, 0, 0.00275 + 0.162}, {12, 0, 0.191}};
    for (const Case& c : cases) {
        Slot slot;
        OscAlgorithmState state;
        state.oscillatorIndex = c.unison;
        OscAlgorithmBase* hard = createOscAlgorithm(kOscHardSaw, slot.bytes);
        hard->startNote(c.key, 0.01f, &state);
        EXPECT_NEAR(hard->getPhase(), c.phase, 1e-5) << c.key << " " << c.unison;
    }
    // The band-limited saw starts half a cycle on, at its zero crossing.
    Slot slot;
    OscAlgorithmState state;
    OscAlgorithmBase* saw = createOscAlgorithm(kOscSaw, slot.bytes);
    saw->startNote(0, 0.01f, &state);
    EXPECT_NEAR(saw->getPhase(), 0.662, 1e-5);
}

TEST(OscAlgorithms, HardWaveformShapes) {
    struct Case {
        uint32 kind;
        float phase;
        float value;
    };
    const Case cases[] = {{kOscHardTriangle, 0.0f, 1.0f},  {kOscHardTriangle, 0.5f, -1.0f},
                          {kOscHardTriangle, 0.75f, 0.0f}, {kOscHardSaw, 0.25f, 0.5f},
                          {kOscHardSquare, 0.5f, -1.0f},   {kOscHardSquare, 0.6f, 1.0f}};
    for (const Case& c : cases) {
        Slot slot;
        OscAlgorithmState state;
        OscAlgorithmBase* algorithm = createOscAlgorithm(c.kind, slot.bytes);
        float out = 9.0f;
        algorithm->renderFloatPhases(&c.phase, &out, 1, &state);
        EXPECT_FLOAT_EQ(out, c.value) << c.kind << " " << c.phase;
    }
}

TEST(OscAlgorithms, SawRangesAcrossPitch) {
    buildTables(48000.0f);
    Slot slot;
    OscAlgorithmState state;
    // Period ceiling 6: cross-fade; 4: partials only; above 0.44 cycles per sample: silent.
    for (float frequency : {1.0f / 5.5f, 1.0f / 3.9f, 0.45f}) {
        OscAlgorithmBase* saw = started(slot, kOscSaw, frequency, state);
        std::vector<float> out = renderBlocks(saw, state, 256);
        float peak = 0.0f;
        for (float v : out)
            peak = std::max(peak, std::fabs(v));
        if (frequency > 0.44f)
            EXPECT_EQ(peak, 0.0f);
        else
            EXPECT_GT(peak, 0.1f);
        EXPECT_LT(peak, 2.0f);
    }
}

// Exactly at the wrap the saw takes the value after the jump, where the correction that follows the jump
// applies: the band-limited value there is the midpoint of the jump, never twice its height below.
TEST(OscAlgorithms, SawAtTheWrapIsTheMidpointOfTheJump) {
    buildTables(48000.0f);
    for (float frequency : {0.001f, 0.01f, 0.1f}) {
        Slot slot;
        OscAlgorithmState state;
        OscAlgorithmBase* saw = started(slot, kOscSaw, frequency, state);
        const uint32 phases[3] = {0xFFFFFFFFu, 0u, 1u};
        float out[3];
        saw->renderPhases(phases, out, 3, &state);
        for (float v : out)
            EXPECT_LT(std::fabs(v), 0.05f) << frequency;
    }
}

TEST(OscAlgorithms, TriangleMixAmount) {
    Slot slot;
    OscAlgorithmState state;
    auto* triangle = static_cast<OscAlgorithmTriangle*>(createOscAlgorithm(kOscTriangle, slot.bytes));
    triangle->setFrequency(1.0f / 9.5f, &state);
    EXPECT_EQ(triangle->getPeriodSamples(), 10);
    EXPECT_NEAR(triangle->getMixAmount(), 0.5f / 3.0f, 1e-5f);
}

TEST(OscAlgorithms, CountZeroRendersNothing) {
    Slot slot;
    OscAlgorithmState state;
    for (uint32 kind : {0u, 1u, 3u, 5u, 7u, 23u}) {
        OscAlgorithmBase* algorithm = started(slot, kind, 0.01f, state);
        const float phase = algorithm->getPhase();
        float out = 7.0f;
        algorithm->render(&out, 0, &state);
        EXPECT_EQ(out, 7.0f) << kind;
        EXPECT_EQ(algorithm->getPhase(), phase) << kind;
    }
}

TEST(OscAlgorithms, NoiseAddsAndSilenceLeaves) {
    Slot slot;
    OscAlgorithmState state;
    std::vector<float> buffer(32, 5.0f);
    started(slot, kOscSilence, 0.01f, state)->render(buffer.data(), 32, &state);
    for (float v : buffer)
        EXPECT_EQ(v, 5.0f);
    started(slot, kOscNoise, 0.01f, state)->render(buffer.data(), 32, &state);
    for (float v : buffer) {
        EXPECT_GE(v, 4.0f);
        EXPECT_LT(v, 6.0f);
    }
}

TEST(OscAlgorithms, HermiteStaysBoundedAndMoves) {
    Slot slot;
    OscAlgorithmState state;
    state.waveform = 1.0f;
    OscAlgorithmBase* hermite = started(slot, kOscHermite, 0.02f, state);
    std::vector<float> out = renderBlocks(hermite, state, 2048);
    float low = 0.0f, high = 0.0f;
    for (float v : out) {
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_LT(low, -0.5f);
    EXPECT_GT(high, 0.5f);
    EXPECT_LT(high, 4.0f);
    EXPECT_GT(low, -4.0f);
}

TEST(OscAlgorithms, PulseWidthFollowsTheWaveformSetting) {
    buildTables(48000.0f);
    struct Case {
        float waveform;
        float width;
    };
    const Case cases[] = {{0.5f, 0.5f}, {0.25f, 0.26f}, {0.9f, 0.884f}, {-1.0f, 0.02f}, {2.0f, 0.98f}};
    for (const Case& c : cases) {
        OscAlgorithmState state;
        state.waveform = c.waveform;
        EXPECT_NEAR(OscAlgorithmSquarePWM::pulseWidth(&state), c.width, 1e-6f);
        Slot slot;
        // 100 Hz: 480 samples per cycle, 10 cycles.
        OscAlgorithmBase* pulse = started(slot, kOscSquarePWM, 100.0f / 48000.0f, state);
        std::vector<float> out = renderBlocks(pulse, state, 4800);
        int low = 0;
        for (float v : out)
            low += v < 0.0f ? 1 : 0;
        EXPECT_NEAR(low / 4800.0, c.width, 0.01) << c.waveform;
    }
}

TEST(OscAlgorithms, AliasEnergyBelowTheNaiveWaveforms) {
    buildTables(48000.0f);
    // 5 kHz at 48 kHz: 4800 samples are exactly 500 cycles, so every harmonic and every alias falls on a
    // bin of its own; the alias energy is the energy outside the harmonic bins.
    const float frequency = 5000.0f / 48000.0f;
    struct Case {
        const char* name;
        uint32 kind;
        uint32 naive;
        double minimumDb;
    };
    const Case cases[] = {{"saw", kOscSaw, kOscHardSaw, 18.0}, {"square", kOscSquare, kOscHardSquare, 18.0}};
    for (const Case& c : cases) {
        OscAlgorithmState state;
        state.waveform = 0.5f;
        Slot a, b;
        OscAlgorithmBase* limited = started(a, c.kind, frequency, state);
        OscAlgorithmBase* naive = started(b, c.naive, frequency, state);
        std::vector<float> x = renderBlocks(limited, state, 4800 + 320);
        std::vector<float> y = renderBlocks(naive, state, 4800 + 320);
        x.erase(x.begin(), x.begin() + 320);
        y.erase(y.begin(), y.begin() + 320);
        const double ratioDb = 10.0 * std::log10(aliasEnergy(y, 500) / aliasEnergy(x, 500));
        std::printf("%s at 5 kHz / 48 kHz: alias energy %.1f dB below the naive waveform\n", c.name, ratioDb);
        EXPECT_GT(ratioDb, c.minimumDb) << c.name;
    }
}

TEST(OscAlgorithms, RenderingTouchesNoHeapAndNoLock) {
    buildTables(48000.0f);
    Slot slots[8];
    OscAlgorithmState states[8];
    OscAlgorithmBase* algorithms[8];
    const uint32 kinds[8] = {0, 1, 3, 5, 7, 20, 23, 6};
    float out[32];
    Korvane::Counting::Scope counting;
    for (int v = 0; v < 8; ++v) {
        algorithms[v] = createOscAlgorithm(kinds[v], slots[v].bytes);
        algorithms[v]->startNote(60, 0.01f * (v + 1), &states[v]);
    }
    for (int block = 0; block < 100; ++block)
        for (int v = 0; v < 8; ++v) {
            algorithms[v]->setFrequency(0.01f * (v + 1), &states[v]);
            algorithms[v]->render(out, 32, &states[v]);
        }
    EXPECT_EQ(counting.stop(), Korvane::Counting::Counts{});
    EXPECT_TRUE(std::isfinite(out[31]));
}

} // namespace Ombrix

namespace Ombrix {
namespace {

TEST(OscUnisonTypes, RangesUnitsAndFormats) {
    EXPECT_EQ(unisonDelayType().getMin(), 0);
    EXPECT_EQ(unisonDelayType().getMax(), 100);
    EXPECT_EQ(std::u16string(unisonDelayType().getUnit()), u"ms");
    EXPECT_EQ(unisonVoicesType().getMin(), 2);
    EXPECT_EQ(unisonVoicesType().getMax(), 8);
    EXPECT_EQ(std::u16string(unisonVoicesType().getUnit()), u"");
    EXPECT_EQ(numUnisonType().getMin(), 1.0);
    EXPECT_EQ(numUnisonType().getMax(), 8.0);
    EXPECT_EQ(std::u16string(numUnisonType().getFormat()), u"%.1f");
    EXPECT_EQ(unisonDetuneType().getMax(), 100.0);
    EXPECT_EQ(std::u16string(unisonDetuneType().getUnit()), u"cent");
    EXPECT_EQ(std::u16string(unisonDetuneType().getFormat()), u"%.0f");
    // Shared: one object each.
    EXPECT_EQ(&numUnisonType(), &numUnisonType());
}

} // namespace
} // namespace Ombrix
