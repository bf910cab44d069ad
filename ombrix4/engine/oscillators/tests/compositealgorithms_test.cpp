#include "ombrix4/engine/oscillators/compositealgorithms.h"

#include "base/os/counting/tests/countingfixture.h"
#include "ombrix4/engine/steptables/bandlimitedsteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Ombrix {
namespace {

struct CompositeSlot {
    alignas(16) unsigned char bytes[kOscAlgorithmSlotSize];
};

// Starts a composite and lets the detune drift decay below float resolution.
OscAlgorithmBase* settled(CompositeSlot& slot, uint32 kind, float frequency, OscAlgorithmState& state) {
    updateBandLimitedTables(48000.0f, 48000.0f * 0.4f, 9.0f);
    OscAlgorithmBase* algorithm = createOscAlgorithm(kind, slot.bytes);
    algorithm->startNote(60, frequency, &state);
    for (int i = 0; i < 1500; ++i)
        algorithm->setFrequency(frequency, &state);
    return algorithm;
}

} // namespace

TEST(CompositeOscAlgorithms, InnerAlgorithmsByKind) {
    struct Case {
        uint32 kind;
        int32 inner;
    };
    const Case sync[] = {{8, kOscSaw}, {9, kOscTriangle}, {10, kOscSine}, {11, kOscSquare}};
    const Case xorCases[] = {{12, kOscSine}, {13, kOscTriangle}, {14, kOscSaw}, {15, kOscSquare}};
    const Case cm[] = {{16, kOscSine}, {17, kOscTriangle}, {18, kOscSaw}, {19, kOscSquare}};
    CompositeSlot slot;
    for (const Case& c : sync) {
        auto* a = dynamic_cast<OscAlgorithmSyncMaster*>(createOscAlgorithm(c.kind, slot.bytes));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->getKind(), static_cast<int32>(c.kind));
        EXPECT_EQ(a->getSlave()->getKind(), c.inner);
    }
    for (const Case& c : xorCases) {
        auto* a = dynamic_cast<OscAlgorithmXORModulation*>(createOscAlgorithm(c.kind, slot.bytes));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->getOperand()->getKind(), c.inner);
    }
    for (const Case& c : cm) {
        auto* a = dynamic_cast<OscAlgorithmCrossModulation*>(createOscAlgorithm(c.kind, slot.bytes));
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->getModulator()->getKind(), kOscTriangle);
        EXPECT_EQ(a->getCarrier()->getKind(), c.inner);
    }
    OscAlgorithmXORModulation none(3);
    EXPECT_EQ(none.getKind(), -1);
    EXPECT_EQ(none.getOperand(), nullptr);
}

TEST(CompositeOscAlgorithms, SyncFadesOnlyForFractionalRatios) {
    struct Case {
        float waveform;
        bool fade;
    };
    const Case cases[] = {{0.0f, false}, {0.2f, false}, {0.1f, true}};
    for (const Case& c : cases) {
        for (bool high : {false, true}) {
            CompositeSlot slot;
            OscAlgorithmState state;
            state.waveform = c.waveform;
            state.highQuality = high;
            auto* sync = static_cast<OscAlgorithmSyncMaster*>(settled(slot, 8, 0.01f, state));
            // Once both detune drifts have decayed, the slave runs at exactly the ratio.
            sync->setDetune(0.0f);
            sync->getSlave()->setDetune(0.0f);
            sync->setFrequency(0.0101f, &state);
            sync->setFrequency(0.01f, &state);
            EXPECT_NEAR(sync->getRatio(), std::exp2(c.waveform * 5.0f), 1e-5f);
            EXPECT_EQ(sync->getFadeWidth() != 0, c.fade) << c.waveform << " " << high;
            float out[32];
            sync->render(out, 32, &state);
            for (float v : out)
                EXPECT_LT(std::fabs(v), 2.0f);
            EXPECT_FALSE(sync->setFrequency(0.01f, &state));
        }
    }
}

TEST(CompositeOscAlgorithms, PhaseDrivenSyncAndXORWriteNothing) {
    for (uint32 kind : {8u, 12u}) {
        CompositeSlot slot;
        OscAlgorithmState state;
        OscAlgorithmBase* a = settled(slot, kind, 0.01f, state);
        const float phases[2] = {0.1f, 0.2f};
        float out[2] = {3.0f, 3.0f};
        a->renderFloatPhases(phases, out, 2, &state);
        EXPECT_EQ(out[0], 3.0f);
        EXPECT_EQ(out[1], 3.0f);
    }
}

