// The version-2 wrapper over an in-process plug-in that records what reaches it: parameters, programs,
// MIDI program names, events in both directions, time information and bus buffers.
#include "base/os/counting/tests/countingfixture.h"
#include "base/os/counting/tests/countinghooks.h"
#include "base/plugininterface/controller/editcontrollerex1.h"
#include "base/plugininterface/controller/parameter.h"
#include "base/plugininterface/controller/programlist.h"
#include "base/plugininterface/controller/unit.h"
#include "base/plugininterface/entry/cpluginfactory.h"
#include "base/plugininterface/interfaces/iparameterchanges.h"
#include "base/plugininterface/processor/audioeffect.h"
#include "base/plugininterface/wrapper/qev2wrapper.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

using namespace Korvane;
using namespace Korvane::Qev;
namespace Q2 = Korvane::Qev2;
using Q2::IntPtr;

namespace {

constexpr FUID kRecProcessorClass{0x11111111, 0x22224333, 0x84445555, 0x66667777};
constexpr FUID kRecControllerClass{0x88888888, 0x99994AAA, 0xBBBBCCCC, 0xDDDDEEEE};

struct Point {
    int32 id;
    int32 offset;
    double value;
};

// What the recording processor saw in its last block, and what it is to hand back in the next.
struct Recorded {
    std::vector<Event> events;
    std::vector<Point> changes;
    bool hadContext = false;
    ProcessContext context{};
    uint64 auxSilence = 0;
    float mainInputFirst = -1.f;
    std::vector<Event> eventsToSend;
    std::vector<Point> changesToSend;
    bool quiet = false; // records nothing (no allocation of its own)
};
Recorded* recorded = nullptr;

class RecProcessor : public Qev::AudioEffect {
public:
    RecProcessor() {
        setControllerClass(kRecControllerClass);
        addAudioInput(u"Main In", SpeakerArr::kStereo);
        addAudioInput(u"Side", SpeakerArr::kMono, kAux);
        addAudioOutput(u"Main Out", SpeakerArr::kStereo);
        addEventInput(u"MIDI In", 16);
        addEventOutput(u"MIDI Out", 16);
    }
    uint32 getTailSamples() override { return 100; }
    tresult process(ProcessData& data) override {
        Recorded& r = *recorded;
        if (r.quiet) return kResultOk;
        r.events.clear();
        r.changes.clear();
        if (data.inputEvents) {
            for (int32 i = 0; i < data.inputEvents->getEventCount(); ++i) {
                Event e{};
                if (data.inputEvents->getEvent(i, e) == kResultOk) r.events.push_back(e);
            }
        }
        if (IParameterChanges* changes = data.inputParameterChanges) {
            for (int32 i = 0; i < changes->getParameterCount(); ++i) {
                IParamValueQueue* queue = changes->getParameterData(i);
                for (int32 p = 0; queue && p < queue->getPointCount(); ++p) {
                    Point point{static_cast<int32>(queue->getParameterId()), 0, 0.};
                    queue->getPoint(p, point.offset, point.value);
                    r.changes.push_back(point);
                }
            }
        }
        r.hadContext = data.processContext != nullptr;
        if (data.processContext) r.context = *data.processContext;
        r.auxSilence = data.numInputs > 1 ? data.inputs[1].silenceFlags : 0;
        if (data.numInputs > 0 && data.inputs[0].channelBuffers32 && data.inputs[0].channelBuffers32[0])
            r.mainInputFirst = data.inputs[0].channelBuffers32[0][0];
        for (Event& e : r.eventsToSend)
            if (data.outputEvents) data.outputEvents->addEvent(e);
        for (const Point& point : r.changesToSend) {
            int32 index = 0;
            if (IParamValueQueue* queue = data.outputParameterChanges->addParameterData(point.id, index))
                queue->addPoint(point.offset, point.value, index);
        }
        r.eventsToSend.clear();
        r.changesToSend.clear();
        return kResultOk;
    }
};

class RecController : public EditControllerEx1, public IMidiMapping {
public:
    tresult queryInterface(const TUID iid, void** obj) override {
        if (FUID(iid) == IMidiMapping::iid) {
            addRef();
            *obj = static_cast<IMidiMapping*>(this);
            return kResultOk;
        }
        return EditControllerEx1::queryInterface(iid, obj);
    }
    KR_DELEGATE_REFCOUNT(EditControllerEx1)

