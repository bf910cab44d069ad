// A host's whole use of a plug-in across the shared-library boundary: the test module is loaded and
// started, its processor and controller are created through the class factory, initialised with a
// host context, connected, set up, run block by block, saved and restored, and torn down again. Every
// call goes through the interface pointers the factory hands out; the host side uses the kit's
// host-support classes.
#include "base/os/module/osmodule.h"
#include "base/os/tests/temporaryfolder.h"
#include "base/platform/modules/ipluginfactory.h"
#include "base/plugininterface/entry/moduleentry.h"
#include "base/plugininterface/entry/tests/kitmoduletest.h"
#include "base/plugininterface/host/eventlist.h"
#include "base/plugininterface/host/hostapplication.h"
#include "base/plugininterface/host/hostmessage.h"
#include "base/plugininterface/host/memorystream.h"
#include "base/plugininterface/host/parameterchanges.h"
#include "base/plugininterface/interfaces/iaudioprocessor.h"
#include "base/plugininterface/interfaces/icomponent.h"
#include "base/plugininterface/interfaces/iconnectionpoint.h"
#include "base/plugininterface/interfaces/ieditcontroller.h"
#include "base/plugininterface/interfaces/iunitinfo.h"
#include "base/plugininterface/presets/filestream.h"
#include "base/plugininterface/presets/presetfile.h"
#include "base/plugininterface/testmodule/testmoduleids.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace Korvane;
using namespace Korvane::Qev;

