// A bus's block (gathering, inserts, ramps, metering, post-processing) must not touch the heap or lock. This
// test unit installs the counting hooks for the whole test program.
#include "base/os/counting/tests/countinghooks.h"

#include "ombrix4/engine/buses/busprocessor.h"

#include <gtest/gtest.h>

#include <vector>

namespace Ombrix {
namespace {

class Halver : public QevModuleProcessor {
public:
    using QevModuleProcessor::process;
    int32 process(EngineProcessData& data) override {
        for (int32 c = 0; c < data.outputs->numChannels; ++c)
            for (int32 i = 0; i < data.numSamples; ++i)
                data.outputs->channelBuffers32[c][i] *= 0.5f;
        return 0;
    }
};

TEST(BusProcessorRealTime, BlocksAllocateNothingAndTakeNoLock) {
    auto* bus = new BusProcessor;
    auto* target = new BusProcessor;
    auto* insert = new Halver;
    bus->setCoreCount(3);
    Korvane::Qev::ProcessSetup setup{0, 0, 1024, 0, 48000.0};
    bus->setupProcessing(setup);
    target->setupProcessing(setup);
    ASSERT_TRUE(bus->insertInsert(0, insert));
    bus->setTargetBus(target);
    bus->takePosted();

    std::vector<float> left(512), right(512);
    float* channels[2] = {left.data(), right.data()};
    Korvane::Qev::AudioBusBuffers out{};
    out.numChannels = 2;
    out.silenceFlags = 3;
    out.channelBuffers32 = channels;
    EngineProcessData data;
    data.numSamples = 512;
    data.numOutputs = 1;
    data.outputs = &out;

    auto run = [&](int32 blocks) {
        for (int32 b = 0; b < blocks; ++b) {
            for (int32 core = 0; core < 3; ++core) {
                Korvane::Qev::AudioBusBuffers* set = bus->getInputSet(core);
                for (int32 i = 0; i < 512; ++i)
                    set->channelBuffers32[core % 2][i] = 0.1f * static_cast<float>(core + 1);
                set->silenceFlags &= ~(uint64{1} << (core % 2));
            }
            bus->setParameter(BusProcessor::kPan, (b % 3) * 0.5);          // ramps
            bus->setParameter(BusProcessor::kVolume, 0.3 + (b % 2) * 0.2); // ramps
            data.bypassMask = b == 5 ? 4 : 0;
            if (b % 4 == 0) bus->getParameter(BusProcessor::kVULevel0); // keeps the meters measuring
            ASSERT_EQ(bus->process(data), 0);
            ASSERT_EQ(target->process(data), 0);
            bus->postProcess(data);
            target->postProcess(data);
            data.samplePosition += 512;
        }
    };
    run(2);
    Korvane::Counting::Scope counting;
    run(40);
    EXPECT_EQ(counting.stop(), Korvane::Counting::Counts{});
    EXPECT_GT(bus->getLevel(0), 0.0f);
    EXPECT_NE(out.silenceFlags, 3u);

    insert->release();
    bus->release();
    target->release();
}

} // namespace
} // namespace Ombrix
