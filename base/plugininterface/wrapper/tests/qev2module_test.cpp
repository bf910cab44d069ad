// A host of the older plug-in interface loads the kit's test module through its older entry point and
// drives the wrapped test processor by opcode.
#include "base/plugininterface/entry/tests/kitmoduletest.h"
#include "base/plugininterface/testmodule/testmoduleids.h"
#include "base/plugininterface/wrapper/qev2effect.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace Korvane;
using namespace Korvane::Qev2;

namespace {

using OlderMain = EffectRecord* (*)(HostCallback);
using DispatchProc = int32 (*)(uint32);
using CountProc = int32 (*)();

// What the test host answers and what it saw. The host's callback may be called from the audio thread.
struct TestHost {
    IntPtr answerToOpcode1 = 1;
    HostTimeRecord time{};
    bool giveTime = true;
    std::atomic<int32> timeRequests{0};
    std::atomic<int32> eventRequests{0};
    std::vector<std::pair<int32, float>> automated; // (index, value) from the host's own thread only
    std::atomic<bool> recordAutomation{true};
};

TestHost* host = nullptr;

IntPtr hostCallback(EffectRecord*, int32 opcode, int32 index, IntPtr value, void* data, float opt) {
    switch (opcode) {
    case hostOp1:
        return host->answerToOpcode1;
    case hostParamAutomated:
        if (host->recordAutomation) host->automated.emplace_back(index, opt);
        return 0;
    case hostRequestEvents:
        ++host->eventRequests;
        return 1;
    case hostTimeInfo:
        ++host->timeRequests;
        EXPECT_EQ(value, IntPtr(0xFFFFFFFF));
        return host->giveTime ? reinterpret_cast<IntPtr>(&host->time) : 0;
    case hostProductName:
        std::strcpy(static_cast<char8*>(data), "Test Host");
        return 1;
    default:
        return 0;
    }
}

class OlderHostTest : public KitModuleTest {
protected:
    void SetUp() override {
        KitModuleTest::SetUp();
        host = &testHost;
        olderMain = symbol<OlderMain>("QEVPluginMain");
        dispatchEvents = symbol<DispatchProc>("kitTestModuleDispatchThreadEvents");
        stopCount = symbol<CountProc>("kitTestModuleStopCount");
        ASSERT_TRUE(olderMain && dispatchEvents && stopCount);
        effect = olderMain(&hostCallback);
        ASSERT_NE(effect, nullptr);
    }
    void TearDown() override {
        if (effect) {
            EXPECT_EQ(call(opClose), 1);
        }
        effect = nullptr;
        KitModuleTest::TearDown();
    }

    IntPtr call(int32 opcode, int32 index = 0, IntPtr value = 0, void* data = nullptr, float opt = 0.f) {
        return effect->dispatchFn(effect, opcode, index, value, data, opt);
    }
    std::string text(int32 opcode, int32 index) {
        char8 buffer[256];
        std::memset(buffer, 'x', sizeof(buffer));
        call(opcode, index, 0, buffer);
        return buffer;
    }
    void startPlaying() {
        call(opOpen);
        call(opSampleRate, 0, 0, nullptr, 48000.f);
        call(opMaxBlockSize, 0, kBlock);
        call(opPower, 0, 1);
    }
    // One block of the constant input level; answers the first left output sample.
    float block(float level) {
        std::vector<float> inL(kBlock, level), inR(kBlock, level), outL(kBlock, -7.f), outR(kBlock, -7.f);
        float* inputs[] = {inL.data(), inR.data()};
        float* outputs[] = {outL.data(), outR.data()};
        effect->processFloatFn(effect, inputs, outputs, kBlock);
        EXPECT_EQ(outL[kBlock - 1], outL[0]);
        return outL[0];
    }
    // Lets the module's timer pass the queued changes to the controller.
    void tick() {
        for (int i = 0; i < 20 && dispatchEvents(60) == 0; ++i) {
        }
    }
    std::vector<char8> saveChunk(int32 isPreset = 0) {
        void* data = nullptr;
        const IntPtr size = call(opSaveChunk, isPreset, 0, &data);
        EXPECT_GT(size, 16);
        EXPECT_NE(data, nullptr);
        if (!data || size <= 0) return {};
        const auto* bytes = static_cast<const char8*>(data);
        return std::vector<char8>(bytes, bytes + size);
    }
    static int64 sizeAt(const std::vector<char8>& chunk, size_t offset) {
        int64 value = 0;
        std::memcpy(&value, chunk.data() + offset, 8);
        return value;
    }

