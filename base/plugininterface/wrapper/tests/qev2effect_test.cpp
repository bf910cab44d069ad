#include "base/plugininterface/wrapper/qev2effect.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Korvane;
using namespace Korvane::Qev2;

namespace {

struct HostCall {
    int32 opcode;
    int32 index;
    IntPtr value;
    float opt;
};

std::vector<HostCall> hostCalls;
IntPtr hostAnswer = 0;

IntPtr recordingHost(EffectRecord*, int32 opcode, int32 index, IntPtr value, void*, float opt) {
    hostCalls.push_back({opcode, index, value, opt});
    return hostAnswer;
}

int32 liveEffects = 0;

class TestEffect : public AudioEffectX {
public:
    TestEffect(HostCallback callback, int32 programs, int32 params) : AudioEffectX(callback, programs, params) {
        ++liveEffects;
    }
    ~TestEffect() override { --liveEffects; }
    void processFloat(float**, float**, int32 frames) override { processed += frames; }
    void writeParameter(int32 index, float value) override {
        lastIndex = index;
        lastValue = value;
    }
    void onClose() override { closed = true; }
    int32 processed = 0;
    int32 lastIndex = -1;
    float lastValue = 0.f;
    bool closed = false;
};

class EffectBaseTest : public ::testing::Test {
protected:
    void SetUp() override {
        hostCalls.clear();
        hostAnswer = 0;
    }
};

std::string formatted(void (AudioEffect::*format)(float, char8*, int32), float value, AudioEffect& effect) {
    char8 text[32];
    std::memset(text, 'x', sizeof(text));
    (effect.*format)(value, text, 8);
    return text;
}

} // namespace

TEST_F(EffectBaseTest, FreshRecordCarriesTheInitialValues) {
    TestEffect effect(&recordingHost, 3, 5);
    EffectRecord* r = effect.effectRecord();
    EXPECT_EQ(r->signature, 0x51657650);
    EXPECT_EQ(r->pluginId, 0x4E6F4566);
    EXPECT_EQ(r->inputCount, 1);
    EXPECT_EQ(r->outputCount, 2);
    EXPECT_EQ(r->programCount, 3);
    EXPECT_EQ(r->parameterCount, 5);
    EXPECT_EQ(r->capabilityFlags, flagFloatProcessing);
    EXPECT_EQ(r->auxFloat, 1.f);
    EXPECT_EQ(r->auxInt3, 1);
    EXPECT_EQ(r->ownerObject, &effect);
    EXPECT_EQ(effect.sampleRate(), 44100.f);
    EXPECT_EQ(effect.maxBlockSize(), 1024);
    const auto* bytes = reinterpret_cast<const uint8*>(r->spare);
    for (int i = 0; i < 56; ++i)
        EXPECT_EQ(bytes[i], 0);
}

TEST_F(EffectBaseTest, DispatcherAnswersTheBaseOpcodes) {
    auto* effect = new TestEffect(&recordingHost, 3, 2);
    EffectRecord* r = effect->effectRecord();
    EXPECT_EQ(r->dispatchFn(r, op22, 7, 9, nullptr, 1.f), 0x4E764566);
    r->dispatchFn(r, opSelectProgram, 0, 2, nullptr, 0.f);
    EXPECT_EQ(r->dispatchFn(r, opCurrentProgram, 0, 0, nullptr, 0.f), 2);
    for (IntPtr bad : {IntPtr(3), IntPtr(-1), IntPtr(100)}) {
        r->dispatchFn(r, opSelectProgram, 0, bad, nullptr, 0.f);
        EXPECT_EQ(r->dispatchFn(r, opCurrentProgram, 0, 0, nullptr, 0.f), 2);
    }
    r->dispatchFn(r, opSampleRate, 0, 0, nullptr, 48000.f);
    r->dispatchFn(r, opMaxBlockSize, 0, 256, nullptr, 0.f);
    EXPECT_EQ(effect->sampleRate(), 48000.f);
    EXPECT_EQ(effect->maxBlockSize(), 256);
    EXPECT_EQ(r->dispatchFn(r, opEditorRect, 0, 0, nullptr, 0.f), 0); // no editor
    EXPECT_EQ(r->dispatchFn(r, opEditorOpen, 0, 0, nullptr, 0.f), 0);
    EXPECT_EQ(r->dispatchFn(r, 9999, 0, 0, nullptr, 0.f), 0);
    EXPECT_EQ(r->dispatchFn(r, op58, 0, 0, nullptr, 0.f), 2400);
    EXPECT_EQ(r->dispatchFn(r, op73, 0, 77, nullptr, 0.f), 77);
    EXPECT_EQ(r->dispatchFn(r, opParamAutomatable, 0, 0, nullptr, 0.f), 1);

    r->processFloatFn(r, nullptr, nullptr, 64);
    EXPECT_EQ(effect->processed, 64);
    r->writeParameterFn(r, 1, 0.25f);
    EXPECT_EQ(effect->lastIndex, 1);
    EXPECT_EQ(effect->lastValue, 0.25f);
    EXPECT_EQ(r->readParameterFn(r, 1), 0.f);

    EXPECT_EQ(liveEffects, 1);
    EXPECT_EQ(r->dispatchFn(r, opClose, 0, 0, nullptr, 0.f), 1);
    EXPECT_EQ(liveEffects, 0);
}