    tresult initialize(FUnknown* context) override {
        const tresult result = EditControllerEx1::initialize(context);
        if (result != kResultOk || getUnitCount() > 0) return result;
        addUnit(new Unit(u"Root", kRootUnitId, kNoParentUnitId, 100));
        addUnit(new Unit(u"Filter", 1, kRootUnitId, 200));
        auto* rootList = new ProgramList(u"Root Programs", 100, kRootUnitId);
        rootList->addProgram(u"Grand");
        rootList->addProgram(u"Organ One");
        rootList->addProgram(u"Lead");
        rootList->setProgramInfo(0, "MusicalInstrument", u"Keys|Piano");
        rootList->setProgramInfo(1, "MusicalInstrument", u"Keys|Organ");
        addProgramList(rootList);
        auto* filterList = new ProgramList(u"Filter Programs", 200, 1);
        for (const char16* name : {u"F0", u"F1", u"F2", u"F3", u"F4"})
            filterList->addProgram(name);
        addProgramList(filterList);
        parameters.addParameter(new Parameter(u"Bypass", 1, nullptr, 0., 1, ParameterInfo::kIsBypass));
        parameters.addParameter(new Parameter(u"A", 10, u"dB"));
        parameters.addParameter(new Parameter(u"B", 11, nullptr, 0., 0, ParameterInfo::kReadOnly));
        parameters.addParameter(new Parameter(u"Cutoff", 12, u"Hz", 0., 0, ParameterInfo::kCanAutomate, 1));
        parameters.addParameter(
            new Parameter(u"A very long parameter title", 13, nullptr, 0., 3, ParameterInfo::kCanAutomate, 1));
        parameters.addParameter(new Parameter(u"Program", 100, nullptr, 0., 2, ParameterInfo::kIsProgramChange));
        parameters.addParameter(
            new Parameter(u"Filter Program", 200, nullptr, 0., 4, ParameterInfo::kIsProgramChange, 1));
        return kResultOk;
    }
    tresult getUnitByBus(int32 type, int32 dir, int32 busIndex, int32 channel, UnitID& unitId) override {
        if (type != kEvent || dir != kInput || busIndex != 0 || channel > 1) return kResultFalse;
        unitId = channel;
        return kResultOk;
    }
    tresult getMidiControllerAssignment(int32 busIndex, int16 channel, int16 number, ParamID& id) override {
        if (busIndex != 0 || channel != 0) return kResultFalse;
        if (number == 7)
            id = 10;
        else if (number == 128 || number == 129)
            id = 12;
        else
            return kResultFalse;
        return kResultOk;
    }
};

FUnknown* createRecProcessor(void*) {
    return static_cast<IAudioProcessor*>(new (std::nothrow) RecProcessor);
}
FUnknown* createRecController(void*) {
    return static_cast<IEditController*>(new (std::nothrow) RecController);
}

IPluginFactory* makeFactory(const char8* subCategories) {
    PluginFactoryInfo info{};
    std::strcpy(info.vendor, "Factory Vendor");
    auto* factory = new CPluginFactory(info);
    factory->setListAlways(true);
    PluginClassInfo2 processorInfo{};
    kRecProcessorClass.copyBytesTo(processorInfo.cid);
    processorInfo.cardinality = PluginClassInfo::kManyInstances;
    std::strcpy(processorInfo.category, "Audio Module Class");
    std::strcpy(processorInfo.name, "Recorder");
    std::strcpy(processorInfo.subCategories, subCategories);
    factory->registerClass(&processorInfo, &createRecProcessor);
    PluginClassInfo2 controllerInfo{};
    kRecControllerClass.copyBytesTo(controllerInfo.cid);
    controllerInfo.cardinality = PluginClassInfo::kManyInstances;
    std::strcpy(controllerInfo.category, "Component Controller Class");
    std::strcpy(controllerInfo.name, "Recorder Controller");
    factory->registerClass(&controllerInfo, &createRecController);
    return factory;
}

struct HostCall {
    int32 opcode;
    int32 index;
    IntPtr value;
    float opt;
};

struct HostSide {
    std::vector<HostCall> calls;
    Q2::HostTimeRecord time{};
    bool giveTime = false;
    std::vector<std::vector<uint8>> sentEvents; // copies of the records of each opcode 8
    bool quiet = false;                         // records nothing
};
HostSide* hostSide = nullptr;

IntPtr recordingHost(Q2::EffectRecord*, int32 opcode, int32 index, IntPtr value, void* data, float opt) {
    if (hostSide->quiet)
        return opcode == Q2::hostTimeInfo && hostSide->giveTime ? reinterpret_cast<IntPtr>(&hostSide->time) : 0;
    hostSide->calls.push_back({opcode, index, value, opt});
    if (opcode == Q2::hostTimeInfo) return hostSide->giveTime ? reinterpret_cast<IntPtr>(&hostSide->time) : 0;
    if (opcode == Q2::hostEventsOut) {
        auto* block = static_cast<Q2::EventBlock*>(data);
        for (int32 i = 0; i < block->eventCount; ++i) {
            const auto* bytes = reinterpret_cast<const uint8*>(block->events[i]);
            hostSide->sentEvents.emplace_back(bytes, bytes + block->events[i]->size);
        }
        return 1;
    }
    return 0;
}

class WrapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        recorded = &rec;
        hostSide = &host;
        wrapper = createQev2Wrapper(makeFactory("Instrument|Synth"), kRecProcessorClass, 0x54657374, &recordingHost);
        ASSERT_NE(wrapper, nullptr);
        effect = wrapper->effectRecord();
        call(Q2::opPower, 0, 1);
    }
    void TearDown() override {
        if (effect) {
            EXPECT_EQ(effect->dispatchFn(effect, Q2::opClose, 0, 0, nullptr, 0.f), 1);
        }
    }
    IntPtr call(int32 opcode, int32 index = 0, IntPtr value = 0, void* data = nullptr, float opt = 0.f) {
        return effect->dispatchFn(effect, opcode, index, value, data, opt);
    }
    void runBlock(int32 frames = 64) {
        std::vector<float> in(size_t(frames), 1.f), out(size_t(frames), 0.f);
        float* inputs[] = {in.data(), in.data()};
        float* outputs[] = {out.data(), out.data()};
        effect->processFloatFn(effect, inputs, outputs, frames);
    }
    void sendMidi(std::vector<std::vector<uint8>> messages) {
        std::vector<Q2::MidiEventRecord> records(messages.size());
        std::vector<char8> block(16 + sizeof(void*) * messages.size());
        auto* header = reinterpret_cast<Q2::EventBlock*>(block.data());
        header->eventCount = static_cast<int32>(messages.size());
        for (size_t i = 0; i < messages.size(); ++i) {
            Q2::MidiEventRecord& r = records[i];
            r = {};
            r.type = 1;
            r.size = 32;
            r.sampleOffset = static_cast<int32>(i);
            for (size_t b = 0; b < messages[i].size() && b < 3; ++b)
                r.midiData[b] = static_cast<char8>(messages[i][b]);
            if (messages[i].size() > 3) r.noteOffVelocity = messages[i][3];
            header->events[i] = reinterpret_cast<Q2::OlderEventHeader*>(&r);
        }
        call(Q2::opEvents, 0, 0, header);
    }
    std::vector<Point> changesOf(int32 id) const {
        std::vector<Point> result;
        for (const Point& p : rec.changes)
            if (p.id == id) result.push_back(p);
        return result;
    }
    int32 hostCallsOf(int32 opcode) const {
        int32 n = 0;
        for (const HostCall& c : host.calls)
            n += c.opcode == opcode;
        return n;
    }

    Recorded rec;
    HostSide host;
    Qev2Wrapper* wrapper = nullptr;
    Q2::EffectRecord* effect = nullptr;
};

} // namespace

