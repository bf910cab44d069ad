// The audio processor base: speaker arrangements, processing set-up, processing of blocks and state.
#include "base/core/streamer/ibstreamer.h"
#include "base/core/streams/fmemorystream.h"
#include "base/plugininterface/processor/audioeffect.h"

#include <gtest/gtest.h>

#include <vector>

namespace Korvane::Qev {
namespace {

// A gain effect with a stereo main input, a mono side-chain input and a stereo output. It takes 32-
// and 64-bit samples, keeps its gain as state and mixes the side chain in while that bus is active.
class GainEffect : public AudioEffect {
public:
    GainEffect() {
        addAudioInput(u"Stereo In", SpeakerArr::kStereo);
        addAudioInput(u"Aux In", SpeakerArr::kMono, kAux);
        addAudioOutput(u"Stereo Out", SpeakerArr::kStereo);
        addEventInput(u"MIDI In", 16);
    }

    tresult canProcessSampleSize(int32 size) override {
        return size == kSample32 || size == kSample64 ? kResultOk : kResultFalse;
    }
    tresult setActive(bool state) override {
        active = state;
        return kResultOk;
    }
    tresult setProcessing(bool state) override {
        processing = state;
        return kResultOk;
    }

    tresult process(ProcessData& data) override {
        if (!active || data.numSamples < 0 || data.numSamples > processSetup.splblk) return kResultFalse;
        if (data.numOutputs < 1 || data.numInputs < 1) return kResultOk;
        ++blocks;
        return data.symbolicSampleSize == kSample64 ? processSamples<double>(data) : processSamples<float>(data);
    }

    tresult setState(IBStream* state) override {
        if (!state) return E_INVALIDARG;
        IBStreamer streamer(state);
        double value = 0;
        if (!streamer.readDouble(value)) return kResultFalse;
        gain = value;
        return kResultOk;
    }
    tresult getState(IBStream* state) override {
        if (!state) return E_INVALIDARG;
        IBStreamer streamer(state);
        return streamer.writeDouble(gain) ? kResultOk : kResultFalse;
    }

    double gain = 0.5;
    bool active = false;
    bool processing = false;
    int blocks = 0;

private:
    template <class Sample> static Sample** channels(AudioBusBuffers& bus) {
        if constexpr (sizeof(Sample) == 8)
            return bus.channelBuffers64;
        else
            return bus.channelBuffers32;
    }

