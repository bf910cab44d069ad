#include "ombrix4/engine/buses/busprocessor.h"
#include "ombrix4/engine/moduleparams/moduleparametertable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace Ombrix {
namespace {

using Korvane::Qev::AudioBusBuffers;

constexpr double kRate = 44100.0;

// A host output of a few channels, all silent.
struct HostOutput {
    explicit HostOutput(int32 length, int32 channels = 2)
        : storage(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(length), 0.0f)) {
        for (auto& c : storage)
            pointers.push_back(c.data());
        bus.numChannels = channels;
        bus.silenceFlags = (uint64{1} << channels) - 1;
        bus.channelBuffers32 = pointers.data();
    }
    void clear() {
        for (auto& c : storage)
            std::fill(c.begin(), c.end(), 0.0f);
        bus.silenceFlags = (uint64{1} << bus.numChannels) - 1;
    }
    std::vector<std::vector<float>> storage;
    std::vector<float*> pointers;
    AudioBusBuffers bus{};
};

// A bus set up for 44.1 kHz, released at the end.
struct TestBus {
    explicit TestBus(int32 cores = 1) {
        bus->setCoreCount(cores);
        Korvane::Qev::ProcessSetup setup{0, 0, 1024, 0, kRate};
        bus->setupProcessing(setup);
    }
    ~TestBus() { bus->release(); }
    BusProcessor* operator->() const { return bus; }
    BusProcessor* bus = new BusProcessor;
};

// Writes a constant into channels of an input set and clears their silence bits.
void feed(AudioBusBuffers* set, float value, int32 length, uint64 channels = 3) {
    for (int32 c = 0; c < set->numChannels; ++c)
        if ((channels >> c) & 1u) {
            for (int32 i = 0; i < length; ++i)
                set->channelBuffers32[c][i] = value;
            set->silenceFlags &= ~(uint64{1} << c);
        }
}

// Runs one block of a bus into a host output: feeds its input, processes and post-processes.
struct Runner {
    Runner(BusProcessor* b, int32 length) : bus(b), out(length) {
        data.numSamples = length;
        data.numOutputs = 1;
        data.outputs = &out.bus;
    }
    int32 block(float input, uint64 channels = 3) {
        out.clear();
        if (input != 0.0f) feed(bus->getInputSet(0), input, data.numSamples, channels);
        const int32 result = bus->process(data);
        bus->postProcess(data);
        data.samplePosition += data.numSamples;
        return result;
    }
    BusProcessor* bus;
    HostOutput out;
    EngineProcessData data;
};

TEST(BusProcessor, VolumeFollowsTheDecibelLevel) {
    struct Case {
        double normalized;
        float gain;
    };
    TestBus bus;
    const ParameterType* type = BusProcessor::getBusParameterType(BusProcessor::kVolume);
    for (const Case& c :
         {Case{0.5, 1.0f}, Case{0.0, 0.0f}, Case{type->toNormalized(-96.0), 0.0f},
          Case{type->toNormalized(-6.0), std::pow(10.0f, -6.0f / 20.0f)}, Case{1.0, std::pow(10.0f, 12.0f / 20.0f)}}) {
        bus->setParameter(BusProcessor::kVolume, c.normalized);
        EXPECT_NEAR(bus->getVolumeGain(), c.gain, 1e-4f * c.gain) << c.normalized;
    }
    bus->setParameter(BusProcessor::kVolume, 0.5);
    EXPECT_EQ(bus->getVolumeGain(), 1.0f); // exactly unity at the centre of the knob
}