TEST_F(EffectBaseTest, AutomatedWriteAndHostOperationsCallTheHost) {
    TestEffect effect(&recordingHost, 0, 2);
    hostAnswer = 5;
    EXPECT_EQ(effect.writeParameterAutomated(1, 0.5f), 5);
    ASSERT_EQ(hostCalls.size(), 1u);
    EXPECT_EQ(hostCalls[0].opcode, hostParamAutomated);
    EXPECT_EQ(hostCalls[0].index, 1);
    EXPECT_EQ(hostCalls[0].opt, 0.5f);
    EXPECT_EQ(effect.lastValue, 0.5f);

    hostCalls.clear();
    EXPECT_TRUE(effect.resizeWindow(640, 480));
    EXPECT_TRUE(effect.notifyEditBegin(3));
    EXPECT_FALSE(effect.hostOp45(nullptr)); // no call for a null argument
    ASSERT_EQ(hostCalls.size(), 2u);
    EXPECT_EQ(hostCalls[0].opcode, hostResizeWindow);
    EXPECT_EQ(hostCalls[0].index, 640);
    EXPECT_EQ(hostCalls[0].value, 480);
    EXPECT_EQ(hostCalls[1].opcode, hostEditBegin);
    EXPECT_EQ(hostCalls[1].index, 3);

    hostAnswer = 96000;
    EXPECT_EQ(effect.refreshSampleRate(), 96000.f);
    hostAnswer = 1;
    EXPECT_TRUE(effect.sendEventsToHost(nullptr));
    hostAnswer = 2;
    EXPECT_FALSE(effect.sendEventsToHost(nullptr));
}

TEST_F(EffectBaseTest, WithoutCallbackHostOperationsAnswerNeutrally) {
    TestEffect effect(nullptr, 0, 0);
    EXPECT_TRUE(effect.hostOp1());
    EXPECT_TRUE(effect.hostOp4Input(0));
    EXPECT_TRUE(effect.hostOp4Output(0));
    EXPECT_EQ(effect.refreshSampleRate(), 44100.f);
    EXPECT_EQ(effect.refreshMaxBlockSize(), 1024);
    EXPECT_FALSE(effect.resizeWindow(1, 1));
    EXPECT_EQ(effect.hostTimeInfo(-1), nullptr);
    EXPECT_EQ(effect.requestEvents(1), 0);
}

TEST_F(EffectBaseTest, OnResumeAsksForEventsOnlyForInstrumentsOrMidiReceivers) {
    TestEffect effect(&recordingHost, 0, 0);
    effect.onResume(); // no instrument, capability answers 0
    EXPECT_TRUE(hostCalls.empty());
    effect.markInstrument(true);
    EXPECT_EQ(effect.kind(), 2);
    effect.onResume();
    ASSERT_EQ(hostCalls.size(), 1u);
    EXPECT_EQ(hostCalls[0].opcode, hostRequestEvents);
    EXPECT_EQ(hostCalls[0].value, 1);
}