    static constexpr int32 kBlock = 256;
    TestHost testHost;
    OlderMain olderMain = nullptr;
    DispatchProc dispatchEvents = nullptr;
    CountProc stopCount = nullptr;
    EffectRecord* effect = nullptr;
};

} // namespace

TEST_F(OlderHostTest, EntryRecordDescribesTheWrappedPlugIn) {
    EXPECT_EQ(effect->signature, 0x51657650);
    EXPECT_EQ(effect->pluginId, KitTestModule::kOlderPluginId);
    EXPECT_EQ(effect->inputCount, 2); // the stereo main input; the auxiliary input stays hidden
    EXPECT_EQ(effect->outputCount, 2);
    EXPECT_EQ(effect->parameterCount, 3); // gain, mode, transpose: bypass and program are not listed
    EXPECT_EQ(effect->programCount, 3);
    EXPECT_TRUE(effect->capabilityFlags & flagFloatProcessing);
    EXPECT_TRUE(effect->capabilityFlags & flagStateChunks);
    EXPECT_TRUE(effect->capabilityFlags & flagNoTail);
    EXPECT_FALSE(effect->capabilityFlags & flagDoublePrecision);
    EXPECT_FALSE(effect->capabilityFlags & flagHasEditor); // the test controller makes no view

    EXPECT_EQ(call(op22), 0x4E764566);
    EXPECT_EQ(text(opEffectTitle, 0), "Test Gain");
    EXPECT_EQ(text(opMakerName, 0), KitTestModule::kVendor);
    EXPECT_EQ(call(opKind), 1); // "Fx|Test"
    char8 capability[64];
    struct Capability {
        const char8* text;
        IntPtr answer;
    } capabilities[] = {{"bypass", 1},
                        {"receiveQevMidiEvent", 1},
                        {"sendQevMidiEvent", -1},
                        {"receiveQevEvents", -1},
                        {"receiveQevTimeInfo", 1},
                        {"offline", 1},
                        {"somethingElse", 0}};
    for (const Capability& c : capabilities) {
        std::strcpy(capability, c.text);
        EXPECT_EQ(call(opCapability, 0, 0, capability), c.answer) << c.text;
    }
    EXPECT_EQ(call(opMidiInChannels), 16);
    EXPECT_EQ(call(opMidiOutChannels), 0);
    EXPECT_EQ(call(op58), 2400);
    EXPECT_EQ(call(op73, 0, 5), 5);
    for (int32 unknown : {9, 16, 21, 48, 49, 65, 67, 99, 200})
        EXPECT_EQ(call(unknown, 1, 1, nullptr, 1.f), 0) << unknown;

    char8 classId[16] = {};
    EXPECT_EQ(call(opMakerExtension, 0x6B724341, 0x46554944, classId), 1);
    EXPECT_EQ(FUID(classId), KitTestModule::kProcessorClass);
    EXPECT_EQ(call(opMakerExtension, 0x12345678, 0x46554944, classId), 0);

    PinInfoRecord pin{};
    EXPECT_EQ(call(opInputPin, 1, 0, &pin), 1);
    EXPECT_STREQ(pin.label, "Stereo In");
    EXPECT_EQ(pin.flags, 0x7);
    EXPECT_EQ(pin.layoutType, 1);
    EXPECT_EQ(call(opInputPin, 2, 0, &pin), 0); // the auxiliary bus has no pin
    EXPECT_EQ(call(opOutputPin, 0, 0, &pin), 1);
    EXPECT_STREQ(pin.label, "Stereo Out");

    SpeakerLayoutRecord* input = nullptr;
    SpeakerLayoutRecord* output = nullptr;
    EXPECT_EQ(call(opGetSpeakers, 0, reinterpret_cast<IntPtr>(&input), &output), 1);
    ASSERT_TRUE(input && output);
    EXPECT_EQ(output->layoutType, 1);
    ASSERT_EQ(output->channelCount, 2);
    EXPECT_STREQ(output->speakers[0].name, "L");
    EXPECT_STREQ(output->speakers[1].name, "R");
    EXPECT_EQ(output->speakers[1].type, 2);
    EXPECT_EQ(call(opSetSpeakers, 0, reinterpret_cast<IntPtr>(input), output), 1); // already in use

    EXPECT_EQ(call(opPrecision, 0, 1), 0); // 32-bit only
    EXPECT_EQ(call(opPrecision, 0, 0), 1);
}