TEST(CompositeOscAlgorithms, DecimatorStateCarriesOver) {
    std::vector<float> input(64);
    for (int i = 0; i < 64; ++i)
        input[i] = std::sin(0.3f * i);
    HalfBandDecimator whole, split;
    float a[32], b[32];
    whole.process(input.data(), a, 32);
    split.process(input.data(), b, 10);
    split.process(input.data() + 20, b + 10, 22);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(a[i], b[i]) << i;
}

TEST(CompositeOscAlgorithms, CrossModulationDepthAndCarrierRange) {
    for (float waveform : {0.0f, 1.0f}) {
        CompositeSlot slot;
        OscAlgorithmState state;
        state.waveform = waveform;
        state.highQuality = true;
        auto* cm = static_cast<OscAlgorithmCrossModulation*>(settled(slot, 16, 0.001f, state));
        EXPECT_FLOAT_EQ(cm->getDepth(), 5.0f * waveform);
        const float base = cm->getCarrierBase();
        float low = 1e9f, high = 0.0f;
        float out[32];
        for (int block = 0; block < 40; ++block) {
            cm->render(out, 32, &state);
            const float ratio = cm->getCarrier()->getFrequency() / base / std::exp2(cm->getDepth());
            low = std::min(low, ratio);
            high = std::max(high, ratio);
        }
        EXPECT_NEAR(low, 0.5f, 0.05f) << waveform;
        EXPECT_NEAR(high, 2.0f, 0.1f) << waveform;
    }
    // Normal quality: the modulator is a naive triangle rebuilt at start.
    CompositeSlot slot;
    OscAlgorithmState state;
    auto* cm = static_cast<OscAlgorithmCrossModulation*>(settled(slot, 18, 0.01f, state));
    EXPECT_EQ(cm->getModulator()->getKind(), kOscHardTriangle);
    float out[9];
    cm->render(out, 9, &state);
    for (float v : out)
        EXPECT_LT(std::fabs(v), 2.0f);
    cm->setDetune(0.0f);
    cm->setFrequency(0.02f, &state);
    EXPECT_FALSE(cm->setFrequency(0.02f, &state));
}

TEST(CompositeOscAlgorithms, XORSquareRates) {
    CompositeSlot slot;
    OscAlgorithmState state;
    auto* x = static_cast<OscAlgorithmXORModulation*>(settled(slot, 14, 0.01f, state));
    EXPECT_FLOAT_EQ(x->getRatio(), 1.0f);
    EXPECT_FLOAT_EQ(x->getRateA(), 0.04f);
    EXPECT_FLOAT_EQ(x->getRateB(), 0.01f);
    EXPECT_FALSE(x->setFrequency(0.01f, &state));
    EXPECT_FLOAT_EQ(x->getOperand()->getFrequency(), 0.04f);
    float out[32];
    x->render(out, 32, &state);
    for (float v : out)
        EXPECT_LT(std::fabs(v), 2.0f);
    state.waveform = 1.0f;
    EXPECT_TRUE(x->setFrequency(0.01f, &state));
    EXPECT_FLOAT_EQ(x->getRatio(), 32.0f);
    EXPECT_FLOAT_EQ(x->getRateA(), 0.9f);
}

TEST(CompositeOscAlgorithms, RenderingTouchesNoHeapAndNoLock) {
    updateBandLimitedTables(48000.0f, 48000.0f * 0.4f, 9.0f);
    CompositeSlot slots[12];
    OscAlgorithmState states[12];
    OscAlgorithmBase* algorithms[12];
    float out[32];
    Korvane::Counting::Scope counting;
    for (int v = 0; v < 12; ++v) {
        states[v].highQuality = v % 2 == 0;
        states[v].waveform = 0.3f;
        algorithms[v] = createOscAlgorithm(8u + static_cast<uint32>(v), slots[v].bytes);
        algorithms[v]->startNote(60, 0.005f * (v + 1), &states[v]);
    }
    for (int block = 0; block < 50; ++block)
        for (int v = 0; v < 12; ++v) {
            algorithms[v]->setFrequency(0.005f * (v + 1), &states[v]);
            algorithms[v]->render(out, 32, &states[v]);
        }
    EXPECT_EQ(counting.stop(), Korvane::Counting::Counts{});
    EXPECT_TRUE(std::isfinite(out[31]));
}

} // namespace Ombrix
