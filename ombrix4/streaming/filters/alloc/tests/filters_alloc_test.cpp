// Voices take and give back voice filters, and play them, on the audio thread: no heap, no lock. This test
// unit installs the counting hooks for the whole test program.
#include "base/os/counting/tests/countinghooks.h"

#include "ombrix4/streaming/filters/psolastreamfilter.h"
#include "ombrix4/streaming/filters/streamfilter.h"
#include "ombrix4/streaming/filters/tests/filtertesthelpers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Ombrix {
namespace {

using namespace FilterTests;

TEST(VoiceFilterRealTime, TakingAndGivingBackAllocatesNothing) {
    TestSample sample(tone(220.0, 44100.0, 8192), 1, 44100);
    ASSERT_TRUE(sample.isLoaded());
    std::vector<StreamFilter*> filters;
    for (int32 kind = 0; kind < kStreamFilterKindCount; ++kind) {
        filters.push_back(StreamFilterFactory::create(kind, sample.get()));
        ASSERT_TRUE(filters.back()->prepareStream());
    }
    SampleStreamReader reader(sample.get());
    std::vector<VoiceStreamFilter*> taken(filters.size() * 4, nullptr);
    {
        Korvane::Counting::Scope counting;
        for (int32 round = 0; round < 3; ++round) {
            for (size_t f = 0; f < filters.size(); ++f)
                for (size_t v = 0; v < 4; ++v)
                    taken[f * 4 + v] = filters[f]->createVoiceFilter(&reader);
            for (size_t f = 0; f < filters.size(); ++f)
                for (size_t v = 0; v < 4; ++v)
                    filters[f]->releaseVoiceFilter(taken[f * 4 + v]);
        }
        EXPECT_EQ(counting.stop(), Korvane::Counting::Counts{});
    }
    for (VoiceStreamFilter* t : taken)
        EXPECT_NE(t, nullptr);
    for (StreamFilter* f : filters)
        StreamFilterFactory::destroy(f);
    reader.finish();
    processPostedStreams();
}

// The blocks of a voice: position, demand, input, process, output.
TEST(VoiceFilterRealTime, PlayingPSOLABlocksAllocatesNothing) {
    const std::vector<float> frames = tone(220.0, 44100.0, 44100);
    TestSample sample(frames, 1, 44100);
    ASSERT_TRUE(sample.isLoaded());
    PSOLAStreamFilter filter(sample.get());
    ASSERT_TRUE(filter.prepareStream());
    SampleStreamReader reader(sample.get());
    VoiceStreamFilter* voice = filter.createVoiceFilter(&reader);
    ASSERT_NE(voice, nullptr);
    voice->setParameter(kParamPitchFactor, 1.5);
    voice->setParameter(kParamSpeedFactor, 0.75);
    float block[128];
    int64 position = 0;
    int32 produced = 0;
    {
        Korvane::Counting::Scope counting;
        for (int32 b = 0; b < 100; ++b) {
            voice->setStreamPosition(position, 0, 0);
            const int32 wanted = voice->prepareBlock(128);
            ASSERT_GE(wanted, 0);
            for (int32 put = 0; put < wanted; put += 32) {
                const int32 n = std::min(32, wanted - put);
                ASSERT_TRUE(voice->putInput(frames.data() + position, n));
                position += n;
            }
            ASSERT_EQ(voice->process(nullptr, 0, nullptr), 0);
            produced += voice->getOutput(block, 128);
        }
        EXPECT_EQ(counting.stop(), Korvane::Counting::Counts{});
    }
    EXPECT_EQ(produced, 100 * 128);
    filter.releaseVoiceFilter(voice);
    reader.finish();
    processPostedStreams();
}

} // namespace
} // namespace Ombrix