TEST_F(WrapperTest, ParameterListAndComponentHandler) {
    EXPECT_EQ(effect->parameterCount, 3); // A, Cutoff, the long title: not bypass, read-only B or programs
    EXPECT_EQ(wrapper->hostParameterId(0), 10);
    EXPECT_EQ(wrapper->hostParameterId(1), 12);
    EXPECT_EQ(wrapper->hostParameterId(2), 13);
    EXPECT_EQ(wrapper->getBypassParameter(), 1);
    EXPECT_EQ(wrapper->getProgramParameter(), 100);
    char8 text[64] = {};
    std::strcpy(text, "bypass");
    EXPECT_EQ(call(Q2::opCapability, 0, 0, text), 1);
    char8 title[64] = {};
    EXPECT_EQ(call(Q2::opEffectTitle, 0, 0, title), 1);
    EXPECT_STREQ(title, "Recorder");
    EXPECT_TRUE(effect->capabilityFlags & Q2::flagInstrument);
    EXPECT_EQ(call(Q2::opKind), 2);
    EXPECT_FALSE(effect->capabilityFlags & Q2::flagNoTail);
    EXPECT_EQ(call(Q2::opTailLength), 100);
    EXPECT_EQ(effect->pluginId, 0x54657374);
    char8 vendor[65] = {};
    EXPECT_EQ(call(Q2::opMakerName, 0, 0, vendor), 1);
    EXPECT_STREQ(vendor, "Factory Vendor"); // the class names no vendor of its own

    host.calls.clear();
    wrapper->beginEdit(12);
    wrapper->performEdit(12, 0.3);
    wrapper->endEdit(12);
    wrapper->performEdit(11, 0.6); // not a host parameter: only the processor hears of it
    ASSERT_EQ(host.calls.size(), 3u);
    EXPECT_EQ(host.calls[0].opcode, Q2::hostEditBegin);
    EXPECT_EQ(host.calls[0].index, 1);
    EXPECT_EQ(host.calls[1].opcode, Q2::hostParamAutomated);
    EXPECT_EQ(host.calls[1].index, 1);
    EXPECT_FLOAT_EQ(host.calls[1].opt, 0.3f);
    EXPECT_EQ(host.calls[2].opcode, Q2::hostEditEnd);
    runBlock();
    ASSERT_EQ(changesOf(12).size(), 1u);
    EXPECT_DOUBLE_EQ(changesOf(12)[0].value, 0.3);
    ASSERT_EQ(changesOf(11).size(), 1u);

    EXPECT_EQ(wrapper->restartComponent(0x1), kResultFalse);
    host.calls.clear();
    EXPECT_EQ(wrapper->restartComponent(0x8 | 0x20), kResultOk);
    EXPECT_EQ(hostCallsOf(Q2::hostIoChanged), 1);
}