TEST_F(OlderHostTest, ParametersAndPrograms) {
    EXPECT_EQ(text(opParamTitle, 0), "Tone.Gain");
    EXPECT_EQ(text(opParamTitle, 2), "Tone.Transpose");
    EXPECT_EQ(text(opParamUnit, 0), "x");
    EXPECT_EQ(text(opParamUnit, 2), "st");
    EXPECT_EQ(text(opParamTitle, 3), ""); // outside the list
    EXPECT_EQ(text(opParamValueText, 99), "");
    EXPECT_EQ(call(opParamAutomatable, 0), 1);
    EXPECT_EQ(call(opParamAutomatable, 5), 0);

    ParamTraitsRecord traits{};
    EXPECT_EQ(call(opParamTraits, 2, 0, &traits), 1);
    EXPECT_STREQ(traits.label, "Transpose");
    EXPECT_EQ(traits.flags, 0x2);
    EXPECT_EQ(traits.maxInteger, 24);
    traits = {};
    EXPECT_EQ(call(opParamTraits, 0, 0, &traits), 1);
    EXPECT_EQ(traits.flags, 0x40);

    // A write shows at once in the value text, and reaches the controller with the timer.
    const std::string before = text(opParamValueText, 0);
    EXPECT_FLOAT_EQ(effect->readParameterFn(effect, 0), 0.5f);
    effect->writeParameterFn(effect, 0, 0.25f);
    const std::string written = text(opParamValueText, 0);
    EXPECT_NE(written, before);
    tick();
    EXPECT_FLOAT_EQ(effect->readParameterFn(effect, 0), 0.25f);
    EXPECT_EQ(text(opParamValueText, 0), written);

    // Text to value writes the parameter and tells the host.
    char8 value[] = "1.5";
    EXPECT_EQ(call(opParamFromText, 0, 0, value), 1);
    ASSERT_FALSE(testHost.automated.empty());
    EXPECT_EQ(testHost.automated.back().first, 0);
    EXPECT_NEAR(testHost.automated.back().second, 0.75f, 1e-6);

    // Programs: names from the root unit's list; selection drives the program parameter.
    EXPECT_EQ(text(opProgramName, 0), "Init");
    char8 name[64];
    EXPECT_EQ(call(opProgramNameAt, 2, 0, name), 1);
    EXPECT_STREQ(name, "Dark");
    EXPECT_EQ(call(opProgramNameAt, 7, 0, name), 0);
    call(opSelectProgram, 0, 1);
    EXPECT_EQ(call(opCurrentProgram), 1);
    EXPECT_EQ(text(opProgramName, 0), "Bright");
    call(opSelectProgram, 0, 3); // outside the program count: ignored
    EXPECT_EQ(call(opCurrentProgram), 1);
    EXPECT_EQ(call(opBypass, 0, 1), 1);
}