namespace {

namespace Ids = ::KitTestModule;

// 16-bit text as 8-bit for readable assertions (the texts here are ASCII).
std::string narrow(const TChar* text) {
    std::string result;
    for (int32 i = 0; text && text[i] && i < 128; ++i)
        result += static_cast<char>(text[i]);
    return result;
}

template <class Interface> Interface* queryFrom(FUnknown* unknown) {
    void* obj = nullptr;
    if (!unknown || unknown->queryInterface(Interface::iid.toTUID(), &obj) != kResultOk) return nullptr;
    return static_cast<Interface*>(obj);
}

std::vector<uint8> bytesOf(const MemoryStream& stream) {
    const auto* data = reinterpret_cast<const uint8*>(stream.getData());
    return std::vector<uint8>(data, data + stream.getSize());
}

// What a spy saw of one message.
struct SeenMessage {
    std::string id;
    int64 number = -1;
    double level = -1.;
    std::string text;
    std::string blob;
    bool madeByHost = false;
};

// A host object owned by the test that offers FUnknown and one interface; its count shows that the plug-in
// gives back every reference it took.
template <class Interface> class TestOwned : public Interface {
public:
    tresult queryInterface(const TUID iid, void** obj) override {
        if (iidEqual(iid, FUnknown::iid.toTUID()) || iidEqual(iid, Interface::iid.toTUID())) {
            addRef();
            *obj = static_cast<Interface*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return static_cast<uint32>(++references); }
    uint32 release() override { return static_cast<uint32>(--references); }

    int32 references = 0;
};

// Stands between processor and controller as a host's connection proxy does: each plug-in object is
// connected to a spy, which records every message and hands it on to the other object.
class ConnectionSpy final : public TestOwned<IConnectionPoint> {
public:
    explicit ConnectionSpy(IConnectionPoint* deliverTo) : target(deliverTo) {}

    tresult connect(IConnectionPoint*) override { return kResultOk; }
    tresult disconnect(IConnectionPoint* other) override {
        disconnects.push_back(other);
        return kResultOk;
    }
    tresult notify(IMessage* message) override {
        SeenMessage seen;
        seen.madeByHost = dynamic_cast<HostMessage*>(message) != nullptr;
        if (const char8* id = message->getMessageId()) seen.id = id;
        IAttributeList* attributes = message->getAttributes();
        attributes->getInt("Number", seen.number);
        attributes->getFloat("Level", seen.level);
        TChar text[128] = {};
        if (attributes->getString("Text", text, sizeof text) == kResultOk) seen.text = narrow(text);
        const void* blob = nullptr;
        uint32 size = 0;
        if (attributes->getBinary("Blob", blob, size) == kResultOk && blob)
            seen.blob.assign(static_cast<const char*>(blob), size);
        messages.push_back(seen);
        return target ? target->notify(message) : kResultFalse;
    }

    IConnectionPoint* target;
    std::vector<SeenMessage> messages;
    std::vector<IConnectionPoint*> disconnects;
};

// The host's component handler: counts references and edits.
class CountingHandler final : public TestOwned<IComponentHandler> {
public:
    tresult beginEdit(ParamID) override { return kResultOk; }
    tresult performEdit(ParamID, ParamValue) override { return kResultOk; }
    tresult endEdit(ParamID) override { return kResultOk; }
    tresult restartComponent(int32) override { return kResultOk; }
};

// One plug-in instance as the host holds it.
struct Plugin {
    IComponent* component = nullptr;
    IAudioProcessor* processor = nullptr;
    IEditController* controller = nullptr;
    IConnectionPoint* componentConnection = nullptr;
    IConnectionPoint* controllerConnection = nullptr;
};

// Stereo buffers of one block, with an input ramp the output can be checked against.
struct Block {
    explicit Block(int32 samples) : in(2, std::vector<float>(samples)), out(2, std::vector<float>(samples, -9.f)) {
        for (int32 c = 0; c < 2; ++c)
            for (int32 s = 0; s < samples; ++s)
                in[c][s] = (c == 0 ? 1.f : -1.f) * 0.01f * static_cast<float>(s + 1);
        for (int32 c = 0; c < 2; ++c) {
            inPointers[c] = in[c].data();
            outPointers[c] = out[c].data();
        }
        inputs[0] = {2, 0, {}};
        inputs[0].channelBuffers32 = inPointers;
        inputs[1] = {1, 0, {}}; // the aux input: silent
        inputs[1].channelBuffers32 = auxPointers;
        outputs[0] = {2, 0, {}};
        outputs[0].channelBuffers32 = outPointers;
        data.processMode = 0;
        data.symbolicSampleSize = kSample32;
        data.numSamples = samples;
        data.numInputs = 2;
        data.numOutputs = 1;
        data.inputs = samples > 0 ? inputs : nullptr;
        data.outputs = samples > 0 ? outputs : nullptr;
        if (samples == 0) data.numInputs = data.numOutputs = 0;
    }

    std::vector<std::vector<float>> in;
    std::vector<std::vector<float>> out;
    std::vector<float> aux = std::vector<float>(1024, 0.f);
    float* inPointers[2] = {};
    float* outPointers[2] = {};
    float* auxPointers[1] = {aux.data()};
    AudioBusBuffers inputs[2];
    AudioBusBuffers outputs[1];
    ProcessData data{};
};

// The module started, with the host context given to its factory.
class KitCross : public KitModuleTest {
protected:
    void SetUp() override {
        KitModuleTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(initDll(), 1);
        factory = getFactory();
        ASSERT_NE(factory, nullptr);
        if (auto* factory3 = queryFrom<IPluginFactory3>(factory)) {
            EXPECT_EQ(factory3->setHostContext(&host), kResultOk);
            factory3->release();
        }
    }

    void TearDown() override {
        if (factory) {
            EXPECT_EQ(factory->release(), 0u);
        }
        if (exitDll) {
            EXPECT_EQ(exitDll(), 1);
        }
        KitModuleTest::TearDown();
    }

    template <class Interface> Interface* create(const TUID cid) {
        void* obj = nullptr;
        if (factory->createInstance(cid, Interface::iid.toTUID(), &obj) != kResultOk) return nullptr;
        return static_cast<Interface*>(obj);
    }

    // Creates the processor by class identifier, then the controller it names, and initialises both
    // with the host context.
    void createPlugin(Plugin& plugin) {
        plugin.component = create<IComponent>(Ids::kProcessorClass.toTUID());
        ASSERT_NE(plugin.component, nullptr);
        ASSERT_EQ(plugin.component->initialize(&host), kResultOk);
        plugin.processor = queryFrom<IAudioProcessor>(plugin.component);
        ASSERT_NE(plugin.processor, nullptr);

        TUID controllerClass = {};
        ASSERT_EQ(plugin.component->getControllerClassId(controllerClass), kResultOk);
        EXPECT_EQ(FUID(controllerClass), Ids::kControllerClass);
        plugin.controller = create<IEditController>(controllerClass);
        ASSERT_NE(plugin.controller, nullptr);
        ASSERT_EQ(plugin.controller->initialize(&host), kResultOk);

        plugin.componentConnection = queryFrom<IConnectionPoint>(plugin.component);
        plugin.controllerConnection = queryFrom<IConnectionPoint>(plugin.controller);
        ASSERT_TRUE(plugin.componentConnection && plugin.controllerConnection);
    }

    void connectDirectly(Plugin& plugin) {
        ASSERT_EQ(plugin.componentConnection->connect(plugin.controllerConnection), kResultOk);
        ASSERT_EQ(plugin.controllerConnection->connect(plugin.componentConnection), kResultOk);
    }

    // Terminates both objects and gives back every reference; the last release of each object ends it.
    static void destroyPlugin(Plugin& plugin) {
        if (plugin.controller) {
            EXPECT_EQ(plugin.controller->terminate(), kResultOk);
        }
        if (plugin.component) {
            EXPECT_EQ(plugin.component->terminate(), kResultOk);
        }
        if (plugin.componentConnection) plugin.componentConnection->release();
        if (plugin.controllerConnection) plugin.controllerConnection->release();
        if (plugin.processor) plugin.processor->release();
        if (plugin.controller) {
            EXPECT_EQ(plugin.controller->release(), 0u);
        }
        if (plugin.component) {
            EXPECT_EQ(plugin.component->release(), 0u);
        }
        plugin = Plugin{};
    }

    // Sets up (block size 256, 48 kHz) and switches processing on.
    static void startProcessing(Plugin& plugin) {
        ProcessSetup setup{0, kSample32, 256, 0, 48000.0};
        ASSERT_EQ(plugin.processor->setupProcessing(setup), kResultOk);
        ASSERT_EQ(plugin.component->setActive(true), kResultOk);
        ASSERT_EQ(plugin.processor->setProcessing(true), kResultOk);
    }

    // Runs one block of the given size whose only change is the gain at the offset.
    static void processGainChange(Plugin& plugin, int32 samples, int32 offset, double gain) {
        Block block(samples);
        ParameterChanges changes(4);
        int32 index = 0;
        changes.addParameterData(Ids::kGainId, index)->addPoint(offset, gain, index);
        block.data.inputParameterChanges = &changes;
        ASSERT_EQ(plugin.processor->process(block.data), kResultOk);
    }

    HostApplication host;
    IPluginFactory* factory = nullptr;
};

} // namespace

TEST_F(KitCross, FactoryListsTheProcessorAndItsController) {
    auto* factory2 = queryFrom<IPluginFactory2>(factory);
    ASSERT_NE(factory2, nullptr);
    bool foundProcessor = false, foundController = false;
    for (int32 i = 0; i < factory2->getClassCount(); ++i) {
        PluginClassInfo2 info{};
        ASSERT_EQ(factory2->getClassInfo2(i, &info), kResultOk);
        if (FUID(info.cid) == Ids::kProcessorClass) {
            foundProcessor = true;
            EXPECT_STREQ(info.category, "Audio Module Class");
            EXPECT_STREQ(info.name, "Test Gain");
            EXPECT_EQ(info.cardinality, PluginClassInfo::kManyInstances);
        }
        if (FUID(info.cid) == Ids::kControllerClass) {
            foundController = true;
            EXPECT_STREQ(info.category, "Component Controller Class");
        }
    }
    factory2->release();
    EXPECT_TRUE(foundProcessor && foundController);

    // Each class answers its own interfaces only.
    void* obj = &obj;
    EXPECT_EQ(factory->createInstance(Ids::kProcessorClass.toTUID(), IEditController::iid.toTUID(), &obj),
              kNoInterface);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(factory->createInstance(Ids::kControllerClass.toTUID(), IAudioProcessor::iid.toTUID(), &obj),
              kNoInterface);
    EXPECT_EQ(obj, nullptr);
    auto* unitInfo = create<IUnitInfo>(Ids::kControllerClass.toTUID());
    ASSERT_NE(unitInfo, nullptr);
    EXPECT_EQ(unitInfo->release(), 0u);

    // One object behind every interface of the processor (hosts compare FUnknown pointers), and it is no
    // controller itself: the host creates the controller apart.
    auto* component = create<IComponent>(Ids::kProcessorClass.toTUID());
    ASSERT_NE(component, nullptr);
    auto* processor = queryFrom<IAudioProcessor>(component);
    auto* connection = queryFrom<IConnectionPoint>(component);
    ASSERT_TRUE(processor && connection);
    auto* identity1 = queryFrom<FUnknown>(processor);
    auto* identity2 = queryFrom<FUnknown>(connection);
    ASSERT_TRUE(identity1 && identity2);
    EXPECT_EQ(identity1, identity2);
    EXPECT_EQ(queryFrom<IEditController>(component), nullptr);
    for (FUnknown* unknown :
         {static_cast<FUnknown*>(processor), static_cast<FUnknown*>(connection), identity1, identity2})
        unknown->release();
    EXPECT_EQ(component->release(), 0u);
}

TEST_F(KitCross, ConnectedProcessorAndControllerExchangeMessagesWithAttributes) {
    Plugin plugin;
    ASSERT_NO_FATAL_FAILURE(createPlugin(plugin));
    // Each object's peer is a spy that hands messages on to the other object.
    ConnectionSpy toController(plugin.controllerConnection);
    ConnectionSpy toProcessor(plugin.componentConnection);
    ASSERT_EQ(plugin.componentConnection->connect(&toController), kResultOk);
    ASSERT_EQ(plugin.controllerConnection->connect(&toProcessor), kResultOk);
    EXPECT_EQ(plugin.componentConnection->connect(&toController), kResultFalse); // one peer at a time
    EXPECT_EQ(toController.references, 1);

    // The host's text message starts the exchange at the controller: hello, reply, acknowledgement.
    IMessage* start = nullptr;
    ASSERT_EQ(host.createInstance(IMessage::iid.toTUID(), IMessage::iid.toTUID(), reinterpret_cast<void**>(&start)),
              kResultOk);
    start->setMessageId("TextMessage");
    start->getAttributes()->setString("Text", u"hello kit");
    EXPECT_EQ(plugin.controllerConnection->notify(start), kResultOk);
    start->release();

    ASSERT_EQ(toProcessor.messages.size(), 2u);
    ASSERT_EQ(toController.messages.size(), 1u);
    const SeenMessage& hello = toProcessor.messages[0];
    EXPECT_EQ(hello.id, Ids::kHelloMessage);
    EXPECT_EQ(hello.number, 9);
    EXPECT_EQ(hello.level, 0.25);
    EXPECT_EQ(hello.text, "hello kit");
    EXPECT_EQ(hello.blob, "hello kit");
    // The processor's reply is made from what its notify read of the hello.
    const SeenMessage& reply = toController.messages[0];
    EXPECT_EQ(reply.id, Ids::kReplyMessage);
    EXPECT_EQ(reply.number, 18);
    EXPECT_EQ(reply.level, 0.5);
    EXPECT_EQ(reply.text, "re: hello kit");
    EXPECT_EQ(reply.blob, "tik olleh");
    // And the controller's acknowledgement from what its notify read of the reply.
    const SeenMessage& ack = toProcessor.messages[1];
    EXPECT_EQ(ack.id, Ids::kAckMessage);
    EXPECT_EQ(ack.number, 19);
    EXPECT_EQ(ack.text, "re: hello kit");
    // Every message was made by the host context the objects were initialised with.
    for (const SeenMessage& seen : {hello, reply, ack})
        EXPECT_TRUE(seen.madeByHost) << seen.id;

    // A message neither side knows is refused.
    HostMessage* unknown = new HostMessage;
    unknown->setMessageId("Unknown");
    EXPECT_EQ(plugin.componentConnection->notify(unknown), kResultFalse);
    EXPECT_EQ(plugin.controllerConnection->notify(unknown), kResultFalse);
    unknown->release();

    // Terminating breaks each connection once, telling the peer, and gives its reference back.
    EXPECT_EQ(plugin.component->terminate(), kResultOk);
    ASSERT_EQ(toController.disconnects.size(), 1u);
    EXPECT_EQ(toController.disconnects[0], plugin.componentConnection);
    EXPECT_EQ(toController.references, 0);
    EXPECT_EQ(plugin.controller->terminate(), kResultOk);
    ASSERT_EQ(toProcessor.disconnects.size(), 1u);
    EXPECT_EQ(toProcessor.disconnects[0], plugin.controllerConnection);
    EXPECT_EQ(toProcessor.references, 0);
    plugin.componentConnection->release();
    plugin.controllerConnection->release();
    plugin.processor->release();
    EXPECT_EQ(plugin.controller->release(), 0u);
    EXPECT_EQ(plugin.component->release(), 0u);
}

TEST_F(KitCross, DirectConnectionCarriesTheExchangeUntilTerminate) {
    Plugin plugin;
    ASSERT_NO_FATAL_FAILURE(createPlugin(plugin));
    ASSERT_NO_FATAL_FAILURE(connectDirectly(plugin));

    auto sendText = [&](const char16_t* text) {
        HostMessage* message = new HostMessage;
        message->setMessageId("TextMessage");
        message->getAttributes()->setString("Text", text);
        const tresult result = plugin.controllerConnection->notify(message);
        message->release();
        return result;
    };
    // The whole round (hello, reply, acknowledgement) succeeds only when both ends are connected.
    EXPECT_EQ(sendText(u"ping"), kResultOk);
    // The processor's terminate breaks the controller's end too: the controller's hello finds no peer.
    EXPECT_EQ(plugin.component->terminate(), kResultOk);
    EXPECT_EQ(sendText(u"ping"), kResultFalse);
    EXPECT_EQ(plugin.controllerConnection->disconnect(plugin.componentConnection), kResultFalse);
    destroyPlugin(plugin);
}

TEST_F(KitCross, ProcessorDeclaresBusesAndAnswersSetUps) {
    Plugin plugin;
    ASSERT_NO_FATAL_FAILURE(createPlugin(plugin));
    IComponent* component = plugin.component;
    IAudioProcessor* processor = plugin.processor;

    EXPECT_EQ(component->getBusCount(kAudio, kInput), 2);
    EXPECT_EQ(component->getBusCount(kAudio, kOutput), 1);
    EXPECT_EQ(component->getBusCount(kEvent, kInput), 1);
    EXPECT_EQ(component->getBusCount(kEvent, kOutput), 0);
    EXPECT_EQ(component->getBusCount(2, kInput), 0);

    struct BusCase {
        int32 type, dir, index;
        const char* name;
        int32 channels, busType;
    };
    const BusCase cases[] = {{kAudio, kInput, 0, "Stereo In", 2, kMain},
                             {kAudio, kInput, 1, "Aux In", 1, kAux},
                             {kAudio, kOutput, 0, "Stereo Out", 2, kMain},
                             {kEvent, kInput, 0, "MIDI In", 16, kMain}};
    for (const BusCase& c : cases) {
        BusInfo info{};
        ASSERT_EQ(component->getBusInfo(c.type, c.dir, c.index, info), kResultOk) << c.name;
        EXPECT_EQ(info.mediaType, c.type);
        EXPECT_EQ(info.direction, c.dir);
        EXPECT_EQ(narrow(info.name), c.name);
        EXPECT_EQ(info.channelCount, c.channels) << c.name;
        EXPECT_EQ(info.busType, c.busType) << c.name;
        EXPECT_EQ(info.flags, uint32(kDefaultActive)) << c.name;
    }
    BusInfo info{};
    EXPECT_EQ(component->getBusInfo(kAudio, kInput, 2, info), kResultFalse);
    EXPECT_EQ(component->getBusInfo(kEvent, kOutput, 0, info), kResultFalse);
    EXPECT_EQ(component->activateBus(kAudio, kInput, 1, false), kResultOk);
    EXPECT_EQ(component->activateBus(kEvent, kInput, 1, true), kResultFalse);

    // Arrangements go to the buses in order; buses beyond the count keep theirs.
    SpeakerArrangement inputs[] = {63};
    SpeakerArrangement outputs[] = {SpeakerArr::kStereo, SpeakerArr::kMono};
    EXPECT_EQ(processor->setBusArrangements(inputs, 1, outputs, 2), kResultOk);
    SpeakerArrangement arrangement = 0;
    ASSERT_EQ(processor->getBusArrangement(kInput, 0, arrangement), kResultOk);
    EXPECT_EQ(arrangement, 63u);
    ASSERT_EQ(component->getBusInfo(kAudio, kInput, 0, info), kResultOk);
    EXPECT_EQ(info.channelCount, 6);
    ASSERT_EQ(processor->getBusArrangement(kInput, 1, arrangement), kResultOk);
    EXPECT_EQ(arrangement, SpeakerArr::kMono);
    EXPECT_EQ(processor->getBusArrangement(kOutput, 1, arrangement), kResultFalse);

    // 32-bit samples only: a 64-bit set-up is refused; a valid one is accepted.
    EXPECT_EQ(processor->canProcessSampleSize(kSample32), kResultOk);
    EXPECT_EQ(processor->canProcessSampleSize(kSample64), kResultFalse);
    ProcessSetup refused{0, kSample64, 512, 0, 96000.0};
    EXPECT_EQ(processor->setupProcessing(refused), kResultFalse);
    ProcessSetup accepted{0, kSample32, 512, 0, 48000.0};
    EXPECT_EQ(processor->setupProcessing(accepted), kResultOk);
    EXPECT_EQ(processor->getLatencySamples(), 0u);
    EXPECT_EQ(processor->getTailSamples(), 0u);

    // terminate removes the buses.
    EXPECT_EQ(component->terminate(), kResultOk);
    EXPECT_EQ(component->getBusCount(kAudio, kInput), 0);
    EXPECT_EQ(component->getBusCount(kEvent, kInput), 0);
    destroyPlugin(plugin);
}

TEST_F(KitCross, ProcessesBlocksOfSeveralSizesWithSampleAccurateGainAndEvents) {
    Plugin plugin;
    ASSERT_NO_FATAL_FAILURE(createPlugin(plugin));
    ASSERT_NO_FATAL_FAILURE(connectDirectly(plugin));
    IAudioProcessor* processor = plugin.processor;
    IEditController* controller = plugin.controller;

    // Not yet active: refused.
    {
        Block block(8);
        EXPECT_EQ(processor->process(block.data), kResultFalse);
    }
    ASSERT_NO_FATAL_FAILURE(startProcessing(plugin));

    // The host converts plain gains through the controller; the processor applies 2 x normalized.
    const double half = controller->plainParamToNormalized(Ids::kGainId, 0.5);
    const double twice = controller->plainParamToNormalized(Ids::kGainId, 2.0);
    const double oneAndHalf = controller->plainParamToNormalized(Ids::kGainId, 1.5);
    ASSERT_DOUBLE_EQ(half, 0.25);
    ASSERT_DOUBLE_EQ(twice, 1.0);

    struct Point {
        int32 offset;
        double value;
    };
    struct BlockCase {
        int32 samples;
        std::vector<Point> gainPoints;
        double bypass; // < 0: no change
        // The factor expected at each sample, as a function of the sample index.
        float (*factor)(int32);
    };
    const BlockCase cases[] = {
        // Gain 1 until 16, 0.5 from 16, 2 from 40.
        {64, {{16, half}, {40, twice}}, -1., [](int32 s) { return s < 16 ? 1.f : (s < 40 ? 0.5f : 2.f); }},
        // No samples: the change still takes effect for the next block.
        {0, {{0, oneAndHalf}}, -1., nullptr},
        // An odd block keeps the gain of the block before.
        {7, {}, -1., [](int32) { return 1.5f; }},
        // One sample, with a gain change at its offset.
        {1, {{0, half}}, -1., [](int32) { return 0.5f; }},
        // Bypass passes the input unchanged whatever the gain.
        {33, {{5, twice}}, 1., [](int32) { return 1.f; }},
        // Bypass off again: the gain reached before holds.
        {256, {}, 0., [](int32) { return 2.f; }},
    };
    for (const BlockCase& c : cases) {
        SCOPED_TRACE(c.samples);
        Block block(c.samples);
        ParameterChanges changes(4);
        int32 index = 0;
        if (!c.gainPoints.empty()) {
            IParamValueQueue* queue = changes.addParameterData(Ids::kGainId, index);
            for (const Point& point : c.gainPoints)
                queue->addPoint(point.offset, point.value, index);
        }
        if (c.bypass >= 0.) changes.addParameterData(Ids::kBypassId, index)->addPoint(0, c.bypass, index);
        block.data.inputParameterChanges = &changes;
        ASSERT_EQ(processor->process(block.data), kResultOk);
        for (int32 s = 0; s < c.samples; ++s)
            for (int32 ch = 0; ch < 2; ++ch)
                ASSERT_FLOAT_EQ(block.out[ch][s], block.in[ch][s] * c.factor(s)) << "sample " << s << " ch " << ch;
    }

    // Note events pass to the output list transposed (+5 semitones, converted by the controller).
    {
        Block block(16);
        ParameterChanges changes(4);
        int32 index = 0;
        const double up5 = controller->plainParamToNormalized(Ids::kTransposeId, 5.);
        changes.addParameterData(Ids::kTransposeId, index)->addPoint(0, up5, index);
        EventList inputEvents(8);
        EventList outputEvents(8);
        Event on{};
        on.type = Event::kNoteOnEvent;
        on.sampleOffset = 3;
        on.noteOn = {0, 60, 0.f, 0.8f, 0, -1};
        Event off{};
        off.type = Event::kNoteOffEvent;
        off.sampleOffset = 11;
        off.noteOff = {0, 60, 0.f, -1, 0.f};
        ASSERT_EQ(inputEvents.addEvent(on), kResultOk);
        ASSERT_EQ(inputEvents.addEvent(off), kResultOk);
        block.data.inputParameterChanges = &changes;
        block.data.inputEvents = &inputEvents;
        block.data.outputEvents = &outputEvents;
        ASSERT_EQ(processor->process(block.data), kResultOk);
        ASSERT_EQ(outputEvents.getEventCount(), 2);
        Event seen{};
        ASSERT_EQ(outputEvents.getEvent(0, seen), kResultOk);
        EXPECT_EQ(seen.type, Event::kNoteOnEvent);
        EXPECT_EQ(seen.sampleOffset, 3);
        EXPECT_EQ(seen.noteOn.pitch, 65);
        EXPECT_FLOAT_EQ(seen.noteOn.velocity, 0.8f);
        ASSERT_EQ(outputEvents.getEvent(1, seen), kResultOk);
        EXPECT_EQ(seen.type, Event::kNoteOffEvent);
        EXPECT_EQ(seen.noteOff.pitch, 65);
        EXPECT_FLOAT_EQ(block.out[0][15], block.in[0][15] * 2.f);
    }

    // Blocks longer than the set-up's largest and 64-bit blocks are refused.
    {
        Block block(257);
        EXPECT_EQ(processor->process(block.data), kResultFalse);
        Block wide(4);
        wide.data.symbolicSampleSize = kSample64;
        EXPECT_EQ(processor->process(wide.data), kResultFalse);
    }

    EXPECT_EQ(processor->setProcessing(false), kResultOk);
    EXPECT_EQ(plugin.component->setActive(false), kResultOk);
    Block after(4);
    EXPECT_EQ(processor->process(after.data), kResultFalse);
    destroyPlugin(plugin);
}

TEST_F(KitCross, StateRoundTripsThroughHostStreamsIntoFreshInstances) {
    Plugin live;
    ASSERT_NO_FATAL_FAILURE(createPlugin(live));
    ASSERT_NO_FATAL_FAILURE(connectDirectly(live));
    ASSERT_NO_FATAL_FAILURE(startProcessing(live));
    ASSERT_NO_FATAL_FAILURE(processGainChange(live, 9, 4, 0.8));

    // The processor's state, into a host stream and back into a fresh processor.
    MemoryStream processorState;
    ASSERT_EQ(live.component->getState(&processorState), kResultOk);
    // The controller follows the processor's state; its own state is the unit and program chosen.
    ASSERT_EQ(processorState.seek(0, 0), kResultOk);
    ASSERT_EQ(live.controller->setComponentState(&processorState), kResultOk);
    EXPECT_DOUBLE_EQ(live.controller->getParamNormalized(Ids::kGainId), 0.8);
    auto* liveUnits = queryFrom<IUnitInfo>(live.controller);
    ASSERT_NE(liveUnits, nullptr);
    ASSERT_EQ(liveUnits->selectUnit(Ids::kToneUnitId), kResultOk);
    liveUnits->release();
    ASSERT_EQ(live.controller->setParamNormalized(Ids::kProgramId, 1.0), kResultOk);
    MemoryStream controllerState;
    ASSERT_EQ(live.controller->getState(&controllerState), kResultOk);

    Plugin fresh;
    ASSERT_NO_FATAL_FAILURE(createPlugin(fresh));
    ASSERT_EQ(processorState.seek(0, 0), kResultOk);
    ASSERT_EQ(fresh.component->setState(&processorState), kResultOk);
    MemoryStream again;
    ASSERT_EQ(fresh.component->getState(&again), kResultOk);
    EXPECT_EQ(bytesOf(again), bytesOf(processorState));

    ASSERT_EQ(controllerState.seek(0, 0), kResultOk);
    ASSERT_EQ(fresh.controller->setState(&controllerState), kResultOk);
    auto* freshUnits = queryFrom<IUnitInfo>(fresh.controller);
    ASSERT_NE(freshUnits, nullptr);
    EXPECT_EQ(freshUnits->getSelectedUnit(), Ids::kToneUnitId);
    freshUnits->release();
    EXPECT_DOUBLE_EQ(fresh.controller->getParamNormalized(Ids::kProgramId), 1.0);
    MemoryStream controllerAgain;
    ASSERT_EQ(fresh.controller->getState(&controllerAgain), kResultOk);
    EXPECT_EQ(bytesOf(controllerAgain), bytesOf(controllerState));

    // The fresh processor applies the restored gain (2 x 0.8).
    ASSERT_NO_FATAL_FAILURE(startProcessing(fresh));
    Block block(5);
    ASSERT_EQ(fresh.processor->process(block.data), kResultOk);
    EXPECT_FLOAT_EQ(block.out[1][4], block.in[1][4] * 1.6f);

    // A cut state is refused and changes nothing.
    MemoryStream cut(processorState.getData(), processorState.getSize() - 3);
    EXPECT_EQ(fresh.component->setState(&cut), kResultFalse);
    ASSERT_EQ(cut.seek(0, 0), kResultOk);
    EXPECT_EQ(fresh.controller->setComponentState(&cut), kResultFalse);
    EXPECT_DOUBLE_EQ(fresh.controller->getParamNormalized(Ids::kGainId), 0.5);
    MemoryStream empty;
    EXPECT_EQ(fresh.controller->setState(&empty), kResultFalse);
    EXPECT_DOUBLE_EQ(fresh.controller->getParamNormalized(Ids::kProgramId), 1.0);

    destroyPlugin(fresh);
    destroyPlugin(live);
}

TEST_F(KitCross, ControllerParametersConvertAcrossTheBoundary) {
    Plugin plugin;
    ASSERT_NO_FATAL_FAILURE(createPlugin(plugin));
    IEditController* controller = plugin.controller;

    struct InfoCase {
        ParamID id;
        const char* title;
        const char* units;
        int32 stepCount;
        double defaultNormalized;
        int32 unit;
        int32 flags;
    };
    const InfoCase infos[] = {
        {Ids::kGainId, "Gain", "x", 0, 0.5, Ids::kToneUnitId, ParameterInfo::kCanAutomate},
        {Ids::kModeId, "Mode", "", 2, 0., Ids::kToneUnitId, ParameterInfo::kCanAutomate | ParameterInfo::kIsList},
        {Ids::kBypassId, "Bypass", "", 1, 0., kRootUnitId, ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass},
        {Ids::kTransposeId, "Transpose", "st", 24, 0.5, Ids::kToneUnitId, ParameterInfo::kCanAutomate},
        {Ids::kProgramId, "Factory", "", 2, 0., kRootUnitId, 0x8009},
    };
    ASSERT_EQ(controller->getParameterCount(), 5);
    for (int32 i = 0; i < 5; ++i) {
        const InfoCase& c = infos[i];
        ParameterInfo info{};
        ASSERT_EQ(controller->getParameterInfo(i, info), kResultOk);
        EXPECT_EQ(info.id, c.id);
        EXPECT_EQ(narrow(info.title), c.title);
        EXPECT_EQ(narrow(info.units), c.units) << c.title;
        EXPECT_EQ(info.stepCount, c.stepCount) << c.title;
        EXPECT_DOUBLE_EQ(info.defaultNormalizedValue, c.defaultNormalized) << c.title;
        EXPECT_EQ(info.unitID, c.unit) << c.title;
        EXPECT_EQ(info.flags, c.flags) << c.title;
        EXPECT_DOUBLE_EQ(controller->getParamNormalized(c.id), c.defaultNormalized) << c.title;
    }
    ParameterInfo info{};
    EXPECT_EQ(controller->getParameterInfo(5, info), kResultFalse);

    // normalized -> plain -> text, and text -> normalized, each through the controller. A switch shows
    // "On"/"Off" but reads numbers only.
    struct ConvertCase {
        ParamID id;
        double normalized;
        double plain;
        const char16_t* text;
        bool readsBack;
    };
    const ConvertCase conversions[] = {
        {Ids::kGainId, 0.25, 0.5, u"0.5000", true},     {Ids::kGainId, 1.0, 2.0, u"2.0000", true},
        {Ids::kModeId, 0.5, 1., u"Warm", true},         {Ids::kModeId, 1.0, 2., u"Hot", true},
        {Ids::kBypassId, 1.0, 1.0, u"On", false},       {Ids::kBypassId, 0.0, 0.0, u"Off", false},
        {Ids::kTransposeId, 17. / 24., 5., u"5", true}, {Ids::kTransposeId, 0., -12., u"-12", true},
        {Ids::kProgramId, 0.5, 1., u"Bright", true},    {Ids::kProgramId, 1.0, 2., u"Dark", true},
    };
    for (const ConvertCase& c : conversions) {
        SCOPED_TRACE(narrow(c.text));
        EXPECT_DOUBLE_EQ(controller->normalizedParamToPlain(c.id, c.normalized), c.plain);
        EXPECT_DOUBLE_EQ(controller->plainParamToNormalized(c.id, c.plain), c.normalized);
        String128 text = {};
        ASSERT_EQ(controller->getParamStringByValue(c.id, c.normalized, text), kResultOk);
        EXPECT_EQ(narrow(text), narrow(c.text));
        std::u16string typed(c.text);
        ParamValue back = -1.;
        ASSERT_EQ(controller->getParamValueByString(c.id, typed.data(), back), c.readsBack ? kResultOk : kResultFalse);
        if (c.readsBack) {
            EXPECT_DOUBLE_EQ(back, c.normalized);
        }
    }
    std::u16string one = u"1";
    ParamValue switched = 0.;
    ASSERT_EQ(controller->getParamValueByString(Ids::kBypassId, one.data(), switched), kResultOk);
    EXPECT_DOUBLE_EQ(switched, 1.0);
    // A program index from a value between steps: 0.4 of three programs is the second.
    EXPECT_DOUBLE_EQ(controller->normalizedParamToPlain(Ids::kProgramId, 0.4), 1.);

    // Texts that name no value, and identifiers without parameter.
    std::u16string bad = u"abc";
    std::u16string lower = u"warm";
    ParamValue value = 0.;
    EXPECT_EQ(controller->getParamValueByString(Ids::kGainId, bad.data(), value), kResultFalse);
    EXPECT_EQ(controller->getParamValueByString(Ids::kModeId, lower.data(), value), kResultFalse);
    std::u16string tooMuch = u"7";
    ASSERT_EQ(controller->getParamValueByString(Ids::kGainId, tooMuch.data(), value), kResultOk);
    EXPECT_DOUBLE_EQ(value, 1.0); // held within the range
    String128 text = {};
    EXPECT_EQ(controller->getParamStringByValue(77, 0.5, text), kResultFalse);
    EXPECT_DOUBLE_EQ(controller->normalizedParamToPlain(77, 0.3), 0.3);
    EXPECT_DOUBLE_EQ(controller->plainParamToNormalized(77, 4.0), 4.0);
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(77), 0.);
    EXPECT_EQ(controller->setParamNormalized(77, 0.5), kResultFalse);
    // Values are kept within 0 .. 1.
    EXPECT_EQ(controller->setParamNormalized(Ids::kGainId, 3.0), kResultOk);
    EXPECT_DOUBLE_EQ(controller->getParamNormalized(Ids::kGainId), 1.0);