TEST_F(WrapperTest, TitlesCarryTheUnitPathWhileItFits) {
    char8 text[64];
    call(Q2::opParamTitle, 1, 0, text);
    EXPECT_STREQ(text, "Filter.Cutoff");
    call(Q2::opParamTitle, 2, 0, text);
    EXPECT_STREQ(text, "A very long parameter title"); // "Filter." in front would exceed 32 characters
    call(Q2::opParamTitle, 0, 0, text);
    EXPECT_STREQ(text, "Root.A");
    Qev2Wrapper::unitNamePrefix = false;
    call(Q2::opParamTitle, 1, 0, text);
    Qev2Wrapper::unitNamePrefix = true;
    EXPECT_STREQ(text, "Cutoff");
}

TEST_F(WrapperTest, ProgramsAndMidiProgramNames) {
    EXPECT_EQ(effect->programCount, 3);
    call(Q2::opSelectProgram, 0, 2);
    runBlock();
    ASSERT_EQ(changesOf(100).size(), 1u);
    EXPECT_DOUBLE_EQ(changesOf(100)[0].value, 1.0);

    Q2::MidiPatchGroupRecord group{};
    EXPECT_EQ(call(Q2::opMidiPatchGroup, 0, 0, &group), 3);
    struct {
        int32 index;
        const char8* name;
        int32 parent;
    } categories[] = {{0, "Keys", -1}, {1, "Piano", 0}, {2, "Organ", 0}};
    for (const auto& c : categories) {
        group = {};
        group.categoryIndex = c.index;
        call(Q2::opMidiPatchGroup, 0, 0, &group);
        EXPECT_STREQ(group.name, c.name);
        EXPECT_EQ(group.parentCategoryIndex, c.parent);
    }
    EXPECT_EQ(call(Q2::opMidiPatchGroup, 1, 0, nullptr), 0); // the filter's programs name no instrument

    Q2::MidiPatchRecord patch{};
    patch.programIndex = 1;
    EXPECT_EQ(call(Q2::opMidiPatchName, 0, 0, &patch), 3);
    EXPECT_STREQ(patch.name, "Organ One");
    EXPECT_EQ(patch.midiProgram, 1);
    EXPECT_EQ(patch.bankMsb, -1);
    EXPECT_EQ(patch.bankLsb, -1);
    EXPECT_EQ(patch.parentCategoryIndex, 2);
    EXPECT_EQ(call(Q2::opMidiPatchName, 1, 0, nullptr), 5);
    EXPECT_EQ(call(Q2::opMidiPatchName, 2, 0, nullptr), 0); // no unit plays channel 2

    patch = {};
    EXPECT_EQ(call(Q2::opMidiCurrentPatch, 0, 0, &patch), 0);
    char8 text[64] = {};
    std::strcpy(text, "midiProgramNames");
    EXPECT_EQ(call(Q2::opCapability, 0, 0, text), 1);
}