TEST(BusProcessor, PanLawMatchesItsClosedFormAndKeepsThePower) {
    const double k = 0.014297743, c = -0.29289323 - k;
    for (float p : {-1.0f, -0.75f, -0.5f, -0.25f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        float l = 0, r = 0;
        BusProcessor::panFactors(p, l, r);
        const double u = (p + 1.0) * (p + 1.0), w = (p - 1.0) * (p - 1.0);
        EXPECT_NEAR(l, std::sqrt(2.0) * (1 + c * u + k * u * u), 1e-5) << p;
        EXPECT_NEAR(r, std::sqrt(2.0) * (1 + c * w + k * w * w), 1e-5) << p;
        EXPECT_NEAR(l * l + r * r, 2.0, 0.02) << p; // equal power: the centre is -3 dB below a full side
    }
    float l = 0, r = 0;
    BusProcessor::panFactors(0.0f, l, r);
    EXPECT_NEAR(l, 1.0f, 1e-6f);
    EXPECT_NEAR(r, 1.0f, 1e-6f);
    BusProcessor::panFactors(-1.0f, l, r);
    EXPECT_NEAR(l, std::sqrt(2.0f), 1e-6f);
    EXPECT_EQ(r, 0.0f);
}

TEST(BusProcessor, UnityBusAddsItsInputToTheHostOutput) {
    TestBus bus;
    Runner run(bus.bus, 256);
    run.out.storage[0][3] = 0.25f; // something already there is kept
    feed(bus->getInputSet(0), 0.5f, 256);
    ASSERT_EQ(bus->process(run.data), 0);
    EXPECT_EQ(run.out.storage[0][0], 0.5f);
    EXPECT_EQ(run.out.storage[0][3], 0.75f);
    EXPECT_EQ(run.out.storage[1][255], 0.5f);
    EXPECT_EQ(run.out.bus.silenceFlags, 0u);
    // Reached again within the same block: nothing more is added.
    EXPECT_EQ(bus->process(run.data), 0);
    EXPECT_EQ(run.out.storage[0][0], 0.5f);
    bus->postProcess(run.data);
    EXPECT_EQ(bus->getInputSet(0)->silenceFlags, 63u);
    EXPECT_EQ(bus->getInputSet(0)->channelBuffers32[0][0], 0.0f);
}

TEST(BusProcessor, GainRampsAtNinePerSampleRate) {
    TestBus bus;
    Runner run(bus.bus, 512);
    run.block(1.0f);
    bus->setParameter(BusProcessor::kVolume, 0.0); // to silence
    const float step = static_cast<float>(9.0 / kRate);
    float expected = 1.0f;
    int32 silentFrom = -1;
    for (int32 b = 0; b < 12; ++b) {
        run.block(1.0f);
        for (int32 i = 0; i < 512; ++i) {
            ASSERT_NEAR(run.out.storage[0][static_cast<size_t>(i)], expected, 1e-4f) << b << " " << i;
            if (expected == 0.0f && silentFrom < 0) silentFrom = b * 512 + i;
            expected = std::fabs(expected) <= step ? 0.0f : expected - step;
        }
    }
    EXPECT_NEAR(silentFrom, 4900, 2);
    EXPECT_EQ(bus->getCurrentGain(), 0.0f);
}

TEST(BusProcessor, PanAndSlotPanOnlyOnAStereoOutput) {
    struct Case {
        Korvane::Qev::SpeakerArrangement arrangement;
        float left, right;
    };
    for (const Case& c : {Case{3, std::sqrt(2.0f), 0.0f}, Case{1, 1.0f, 1.0f}}) {
        TestBus bus;
        bus->setArrangements(c.arrangement, c.arrangement);
        bus->setParameter(BusProcessor::kPan, 0.0); // full left
        Runner run(bus.bus, 512);
        for (int32 b = 0; b < 12; ++b) // the pan moves at 9 / sample rate per sample
            run.block(1.0f);
        EXPECT_NEAR(run.out.storage[0][100], c.left, 1e-5f) << c.arrangement;
        EXPECT_NEAR(run.out.storage[1][100], c.right, 1e-5f) << c.arrangement;
    }
}

TEST(BusProcessor, MuteSilencesAfterTheRamp) {
    TestBus bus;
    Runner run(bus.bus, 1024);
    bus->setParameter(BusProcessor::kMute, 1.0);
    for (int32 b = 0; b < 6; ++b)
        run.block(1.0f);
    EXPECT_EQ(run.out.storage[0][1023], 0.0f);
    EXPECT_EQ(bus->getCurrentGain(), 0.0f);
}

TEST(BusProcessor, AnAuxBusFadesOutInOneChunkWhenGroupFourIsBypassed) {
    TestBus bus;
    bus->setParameter(BusProcessor::kBusType,
                      BusProcessor::getBusParameterType(BusProcessor::kBusType)->toNormalized(2));
    ASSERT_EQ(bus->getBypassBits(), 4);
    Runner run(bus.bus, 512);
    run.block(1.0f);
    EXPECT_EQ(run.out.storage[0][511], 1.0f);
    run.data.bypassMask = 4;
    run.block(1.0f);
    EXPECT_GT(run.out.storage[0][86], 0.0f);
    EXPECT_EQ(run.out.storage[0][87], 0.0f); // silent after 87 samples (step 512 / 44100)
    EXPECT_NEAR(run.out.storage[0][1], 1.0f - 512.0f / 44100.0f, 1e-5f);
    run.block(1.0f);
    EXPECT_EQ(run.out.bus.silenceFlags, 3u); // skipped entirely: nothing written
    EXPECT_EQ(run.out.storage[0][0], 0.0f);
    // A plain bus is not in group 4.
    TestBus plain;
    Runner other(plain.bus, 512);
    other.data.bypassMask = 4;
    other.block(1.0f);
    EXPECT_EQ(other.out.storage[0][511], 1.0f);
}

TEST(BusProcessor, ThreeCoresAreGatheredIntoTheFirstNonSilentSet) {
    TestBus bus(3);
    ASSERT_EQ(bus->getInputSetCount(), 3);
    Runner run(bus.bus, 128);
    feed(bus->getInputSet(1), 0.25f, 128, 1);
    feed(bus->getInputSet(2), 0.5f, 128, 3);
    ASSERT_EQ(bus->process(run.data), 0);
    EXPECT_EQ(run.out.storage[0][5], 0.75f);
    EXPECT_EQ(run.out.storage[1][5], 0.5f);
    EXPECT_EQ(bus->getInputSet(2)->silenceFlags, 63u); // added and cleared
    EXPECT_EQ(bus->getInputSet(2)->channelBuffers32[1][5], 0.0f);
    EXPECT_EQ(bus->getInputSet(1)->silenceFlags, 60u);
}

TEST(BusProcessor, OutputGoesToTheTargetBusOnceTakenOver) {
    TestBus source, target;
    source->setTargetBus(target.bus);
    EXPECT_EQ(source->getTargetBus(), nullptr); // not yet taken over
    source->takePosted();
    ASSERT_EQ(source->getTargetBus(), target.bus);
    Runner run(source.bus, 64);
    run.block(0.5f);
    EXPECT_EQ(run.out.storage[0][0], 0.0f);
    EXPECT_EQ(target->getInputSet(0)->channelBuffers32[0][0], 0.5f);
    EXPECT_EQ(target->getInputSet(0)->silenceFlags, 60u);
    source->setTargetBus(source.bus); // a bus cannot feed itself
    EXPECT_EQ(source->getLatestTargetBus(), nullptr);
}

// An insert that multiplies its in-place buffers, with a chosen answer.
class Doubler : public QevModuleProcessor {
public:
    using QevModuleProcessor::process;
    int32 process(EngineProcessData& data) override {
        ++calls;
        if (data.numInputs != 1 || data.inputs != data.outputs) return 99;
        for (int32 c = 0; c < data.outputs->numChannels; ++c)
            for (int32 i = 0; i < data.numSamples; ++i)
                data.outputs->channelBuffers32[c][i] *= 2.0f;
        return result;
    }
    bool needsProcessing(int32 mask) override { return (mask & 8) == 0; }
    int32 calls = 0;
    int32 result = 0;
};

TEST(BusProcessor, InsertsRunInPlaceInOrderUpToTheLastActiveOne) {
    TestBus bus;
    auto* first = new Doubler;
    auto* second = new Doubler;
    EXPECT_FALSE(bus->insertInsert(1, first)); // outside 0..count
    ASSERT_TRUE(bus->insertInsert(0, first));
    ASSERT_TRUE(bus->insertInsert(1, second));
    EXPECT_EQ(first->getParent(), bus.bus);
    EXPECT_EQ(bus->getInsertCount(), 2);
    EXPECT_EQ(bus->getProcessingInsertCount(), 0);
    bus->takePosted();
    ASSERT_EQ(bus->getProcessingInsertCount(), 2);
    Runner run(bus.bus, 64);
    run.block(0.25f);
    EXPECT_EQ(run.out.storage[0][0], 1.0f);
    EXPECT_EQ(bus->getLastActiveInsert(), 1);
    run.data.bypassMask = 8; // neither insert needs processing
    run.block(0.25f);
    EXPECT_EQ(bus->getLastActiveInsert(), -1);
    EXPECT_EQ(run.out.storage[0][0], 0.25f);
    run.data.bypassMask = 0;
    second->result = 7;
    EXPECT_EQ(run.block(0.25f), 7);
    EXPECT_EQ(run.data.numOutputs, 1);
    EXPECT_EQ(run.data.outputs, &run.out.bus); // restored
    EXPECT_TRUE(bus->removeInsert(0));
    EXPECT_FALSE(bus->removeInsert(5));
    bus->takePosted();
    bus->disposeRetired();
    EXPECT_EQ(bus->getProcessingInsert(0), second);
    first->release();
    second->release();
}

TEST(BusProcessor, MetersMeasureWhileReadAndFallAfterwards) {
    TestBus bus;
    Runner run(bus.bus, 512);
    run.block(0.5f);
    EXPECT_EQ(bus->getLevel(0), 0.0f); // nobody read the meters
    EXPECT_EQ(bus->getParameter(BusProcessor::kVULevel0 + 6), 0.0);
    EXPECT_EQ(bus->getMeterCountdown(), 44100);
    run.block(0.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(bus->getParameter(BusProcessor::kVULevel0)), 0.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(bus->getParameter(BusProcessor::kVUPeakLevel0 + 1)), 0.5f);
    EXPECT_EQ(bus->getActiveMeters(), 3u);
    run.block(0.0f); // silent input: the level falls, the peak is held
    EXPECT_NEAR(bus->getLevel(0), 0.5f * std::pow(0.01f, 512.0f / 44100.0f), 1e-6f);
    EXPECT_EQ(bus->getPeak(0), 0.5f);
    bus->setParameter(BusProcessor::kVUPeakReset, 1.0);
    EXPECT_EQ(bus->getPeak(0), 0.0f);
    for (int32 b = 0; b < 400; ++b)
        run.block(0.0f);
    EXPECT_EQ(bus->getActiveMeters(), 0u);
    EXPECT_LE(bus->getMeterCountdown(), 0);
}

TEST(BusProcessor, FindsAuxBusesByTheirOrder) {
    TestBus plain, auxA, auxB;
    const ParameterType* type = BusProcessor::getBusParameterType(BusProcessor::kBusType);
    auxA->setParameter(BusProcessor::kBusType, type->toNormalized(1));
    auxB->setParameter(BusProcessor::kBusType, type->toNormalized(4));
    BusProcessor* list[] = {plain.bus, auxA.bus, auxB.bus};
    EXPECT_EQ(BusProcessor::findAuxBus(list, 3, 0), auxA.bus);
    EXPECT_EQ(BusProcessor::findAuxBus(list, 3, 1), auxB.bus);
    EXPECT_EQ(BusProcessor::findAuxBus(list, 3, 2), nullptr);
}

TEST(BusProcessor, ParameterTableHasTheBusRows) {
    TestBus bus;
    const ModuleParameterTable* table = bus->getParameterTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->count(), 25);
    const ModuleParameterDefinition* volume = table->definitionOf(BusProcessor::kVolume);
    ASSERT_NE(volume, nullptr);
    EXPECT_STREQ(volume->name, "Vol");
    EXPECT_EQ(table->definitionOf(34)->flags, 0x2000000u);
    EXPECT_STREQ(table->definitionOf(32)->name, "VUPeakLevel7");
}

} // namespace
} // namespace Ombrix