    // The host's component handler: held until terminate, which drops the parameters as well.
    CountingHandler handler;
    EXPECT_EQ(controller->setComponentHandler(&handler), kResultOk);
    EXPECT_EQ(controller->setComponentHandler(&handler), kResultOk);
    EXPECT_EQ(handler.references, 1);
    EXPECT_EQ(controller->terminate(), kResultOk);
    EXPECT_EQ(handler.references, 0);
    EXPECT_EQ(controller->getParameterCount(), 0);
    destroyPlugin(plugin);
}

TEST_F(KitCross, UnitsAndProgramListsAnswerTheHost) {
    Plugin plugin;
    ASSERT_NO_FATAL_FAILURE(createPlugin(plugin));
    auto* units = queryFrom<IUnitInfo>(plugin.controller);
    ASSERT_NE(units, nullptr);

    ASSERT_EQ(units->getUnitCount(), 2);
    UnitInfo unit{};
    ASSERT_EQ(units->getUnitInfo(0, unit), kResultOk);
    EXPECT_EQ(unit.id, kRootUnitId);
    EXPECT_EQ(unit.parentUnitId, kNoParentUnitId);
    EXPECT_EQ(narrow(unit.name), "Root");
    EXPECT_EQ(unit.programListId, Ids::kProgramListId);
    ASSERT_EQ(units->getUnitInfo(1, unit), kResultOk);
    EXPECT_EQ(unit.id, Ids::kToneUnitId);
    EXPECT_EQ(unit.parentUnitId, kRootUnitId);
    EXPECT_EQ(narrow(unit.name), "Tone");
    EXPECT_EQ(unit.programListId, kNoProgramListId);
    EXPECT_EQ(units->getUnitInfo(2, unit), kResultFalse);

    ASSERT_EQ(units->getProgramListCount(), 1);
    ProgramListInfo list{};
    ASSERT_EQ(units->getProgramListInfo(0, list), kResultOk);
    EXPECT_EQ(list.id, Ids::kProgramListId);
    EXPECT_EQ(narrow(list.name), "Factory");
    EXPECT_EQ(list.programCount, 3);
    EXPECT_EQ(units->getProgramListInfo(1, list), kResultFalse);

    String128 name = {};
    const char* programs[] = {"Init", "Bright", "Dark"};
    for (int32 i = 0; i < 3; ++i) {
        ASSERT_EQ(units->getProgramName(Ids::kProgramListId, i, name), kResultOk);
        EXPECT_EQ(narrow(name), programs[i]);
    }
    EXPECT_EQ(units->getProgramName(Ids::kProgramListId, 3, name), kResultFalse);
    EXPECT_EQ(units->getProgramName(Ids::kProgramListId + 1, 0, name), kResultFalse);

    // The first value of an attribute stays; an empty value is not reported.
    ASSERT_EQ(units->getProgramInfo(Ids::kProgramListId, 0, "MusicalInstrument", name), kResultOk);
    EXPECT_EQ(narrow(name), "Synth");
    EXPECT_EQ(units->getProgramInfo(Ids::kProgramListId, 1, "Style", name), kResultFalse);
    EXPECT_EQ(units->getProgramInfo(Ids::kProgramListId, 1, "MusicalInstrument", name), kResultFalse);

    EXPECT_EQ(units->hasProgramPitchNames(Ids::kProgramListId, 1), kResultOk);
    EXPECT_EQ(units->hasProgramPitchNames(Ids::kProgramListId, 0), kResultFalse);
    ASSERT_EQ(units->getProgramPitchName(Ids::kProgramListId, 1, 60, name), kResultOk);
    EXPECT_EQ(narrow(name), "Middle C");
    EXPECT_EQ(units->getProgramPitchName(Ids::kProgramListId, 1, 61, name), kResultFalse);

    EXPECT_EQ(units->getSelectedUnit(), kRootUnitId);
    EXPECT_EQ(units->selectUnit(99), kResultOk); // not checked
    EXPECT_EQ(units->getSelectedUnit(), 99);
    UnitID byBus = -5;
    EXPECT_EQ(units->getUnitByBus(kAudio, kInput, 0, 0, byBus), kResultFalse);
    EXPECT_EQ(units->setUnitProgramData(Ids::kProgramListId, 0, nullptr), kResultFalse);

    // Units and program lists survive terminate.
    EXPECT_EQ(plugin.controller->terminate(), kResultOk);
    EXPECT_EQ(units->getUnitCount(), 2);
    EXPECT_EQ(units->getProgramListCount(), 1);
    units->release();
    destroyPlugin(plugin);
}