TEST_F(WrapperTest, IncomingMidiBecomesKitEventsAndParameterChanges) {
    sendMidi({{0x90, 60, 0},      // note on with velocity 0 stays a note on
              {0x80, 61, 0, 64},  // note off, release velocity 64
              {0xA2, 62, 127},    // polyphonic pressure
              {0xB0, 7, 127},     // controller 7 of channel 0: parameter 10
              {0xB0, 8, 100},     // unmapped controller: ignored
              {0xE0, 0x00, 0x40}, // pitch bend centre: parameter 12
              {0xC1, 5},          // program 5 of a four-step program parameter: ignored
              {0xC1, 4},          // program 4: 1.0
              {0xF8}});
    runBlock();
    ASSERT_EQ(rec.events.size(), 3u);
    EXPECT_EQ(rec.events[0].type, Event::kNoteOnEvent);
    EXPECT_EQ(rec.events[0].noteOn.pitch, 60);
    EXPECT_EQ(rec.events[0].noteOn.velocity, 0.f);
    EXPECT_EQ(rec.events[0].noteOn.noteId, -1);
    EXPECT_EQ(rec.events[1].type, Event::kNoteOffEvent);
    EXPECT_EQ(rec.events[1].sampleOffset, 1);
    EXPECT_FLOAT_EQ(rec.events[1].noteOff.velocity, 64 * 0.007874016f);
    EXPECT_EQ(rec.events[2].type, Event::kPolyPressureEvent);
    EXPECT_EQ(rec.events[2].polyPressure.channel, 2);
    EXPECT_FLOAT_EQ(rec.events[2].polyPressure.pressure, 127 * 0.007874016f);

    ASSERT_EQ(changesOf(10).size(), 1u);
    EXPECT_EQ(changesOf(10)[0].value, 127 * double(0.007874016f));
    EXPECT_LT(changesOf(10)[0].value, 1.0);
    ASSERT_EQ(changesOf(12).size(), 1u);
    EXPECT_DOUBLE_EQ(changesOf(12)[0].value, 8192. / 16383.);
    EXPECT_EQ(changesOf(12)[0].offset, 5);
    ASSERT_EQ(changesOf(200).size(), 1u);
    EXPECT_DOUBLE_EQ(changesOf(200)[0].value, 1.0);

    // The controller hears of the MIDI controllers through the timer.
    wrapper->onTimer(nullptr);
    EXPECT_DOUBLE_EQ(wrapper->getController()->getParamNormalized(10), 127 * double(0.007874016f));
}

TEST_F(WrapperTest, SysexPassesAndTheEventListKeepsAtMost2048) {
    char8 bytes[] = {char8(0xF0), 1, 2, char8(0xF7)};
    Q2::SysexEventRecord sysex{6, 48, 9, 0, 4, 0, 0, bytes, 0};
    std::vector<Q2::MidiEventRecord> notes(2049);
    std::vector<char8> block(16 + sizeof(void*) * 2050);
    auto* header = reinterpret_cast<Q2::EventBlock*>(block.data());
    header->eventCount = 2050;
    header->events[0] = reinterpret_cast<Q2::OlderEventHeader*>(&sysex);
    for (size_t i = 0; i < notes.size(); ++i) {
        notes[i] = {1, 32, 0, 0, 0, 0, {char8(0x90), 60, 100, 0}, 0, 0, {0, 0}};
        header->events[i + 1] = reinterpret_cast<Q2::OlderEventHeader*>(&notes[i]);
    }
    call(Q2::opEvents, 0, 0, header);
    runBlock();
    ASSERT_EQ(rec.events.size(), 2048u);
    EXPECT_EQ(rec.events[0].type, Event::kDataEvent);
    EXPECT_EQ(rec.events[0].data.size, 4u);
    EXPECT_EQ(rec.events[0].data.bytes, reinterpret_cast<const uint8*>(bytes));
    EXPECT_EQ(rec.events[0].sampleOffset, 9);
}

TEST_F(WrapperTest, TimeInformationAndBusBuffers) {
    host.giveTime = true;
    host.time.flags = 0x3;
    host.time.samplePosition = 4410.7;
    host.time.sampleRate = 44100.;
    runBlock();
    ASSERT_TRUE(rec.hadContext);
    EXPECT_EQ(rec.context.state, 0x2u);
    EXPECT_EQ(rec.context.tempo, 120.);
    EXPECT_EQ(rec.context.timeSigNumerator, 4);
    EXPECT_EQ(rec.context.timeSigDenominator, 4);
    EXPECT_EQ(rec.context.projectTimeSamples, 4410);
    EXPECT_EQ(rec.auxSilence, ~uint64(0)); // the hidden auxiliary input is silent
    EXPECT_EQ(rec.mainInputFirst, 1.f);

    host.time.flags = Q2::HostTimeRecord::kTempoValid | Q2::HostTimeRecord::kMusicPositionValid |
                      Q2::HostTimeRecord::kTimeCodeValid | Q2::HostTimeRecord::kSignatureValid;
    host.time.tempo = 60.;
    host.time.musicPosition = 8.;
    host.time.frameRateCode = 12;
    host.time.signatureNumerator = 7;
    host.time.signatureDenominator = 8;
    call(Q2::opSampleRate, 0, 0, nullptr, 100.f); // ignored: processing is on
    sendMidi({{0x90, 60, 100}, {0x90, 61, 100}});
    runBlock();
    EXPECT_EQ(rec.context.frameRate.framesPerSecond, 60u);
    EXPECT_EQ(rec.context.frameRate.flags, 1u);
    EXPECT_EQ(rec.context.timeSigNumerator, 7);
    ASSERT_EQ(rec.events.size(), 2u);
    EXPECT_DOUBLE_EQ(rec.events[1].musicalPosition, 8. + 1. * 60. / 60. / 44100.);

    host.time.frameRateCode = 7; // not in the table: the time code is not valid
    runBlock();
    EXPECT_EQ(rec.context.state & 0x4000u, 0u);
    EXPECT_EQ(rec.context.frameRate.framesPerSecond, 0u);
    host.giveTime = false;
    runBlock();
    EXPECT_FALSE(rec.hadContext);
}