    template <class Sample> tresult processSamples(ProcessData& data) {
        AudioBusBuffers& out = data.outputs[0];
        AudioBusBuffers& in = data.inputs[0];
        const bool sideChain = data.numInputs > 1 && getAudioInput(1)->isActive();
        for (int32 c = 0; c < out.numChannels; ++c) {
            Sample* target = channels<Sample>(out)[c];
            const Sample* source = channels<Sample>(in)[c < in.numChannels ? c : 0];
            for (int32 i = 0; i < data.numSamples; ++i) {
                target[i] = static_cast<Sample>(source[i] * gain);
                if (sideChain) target[i] += channels<Sample>(data.inputs[1])[0][i];
            }
        }
        out.silenceFlags = in.silenceFlags;
        return kResultOk;
    }
};

TEST(KitProcAudioEffect, DefaultSetupUntilAnAcceptedOne) {
    AudioEffect effect;
    EXPECT_EQ(effect.getProcessSetup().splblk, 1024);
    EXPECT_EQ(effect.getProcessSetup().rate, 44100.0);
    EXPECT_EQ(effect.getProcessSetup().splsize, kSample32);

    ProcessSetup refused{1, kSample64, 512, 0, 48000.0};
    EXPECT_EQ(effect.setupProcessing(refused), kResultFalse);
    EXPECT_EQ(effect.getProcessSetup().splblk, 1024);
    EXPECT_EQ(effect.getProcessSetup().rate, 44100.0);

    ProcessSetup accepted{1, kSample32, 512, 0, 48000.0};
    EXPECT_EQ(effect.setupProcessing(accepted), kResultOk);
    EXPECT_EQ(effect.getProcessSetup().mode, 1);
    EXPECT_EQ(effect.getProcessSetup().splblk, 512);
    EXPECT_EQ(effect.getProcessSetup().rate, 48000.0);
}

TEST(KitProcAudioEffect, SampleSizesOfBaseAndOverride) {
    AudioEffect base;
    GainEffect gainEffect;
    struct Case {
        int32 size;
        tresult base, gain;
    };
    const Case cases[] = {{kSample32, kResultOk, kResultOk},
                          {kSample64, kResultFalse, kResultOk},
                          {2, kResultFalse, kResultFalse},
                          {-1, kResultFalse, kResultFalse}};
    for (const Case& c : cases) {
        EXPECT_EQ(base.canProcessSampleSize(c.size), c.base);
        ProcessSetup setup{0, c.size, 256, 0, 96000.0};
        // setupProcessing asks the object's own canProcessSampleSize.
        EXPECT_EQ(static_cast<IAudioProcessor&>(gainEffect).setupProcessing(setup), c.gain) << c.size;
    }
    EXPECT_EQ(gainEffect.getProcessSetup().splsize, kSample64);
}

TEST(KitProcAudioEffect, ArrangementsGoToBusesInOrder) {
    GainEffect effect;
    SpeakerArrangement ins[] = {63};
    SpeakerArrangement outs[] = {1, 7, 15}; // extra entries are ignored
    EXPECT_EQ(effect.setBusArrangements(ins, 1, outs, 3), kResultOk);
    SpeakerArrangement arr = 0;
    ASSERT_EQ(effect.getBusArrangement(kInput, 0, arr), kResultOk);
    EXPECT_EQ(arr, 63u);
    ASSERT_EQ(effect.getBusArrangement(kInput, 1, arr), kResultOk);
    EXPECT_EQ(arr, SpeakerArr::kMono); // beyond the input count: unchanged
    ASSERT_EQ(effect.getBusArrangement(kOutput, 0, arr), kResultOk);
    EXPECT_EQ(arr, 1u);
    BusInfo info{};
    ASSERT_EQ(effect.getBusInfo(kAudio, kInput, 0, info), kResultOk);
    EXPECT_EQ(info.channelCount, 6);

    // Null arrays and negative counts change nothing.
    EXPECT_EQ(effect.setBusArrangements(nullptr, 2, nullptr, -3), kResultOk);
    effect.getBusArrangement(kInput, 0, arr);
    EXPECT_EQ(arr, 63u);

    arr = 42;
    EXPECT_EQ(effect.getBusArrangement(kInput, 2, arr), kResultFalse);
    EXPECT_EQ(effect.getBusArrangement(kOutput, -1, arr), kResultFalse);
    EXPECT_EQ(arr, 42u);
}

TEST(KitProcAudioEffect, SpeakerIndex) {
    struct Case {
        SpeakerArrangement arrangement;
        Speaker speaker;
        int32 index;
        tresult result;
    };
    const Case cases[] = {{7, 4, 2, kResultOk},
                          {7, 8, -1, kResultFalse},
                          {7, 1, 0, kResultOk},
                          {0x30, 0x20, 1, kResultOk},
                          {63, 0, -1, kResultFalse},
                          {0, 1, -1, kResultFalse},
                          {0x8000000000000001ull, 0x8000000000000000ull, 1, kResultOk}};
    for (const Case& c : cases) {
        int32 index = 99;
        EXPECT_EQ(AudioEffect::getSpeakerIndex(c.arrangement, c.speaker, index), c.result);
        EXPECT_EQ(index, c.index) << c.arrangement << " " << c.speaker;
    }
}

TEST(KitProcAudioEffect, NeutralProcessingSlots) {
    AudioEffect effect;
    ProcessData data{};
    EXPECT_EQ(effect.setProcessing(true), E_NOTIMPL);
    EXPECT_EQ(effect.process(data), E_NOTIMPL);
    EXPECT_EQ(effect.getLatencySamples(), 0u);
    EXPECT_EQ(effect.getTailSamples(), 0u);
}

TEST(KitProcAudioEffect, QueryOrderAndClassNames) {
    GainEffect effect;
    IAudioProcessor* processor = &effect;
    struct Case {
        const FUID& iid;
        void* expected;
    };
    const Case cases[] = {
        {IAudioProcessor::iid, processor},
        {IComponent::iid, static_cast<IComponent*>(&effect)},
        {IConnectionPoint::iid, static_cast<IConnectionPoint*>(&effect)},
        {FUnknown::iid, static_cast<FObject*>(&effect)},
    };
    for (const Case& c : cases) {
        void* obj = nullptr;
        ASSERT_EQ(processor->queryInterface(c.iid.toTUID(), &obj), kResultOk);
        EXPECT_EQ(obj, c.expected);
        effect.release();
    }
    EXPECT_EQ(effect.addRef(), 2u);
    effect.release();
    EXPECT_STREQ(effect.className(), "AudioEffect");
    for (const char8* name : {"AudioEffect", "Component", "ComponentBase", "FObject"})
        EXPECT_TRUE(effect.isTypeOf(name)) << name;
}

// Runs the host's calling order and processes blocks of several sizes in one sample format.
template <class Sample> void runBlocks(int32 sampleSize) {
    GainEffect effect;
    ASSERT_EQ(effect.initialize(nullptr), kResultOk);
    SpeakerArrangement ins[] = {SpeakerArr::kStereo, SpeakerArr::kMono};
    SpeakerArrangement outs[] = {SpeakerArr::kStereo};
    ASSERT_EQ(effect.setBusArrangements(ins, 2, outs, 1), kResultOk);
    ASSERT_EQ(effect.activateBus(kAudio, kInput, 0, true), kResultOk);
    ASSERT_EQ(effect.activateBus(kAudio, kOutput, 0, true), kResultOk);
    ProcessSetup setup{0, sampleSize, 1024, 0, 48000.0};
    ASSERT_EQ(effect.setupProcessing(setup), kResultOk);
    ASSERT_EQ(effect.setActive(true), kResultOk);
    ASSERT_EQ(effect.setProcessing(true), kResultOk);

    for (int32 frames : {1, 64, 1000, 1024, 0}) {
        std::vector<Sample> left(frames), right(frames), outLeft(frames, -1), outRight(frames, -1);
        for (int32 i = 0; i < frames; ++i) {
            left[i] = static_cast<Sample>(i);
            right[i] = static_cast<Sample>(-i);
        }
        Sample* inChannels[] = {left.data(), right.data()};
        Sample* outChannels[] = {outLeft.data(), outRight.data()};
        AudioBusBuffers in{};
        AudioBusBuffers out{};
        in.numChannels = out.numChannels = 2;
        in.silenceFlags = frames == 0 ? 3 : 0;
        if constexpr (sizeof(Sample) == 8) {
            in.channelBuffers64 = inChannels;
            out.channelBuffers64 = outChannels;
        } else {
            in.channelBuffers32 = inChannels;
            out.channelBuffers32 = outChannels;
        }
        ProcessData data{};
        data.symbolicSampleSize = sampleSize;
        data.numSamples = frames;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &in;
        data.outputs = &out;
        ASSERT_EQ(effect.process(data), kResultOk) << frames;
        for (int32 i = 0; i < frames; ++i) {
            EXPECT_EQ(outLeft[i], static_cast<Sample>(i * 0.5));
            EXPECT_EQ(outRight[i], static_cast<Sample>(-i * 0.5));
        }
        EXPECT_EQ(out.silenceFlags, in.silenceFlags);
    }
    EXPECT_EQ(effect.blocks, 5);

    // A block larger than the set-up's largest block is refused.
    ProcessData tooLarge{};
    tooLarge.numSamples = 1025;
    EXPECT_EQ(effect.process(tooLarge), kResultFalse);

    EXPECT_EQ(effect.setProcessing(false), kResultOk);
    EXPECT_EQ(effect.setActive(false), kResultOk);
    EXPECT_EQ(effect.terminate(), kResultOk);
    EXPECT_EQ(effect.getBusCount(kAudio, kInput), 0);
}

TEST(KitProcAudioEffect, ProcessesBlocksOf32BitSamples) {
    runBlocks<float>(kSample32);
}
TEST(KitProcAudioEffect, ProcessesBlocksOf64BitSamples) {
    runBlocks<double>(kSample64);
}

TEST(KitProcAudioEffect, StateRoundTripThroughMemoryStream) {
    GainEffect writer;
    writer.gain = 0.125;
    FMemoryStream stream;
    IBStream* bstream = &stream;
    ASSERT_EQ(writer.getState(bstream), kResultOk);
    int64 size = 0;
    bstream->tell(&size);
    EXPECT_EQ(size, 8);

    GainEffect reader;
    bstream->seek(0, 0);
    ASSERT_EQ(reader.setState(bstream), kResultOk);
    EXPECT_EQ(reader.gain, 0.125);

    // A cut state is refused and leaves the old value.
    FMemoryStream cut;
    IBStream* cutStream = &cut;
    cutStream->write("\x01\x02\x03", 3);
    cutStream->seek(0, 0);
    EXPECT_EQ(reader.setState(cutStream), kResultFalse);
    EXPECT_EQ(reader.gain, 0.125);
}

} // namespace
} // namespace Korvane::Qev