TEST_F(OlderHostTest, ProcessesFloatBlocksWithParametersEventsAndTime) {
    startPlaying();
    EXPECT_GE(testHost.eventRequests.load(), 1); // the plug-in receives MIDI, so resume asks for events
    testHost.time.flags = HostTimeRecord::kTempoValid | HostTimeRecord::kMusicPositionValid;
    testHost.time.tempo = 90.;
    EXPECT_FLOAT_EQ(block(1.f), 1.f); // gain 0.5 normalized is a factor of 1
    EXPECT_EQ(testHost.timeRequests.load(), 1);
    effect->writeParameterFn(effect, 0, 0.25f);
    EXPECT_FLOAT_EQ(block(1.f), 0.5f);

    // Two notes, a controller without mapping and a system-exclusive message: the notes reach the plug-in.
    MidiEventRecord noteOn{1, 32, 3, 1, 0, 0, {char8(0x90), 60, 100, 0}, 0, 0, {0, 0}};
    MidiEventRecord silentOn{1, 32, 5, 0, 0, 0, {char8(0x91), 62, 0, 0}, 0, 0, {0, 0}};
    MidiEventRecord controller{1, 32, 0, 0, 0, 0, {char8(0xB0), 7, 64, 0}, 0, 0, {0, 0}};
    char8 sysexBytes[] = {char8(0xF0), 0x7E, char8(0xF7)};
    SysexEventRecord sysex{6, 48, 0, 0, 3, 0, 0, sysexBytes, 0};
    struct {
        EventBlock header;
        OlderEventHeader* more[2];
    } events{};
    events.header.eventCount = 4;
    events.header.events[0] = reinterpret_cast<OlderEventHeader*>(&noteOn);
    events.header.events[1] = reinterpret_cast<OlderEventHeader*>(&silentOn);
    events.more[0] = reinterpret_cast<OlderEventHeader*>(&controller);
    events.more[1] = reinterpret_cast<OlderEventHeader*>(&sysex);
    const std::vector<char8> before = saveChunk();
    EXPECT_EQ(call(opEvents, 0, 0, &events), 0);
    block(1.f);
    const std::vector<char8> after = saveChunk();
    ASSERT_EQ(before.size(), after.size());
    // The component state ends with the processor's note count: two note-ons (velocity 0 stays a note-on).
    int32 notesBefore = 0;
    int32 notesAfter = 0;
    const size_t countOffset = 16 + size_t(sizeAt(before, 0)) - 4;
    std::memcpy(&notesBefore, before.data() + countOffset, 4);
    std::memcpy(&notesAfter, after.data() + countOffset, 4);
    EXPECT_EQ(notesAfter - notesBefore, 2);

    // A block in the other precision does nothing at all.
    std::vector<double> in(kBlock, 1.), out(kBlock, 7.);
    double* inputs[] = {in.data(), in.data()};
    double* outputs[] = {out.data(), out.data()};
    effect->processDoubleFn(effect, inputs, outputs, kBlock);
    EXPECT_EQ(out[0], 7.);

    // Suspended, the component is inactive: the test processor refuses the block and leaves the outputs.
    call(opPower, 0, 0);
    EXPECT_FLOAT_EQ(block(1.f), -7.f);
    call(opPower, 0, 1);
    testHost.giveTime = false;
    EXPECT_FLOAT_EQ(block(2.f), 1.f);
    call(opProcessingOff);
}