TEST_F(WrapperTest, OutputEventsAndChangesGoBack) {
    runBlock();
    EXPECT_EQ(hostCallsOf(Q2::hostEventsOut), 0); // nothing produced, nothing sent
    Event on{};
    on.type = Event::kNoteOnEvent;
    on.sampleOffset = 3;
    on.flags = Event::kIsLive;
    on.noteOn = {2, 64, -3.f, 0.001f, 480, -1};
    Event off{};
    off.type = Event::kNoteOffEvent;
    off.noteOff = {2, 64, 1.f, -1, 0.f};
    static const uint8 sysexBytes[] = {0xF0, 0xF7};
    Event sysex{};
    sysex.type = Event::kDataEvent;
    sysex.data = {2, DataEvent::kMidiSysEx, sysexBytes};
    rec.eventsToSend = {on, off, sysex};
    rec.changesToSend = {{12, 4, 0.75}};
    runBlock();
    ASSERT_EQ(host.sentEvents.size(), 3u);
    Q2::MidiEventRecord first{};
    std::memcpy(&first, host.sentEvents[0].data(), sizeof(first));
    EXPECT_EQ(first.sampleOffset, 3);
    EXPECT_EQ(first.flags, 1);
    EXPECT_EQ(uint8(first.midiData[0]), 0x82); // velocity 0.001 rounds to 0: a note-off status
    EXPECT_EQ(first.midiData[1], 64);
    EXPECT_EQ(first.midiData[2], 0);
    EXPECT_EQ(first.detune, -3);
    EXPECT_EQ(first.noteLength, 480);
    Q2::MidiEventRecord second{};
    std::memcpy(&second, host.sentEvents[1].data(), sizeof(second));
    EXPECT_EQ(uint8(second.midiData[0]), 0x82);
    EXPECT_EQ(second.midiData[2], 127);
    EXPECT_EQ(second.noteOffVelocity, 127);
    ASSERT_EQ(host.sentEvents[2].size(), 48u);
    Q2::SysexEventRecord third{};
    std::memcpy(&third, host.sentEvents[2].data(), sizeof(third));
    EXPECT_EQ(third.type, 6);
    EXPECT_EQ(third.byteCount, 2);
    EXPECT_EQ(reinterpret_cast<const uint8*>(third.bytes), sysexBytes);

    wrapper->onTimer(nullptr);
    EXPECT_DOUBLE_EQ(wrapper->getController()->getParamNormalized(12), 0.75);
    char8 capability[32];
    std::strcpy(capability, "sendQevMidiEvent");
    EXPECT_EQ(call(Q2::opCapability, 0, 0, capability), 1);
}

TEST(WrapperTables, SpeakerLayoutsAndTimeContext) {
    EXPECT_EQ(olderLayoutType(0x6F03F), 28);
    EXPECT_EQ(olderLayoutType(0x3), 1);
    EXPECT_EQ(olderLayoutType(0x5), -2);
    EXPECT_EQ(arrangementOfLayoutType(15), SpeakerArrangement(0x3F));
    EXPECT_EQ(arrangementOfLayoutType(99), SpeakerArrangement(0));
    const char8* names[] = {"L", "R", "C", "Lfe", "Ls", "Rs", "Tfl", "Tfc", "Tfr", "Trl", "Trr", "Lfe2"};
    int32 channel = 0;
    for (int32 bit = 0; bit < 64; ++bit) {
        if (!(0x6F03Full & (1ull << bit))) continue;
        Q2::SpeakerRecord speaker{};
        fillSpeaker(speaker, bit, channel);
        EXPECT_STREQ(speaker.name, names[channel]) << bit;
        ++channel;
    }
    EXPECT_EQ(channel, 12);
    Q2::SpeakerRecord other{};
    fillSpeaker(other, 40, 4);
    EXPECT_EQ(other.type, 0x7FFFFFFF);
    EXPECT_STREQ(other.name, "5");

    Q2::HostTimeRecord host{};
    host.flags = 0x100 | 0x1000 | 0x8000;
    host.systemTime = 1e30; // no 64-bit integer holds it
    host.cycleStart = 4.;
    host.cycleEnd = 8.;
    host.clockDistance = 12;
    ProcessContext context{};
    fillProcessContext(host, context);
    EXPECT_EQ(context.systemTime, 0);
    EXPECT_EQ(context.cycleStartMusic, 4.);
    EXPECT_EQ(context.cycleEndMusic, 8.);
    EXPECT_EQ(context.samplesToNextClock, 12);
    EXPECT_EQ(context.state, 0x9100u);
}