TEST_F(KitCross, PresetFileFromTheLivePluginLoadsIntoFreshInstances) {
    Plugin live;
    ASSERT_NO_FATAL_FAILURE(createPlugin(live));
    ASSERT_NO_FATAL_FAILURE(connectDirectly(live));
    ASSERT_NO_FATAL_FAILURE(startProcessing(live));
    ASSERT_NO_FATAL_FAILURE(processGainChange(live, 3, 1, 0.125));
    ASSERT_EQ(live.controller->setParamNormalized(Ids::kProgramId, 0.5), kResultOk);
    auto* liveUnits = queryFrom<IUnitInfo>(live.controller);
    ASSERT_NE(liveUnits, nullptr);
    liveUnits->selectUnit(Ids::kToneUnitId);
    liveUnits->release();

    TestSupport::TemporaryFolder folder;
    const std::string path = folder.file("kitcross_preset.qevpreset");
    {
        FileStream* file = FileStream::open(path.c_str(), "w+b");
        ASSERT_NE(file, nullptr);
        EXPECT_TRUE(PresetFile::savePreset(file, Ids::kProcessorClass, live.component, live.controller, "meta text"));
        file->release();
    }
    MemoryStream liveProcessorState;
    ASSERT_EQ(live.component->getState(&liveProcessorState), kResultOk);

    Plugin fresh;
    ASSERT_NO_FATAL_FAILURE(createPlugin(fresh));
    FileStream* file = FileStream::open(path.c_str(), "rb");
    ASSERT_NE(file, nullptr);
    // A file of another class is refused unless the host accepts it.
    EXPECT_FALSE(PresetFile::loadPreset(file, Ids::kControllerClass, fresh.component, fresh.controller));
    ASSERT_TRUE(PresetFile::loadPreset(file, Ids::kProcessorClass, fresh.component, fresh.controller));
    {
        PresetFile reader(file);
        ASSERT_TRUE(reader.readChunkList());
        EXPECT_EQ(reader.getClassID(), Ids::kProcessorClass);
        char8 meta[32] = {};
        int32 size = sizeof meta;
        ASSERT_TRUE(reader.getMetaInfo(meta, size));
        EXPECT_EQ(std::string(meta, size), "meta text");
    }
    file->release();

    MemoryStream freshProcessorState;
    ASSERT_EQ(fresh.component->getState(&freshProcessorState), kResultOk);
    EXPECT_EQ(bytesOf(freshProcessorState), bytesOf(liveProcessorState));
    // The controller mirrors the processor's parameters and took back its own state.
    EXPECT_DOUBLE_EQ(fresh.controller->getParamNormalized(Ids::kGainId), 0.125);
    EXPECT_DOUBLE_EQ(fresh.controller->getParamNormalized(Ids::kProgramId), 0.5);
    auto* freshUnits = queryFrom<IUnitInfo>(fresh.controller);
    ASSERT_NE(freshUnits, nullptr);
    EXPECT_EQ(freshUnits->getSelectedUnit(), Ids::kToneUnitId);
    freshUnits->release();

    destroyPlugin(fresh);
    destroyPlugin(live);
}