TEST_F(OlderHostTest, StateChunkRoundTripsAndBadChunksAreRefused) {
    startPlaying();
    effect->writeParameterFn(effect, 0, 0.8f);
    block(1.f);
    tick();
    for (int32 isPreset : {0, 1}) {
        const std::vector<char8> chunk = saveChunk(isPreset);
        ASSERT_GE(chunk.size(), 16u);
        const int64 sizeA = sizeAt(chunk, 0);
        const int64 sizeB = sizeAt(chunk, 8);
        EXPECT_GT(sizeA, 0);
        EXPECT_GT(sizeB, 0);
        EXPECT_EQ(int64(chunk.size()), 16 + sizeA + sizeB);

        // Change the state, then load the chunk again: both sides come back.
        effect->writeParameterFn(effect, 0, 0.1f);
        call(opSelectProgram, 0, 2);
        block(1.f);
        tick();
        EXPECT_NE(saveChunk(isPreset), chunk);
        std::vector<char8> copy = chunk;
        EXPECT_EQ(call(opLoadChunk, isPreset, IntPtr(copy.size()), copy.data()), 0);
        EXPECT_EQ(saveChunk(isPreset), chunk);
        EXPECT_FLOAT_EQ(effect->readParameterFn(effect, 0), 0.8f);
        EXPECT_FLOAT_EQ(block(1.f), 1.6f);

        // Chunks whose sizes exceed their bytes, or that are cut short, change nothing.
        std::vector<std::vector<char8>> bad;
        bad.push_back(std::vector<char8>(chunk.begin(), chunk.begin() + 10));
        bad.push_back(std::vector<char8>(chunk.begin(), chunk.end() - 1));
        for (int64 a : {sizeA + sizeB + 1, int64(-1), INT64_MAX}) {
            std::vector<char8> wrong = chunk;
            std::memcpy(wrong.data(), &a, 8);
            bad.push_back(wrong);
        }
        std::vector<char8> wrongB = chunk;
        const int64 hugeB = INT64_MAX - 4;
        std::memcpy(wrongB.data() + 8, &hugeB, 8);
        bad.push_back(wrongB);
        effect->writeParameterFn(effect, 0, 0.3f);
        block(1.f);
        tick();
        const std::vector<char8> current = saveChunk(isPreset);
        for (std::vector<char8>& b : bad) {
            EXPECT_EQ(call(opLoadChunk, isPreset, IntPtr(b.size()), b.data()), 0);
            EXPECT_EQ(saveChunk(isPreset), current) << b.size();
        }
        EXPECT_EQ(call(opLoadChunk, isPreset, 0, nullptr), 0);
        EXPECT_EQ(saveChunk(isPreset), current);
        copy = chunk;
        call(opLoadChunk, isPreset, IntPtr(copy.size()), copy.data()); // back for the next round
    }
}

TEST_F(OlderHostTest, CloseDeletesTheWrapperAndStopsTheModule) {
    const int32 stops = stopCount();
    EXPECT_EQ(call(opClose), 1);
    effect = nullptr;
    EXPECT_EQ(stopCount(), stops + 1);
}

TEST_F(OlderHostTest, HostThatRefusesGetsNoRecord) {
    TestHost refusing;
    refusing.answerToOpcode1 = 0;
    host = &refusing;
    EXPECT_EQ(olderMain(&hostCallback), nullptr);
    host = &testHost;
    auto alias = symbol<OlderMain>("main");
    ASSERT_NE(alias, nullptr);
    EffectRecord* second = alias(&hostCallback);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->pluginId, KitTestModule::kOlderPluginId);
    EXPECT_EQ(second->dispatchFn(second, opClose, 0, 0, nullptr, 0.f), 1);
}

// The host automates parameters on its own thread while its audio thread plays blocks and the wrapper's
// timer hands the changes to the controller (run under ThreadSanitizer as well).
TEST_F(OlderHostTest, AutomationWhileBlocksPlayAndTheTimerRuns) {
    startPlaying();
    testHost.recordAutomation = false;
    std::atomic<bool> stop{false};
    std::atomic<int32> blocks{0};
    std::thread audio([&] {
        std::vector<float> in(kBlock, 1.f), outL(kBlock), outR(kBlock);
        float* inputs[] = {in.data(), in.data()};
        float* outputs[] = {outL.data(), outR.data()};
        while (!stop) {
            effect->processFloatFn(effect, inputs, outputs, kBlock);
            ++blocks;
            std::this_thread::yield();
        }
    });
    for (int32 round = 0; round < 200; ++round) {
        effect->writeParameterFn(effect, round % 3, float(round % 10) / 10.f);
        if (round % 20 == 0) dispatchEvents(5);
    }
    tick(); // a full ring drops the newest change: empty the controller's ring before the last write
    effect->writeParameterFn(effect, 0, 0.4f);
    while (blocks < 50)
        std::this_thread::yield();
    const int32 seen = blocks;
    while (blocks < seen + 2) // the last write has reached the processor
        std::this_thread::yield();
    stop = true;
    audio.join();
    tick();
    EXPECT_FLOAT_EQ(effect->readParameterFn(effect, 0), 0.4f);
    EXPECT_FLOAT_EQ(block(1.f), 0.8f);
}