TEST_F(WrapperTest, BlocksAndIncomingEventsNeitherAllocateNorLock) {
    host.giveTime = true;
    host.time.flags = Q2::HostTimeRecord::kTempoValid | Q2::HostTimeRecord::kMusicPositionValid;
    host.time.tempo = 100.;
    Q2::MidiEventRecord records[] = {{1, 32, 0, 0, 0, 0, {char8(0x90), 60, 100, 0}, 0, 0, {0, 0}},
                                     {1, 32, 1, 0, 0, 0, {char8(0xB0), 7, 64, 0}, 0, 0, {0, 0}},
                                     {1, 32, 2, 0, 0, 0, {char8(0xE0), 0, 0x40, 0}, 0, 0, {0, 0}},
                                     {1, 32, 3, 0, 0, 0, {char8(0xC1), 2, 0, 0}, 0, 0, {0, 0}}};
    std::vector<char8> block(16 + sizeof(void*) * 4);
    auto* header = reinterpret_cast<Q2::EventBlock*>(block.data());
    header->eventCount = 4;
    for (int32 i = 0; i < 4; ++i)
        header->events[i] = reinterpret_cast<Q2::OlderEventHeader*>(&records[i]);
    std::vector<float> in(64, 1.f), out(64, 0.f);
    float* inputs[] = {in.data(), in.data()};
    float* outputs[] = {out.data(), out.data()};
    rec.quiet = true;
    host.quiet = true;
    for (int32 round = 0; round < 3; ++round) {
        effect->writeParameterFn(effect, 0, 0.5f); // from the host's thread, before the block
        effect->writeParameterFn(effect, 1, 0.25f);
        Counting::Scope counting;
        call(Q2::opEvents, 0, 0, header);
        effect->processFloatFn(effect, inputs, outputs, 64);
        const Counting::Counts counted = counting.stop();
        EXPECT_EQ(counted, Counting::Counts{}) << round;
        wrapper->onTimer(nullptr);
    }
}

TEST_F(WrapperTest, SpeakerLayoutChangesReachTheProcessorAndTheHost) {
    Q2::SpeakerLayoutRecord wanted{};
    wanted.layoutType = 28;
    host.calls.clear();
    EXPECT_EQ(call(Q2::opSetSpeakers, 0, 0, &wanted), 1);
    EXPECT_EQ(hostCallsOf(Q2::hostIoChanged), 1);
    EXPECT_EQ(effect->outputCount, 12);
    EXPECT_EQ(effect->inputCount, 2);
    Q2::SpeakerLayoutRecord* input = nullptr;
    Q2::SpeakerLayoutRecord* output = nullptr;
    EXPECT_EQ(call(Q2::opGetSpeakers, 0, reinterpret_cast<IntPtr>(&input), &output), 1);
    ASSERT_TRUE(input && output);
    EXPECT_EQ(input->layoutType, 1);
    EXPECT_EQ(output->layoutType, 28);
    ASSERT_EQ(output->channelCount, 12);
    EXPECT_STREQ(output->speakers[3].name, "Lfe");
    EXPECT_STREQ(output->speakers[11].name, "Lfe2");
    EXPECT_EQ(output->speakers[11].type, 19);
    Q2::PinInfoRecord pin{};
    EXPECT_EQ(call(Q2::opOutputPin, 11, 0, &pin), 1);
    EXPECT_STREQ(pin.label, "Main Out");
    EXPECT_EQ(pin.flags, 0x5);
    EXPECT_EQ(pin.layoutType, 28);
    EXPECT_EQ(call(Q2::opOutputPin, 12, 0, &pin), 0);

    host.calls.clear();
    EXPECT_EQ(call(Q2::opSetSpeakers, 0, 0, &wanted), 1); // already in use: nothing to do
    EXPECT_EQ(hostCallsOf(Q2::hostIoChanged), 0);
    wanted.layoutType = 99; // no such layout
    EXPECT_EQ(call(Q2::opSetSpeakers, 0, 0, &wanted), 0);
}