TEST_F(EffectBaseTest, FlagSettersSwitchTheirBits) {
    TestEffect effect(nullptr, 0, 0);
    struct Case {
        void (AudioEffect::*set)(bool);
        int32 bit;
    } cases[] = {{&AudioEffect::allowDoublePrecision, 0x1000},
                 {&AudioEffect::useStateChunks, 0x20},
                 {&AudioEffect::setFlagBit1, 0x2},
                 {&AudioEffect::setFlagBit2, 0x4},
                 {&AudioEffect::setFlagBit3, 0x8},
                 {&AudioEffect::allowFloatProcessing, 0x10}};
    for (const Case& c : cases) {
        (effect.*c.set)(true);
        EXPECT_TRUE(effect.effectRecord()->capabilityFlags & c.bit) << c.bit;
        (effect.*c.set)(false);
        EXPECT_FALSE(effect.effectRecord()->capabilityFlags & c.bit) << c.bit;
    }
    effect.attachEditor(new AEffEditor(&effect));
    EXPECT_TRUE(effect.effectRecord()->capabilityFlags & flagHasEditor);
    effect.attachEditor(nullptr);
    EXPECT_FALSE(effect.effectRecord()->capabilityFlags & flagHasEditor);
}

TEST_F(EffectBaseTest, NumberFormats) {
    TestEffect effect(nullptr, 0, 0);
    struct Case {
        void (AudioEffect::*format)(float, char8*, int32);
        float value;
        const char8* text;
    } cases[] = {
        {&AudioEffect::formatFloat, 1.5f, "1.500000"},
        {&AudioEffect::formatFloat, 12345.678f, "12345.67"},
        {&AudioEffect::formatFloat, -0.25f, "-0.25000"},
        {&AudioEffect::formatFloat, 123456789.f, "Huge!"},
        {&AudioEffect::formatFloat, -10000000.f, "Huge!"},
        {&AudioEffect::formatFloat, 0.f, "0.000000"},
        {&AudioEffect::formatDecibels, 0.f, "-oo"},
        {&AudioEffect::formatDecibels, 1.f, "0.000000"},
        {&AudioEffect::formatHertz, 0.f, "0.000000"},
        {&AudioEffect::formatHertz, 441.f, "100.0000"},
        {&AudioEffect::formatMilliseconds, 441.f, "10.00000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatted(c.format, c.value, effect), c.text) << c.value;

    char8 text[16];
    effect.formatInteger(-42, text, 8);
    EXPECT_STREQ(text, "-42");
    effect.formatInteger(0, text, 8);
    EXPECT_STREQ(text, "0");
    effect.formatInteger(100000000, text, 8);
    EXPECT_STREQ(text, "Huge!");
}

TEST_F(EffectBaseTest, HostTextCopyKeepsTheLimitAndTerminates) {
    char8 buffer[12];
    std::memset(buffer, 'x', sizeof(buffer));
    copyHostText(buffer, "0123456789", 8);
    EXPECT_EQ(std::string(buffer), "01234567");
    EXPECT_EQ(buffer[8], 0);
    EXPECT_EQ(buffer[9], 'x');
    copyHostText(buffer, "ab", 8);
    for (int i = 2; i <= 8; ++i)
        EXPECT_EQ(buffer[i], 0);
}

TEST_F(EffectBaseTest, SpeakerLayoutsAreAllocatedAndCopied) {
    TestEffect effect(nullptr, 0, 0);
    SpeakerLayoutRecord* from = nullptr;
    ASSERT_TRUE(effect.allocateSpeakerLayout(&from, 2));
    EXPECT_EQ(from->channelCount, 2);
    from->layoutType = 1;
    std::memset(from->speakers[0].name, 'n', 64); // no terminator: the copy ends it
    from->speakers[1].type = 2;
    from->speakers[1].azimuth = 0.5f;
    SpeakerLayoutRecord* to = nullptr;
    EXPECT_TRUE(effect.copySpeakerLayout(&to, from));
    EXPECT_EQ(to->layoutType, 1);
    EXPECT_EQ(to->channelCount, 2);
    EXPECT_EQ(std::strlen(to->speakers[0].name), 63u);
    EXPECT_EQ(to->speakers[1].type, 2);
    EXPECT_EQ(to->speakers[1].azimuth, 0.5f);
    EXPECT_FALSE(effect.copySpeakerLayout(&to, nullptr));
    EXPECT_FALSE(effect.copySpeaker(nullptr, &from->speakers[0]));
    EXPECT_TRUE(effect.freeSpeakerLayout(&from));
    EXPECT_EQ(from, nullptr);
    effect.freeSpeakerLayout(&to);
}