TEST(WrapperSwitches, ProgramChangeParametersCanBeHostParameters) {
    Recorded rec;
    HostSide host;
    recorded = &rec;
    hostSide = &host;
    Qev2Wrapper::mapProgramChangeParameters = true;
    Qev2Wrapper* wrapper = createQev2Wrapper(makeFactory("Fx|Delay"), kRecProcessorClass, 1, &recordingHost);
    Qev2Wrapper::mapProgramChangeParameters = false;
    ASSERT_NE(wrapper, nullptr);
    Q2::EffectRecord* effect = wrapper->effectRecord();
    EXPECT_EQ(effect->parameterCount, 5);
    EXPECT_EQ(wrapper->hostParameterId(3), 100);
    EXPECT_EQ(wrapper->hostParameterId(4), 200);
    EXPECT_EQ(effect->dispatchFn(effect, Q2::opKind, 0, 0, nullptr, 0.f), 6); // Delay is tested before Fx
    EXPECT_FALSE(effect->capabilityFlags & Q2::flagInstrument);
    EXPECT_EQ(effect->dispatchFn(effect, Q2::opClose, 0, 0, nullptr, 0.f), 1);
    EXPECT_EQ(createQev2Wrapper(nullptr, kRecProcessorClass, 1, &recordingHost), nullptr);
}

namespace {

constexpr FUID kSingleClass{0x5151AAAA, 0x5151BBBB, 0x5151CCCC, 0x5151DDDD};
int32 singleInitializeCalls = 0;
int32 singleTerminateCalls = 0;

// A plug-in whose processor is its own controller.
class SingleObject : public Qev::AudioEffect, public IEditController {
public:
    SingleObject() {
        addAudioInput(u"In", SpeakerArr::kStereo);
        addAudioOutput(u"Out", SpeakerArr::kStereo);
    }
    tresult queryInterface(const TUID iid, void** obj) override {
        if (FUID(iid) == IEditController::iid) {
            addRef();
            *obj = static_cast<IEditController*>(this);
            return kResultOk;
        }
        return Qev::AudioEffect::queryInterface(iid, obj);
    }
    KR_DELEGATE_REFCOUNT(Qev::AudioEffect)
    tresult initialize(FUnknown* context) override {
        ++singleInitializeCalls;
        return Qev::AudioEffect::initialize(context);
    }
    tresult terminate() override {
        ++singleTerminateCalls;
        return Qev::AudioEffect::terminate();
    }
    tresult setComponentState(IBStream*) override { return kResultOk; }
    tresult setState(IBStream*) override { return kResultOk; }
    tresult getState(IBStream*) override { return kResultOk; }
    int32 getParameterCount() override { return 1; }
    tresult getParameterInfo(int32 index, ParameterInfo& info) override {
        if (index != 0) return kResultFalse;
        info = {};
        info.id = 5;
        info.title[0] = u'V';
        info.flags = ParameterInfo::kCanAutomate;
        return kResultOk;
    }
    tresult getParamStringByValue(ParamID, ParamValue, String128 string) override {
        string[0] = 0;
        return kResultOk;
    }
    tresult getParamValueByString(ParamID, TChar*, ParamValue&) override { return kResultFalse; }
    ParamValue normalizedParamToPlain(ParamID, ParamValue value) override { return value; }
    ParamValue plainParamToNormalized(ParamID, ParamValue value) override { return value; }
    ParamValue getParamNormalized(ParamID) override { return value; }
    tresult setParamNormalized(ParamID, ParamValue v) override {
        value = v;
        return kResultOk;
    }
    tresult setComponentHandler(IComponentHandler*) override { return kResultOk; }
    IPlugView* createView(const char8*) override { return nullptr; }
    double value = 0.;
};

FUnknown* createSingle(void*) {
    return static_cast<IAudioProcessor*>(new (std::nothrow) SingleObject);
}

} // namespace

TEST(WrapperSingleObject, ProcessorThatIsItsOwnControllerIsInitialisedOnce) {
    PluginFactoryInfo info{};
    auto* factory = new CPluginFactory(info);
    PluginClassInfo2 classInfo{};
    kSingleClass.copyBytesTo(classInfo.cid);
    std::strcpy(classInfo.category, "Audio Module Class");
    factory->registerClass(&classInfo, &createSingle);
    HostSide host;
    hostSide = &host;
    singleInitializeCalls = singleTerminateCalls = 0;
    Qev2Wrapper* wrapper = createQev2Wrapper(factory, kSingleClass, 1, &recordingHost);
    ASSERT_NE(wrapper, nullptr);
    EXPECT_EQ(singleInitializeCalls, 1);
    Q2::EffectRecord* effect = wrapper->effectRecord();
    EXPECT_EQ(effect->parameterCount, 1);
    effect->writeParameterFn(effect, 0, 0.5f);
    wrapper->onTimer(nullptr);
    EXPECT_FLOAT_EQ(effect->readParameterFn(effect, 0), 0.5f);
    EXPECT_EQ(effect->dispatchFn(effect, Q2::opClose, 0, 0, nullptr, 0.f), 1);
    EXPECT_EQ(singleTerminateCalls, 1);
}
