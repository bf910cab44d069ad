// Buses of a component: declaration, information, activation and removal by media type, direction
// and index.
#include "base/plugininterface/interfaces/iplugview.h"
#include "base/plugininterface/processor/component.h"

#include <gtest/gtest.h>

#include <string>

namespace Korvane::Qev {
namespace {

// A synth-like component: stereo and side-chain audio in, stereo out, MIDI in.
class TestComponent : public Component {
public:
    TestComponent() {
        addAudioInput(u"Stereo In", SpeakerArr::kStereo);
        addAudioInput(u"Aux In", SpeakerArr::kStereo, kAux);
        addAudioOutput(u"Stereo Out", SpeakerArr::kStereo);
        addEventInput(u"MIDI In", 16);
    }
};

std::u16string nameOf(const BusInfo& info) {
    return info.name;
}

TEST(KitProcComponent, BusCountsPerListAndUnknownMediaType) {
    TestComponent component;
    struct Case {
        int32 type, dir, count;
    };
    const Case cases[] = {{kAudio, kInput, 2},  {kAudio, kOutput, 1}, {kAudio, 7, 1},  {kEvent, kInput, 1},
                          {kEvent, kOutput, 0}, {2, kInput, 0},       {-1, kOutput, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(component.getBusCount(c.type, c.dir), c.count) << c.type << "/" << c.dir;
    EXPECT_EQ(component.getBusList(2, kInput), nullptr);
}

TEST(KitProcComponent, BusInfoByIndex) {
    TestComponent component;
    BusInfo info{};
    ASSERT_EQ(component.getBusInfo(kAudio, kInput, 1, info), kResultOk);
    EXPECT_EQ(info.mediaType, kAudio);
    EXPECT_EQ(info.direction, kInput);
    EXPECT_EQ(info.channelCount, 2);
    EXPECT_EQ(nameOf(info), u"Aux In");
    EXPECT_EQ(info.busType, kAux);
    EXPECT_EQ(info.flags, uint32(kDefaultActive));

    ASSERT_EQ(component.getBusInfo(kEvent, kInput, 0, info), kResultOk);
    EXPECT_EQ(info.mediaType, kEvent);
    EXPECT_EQ(info.channelCount, 16);
    EXPECT_EQ(nameOf(info), u"MIDI In");
    EXPECT_EQ(info.busType, kMain);
}

TEST(KitProcComponent, OutOfRangeBusesAreRefusedAndRecordUntouched) {
    TestComponent component;
    struct Case {
        int32 type, dir, index;
    };
    const Case cases[] = {{kAudio, kInput, 2},  {kAudio, kInput, -1}, {kAudio, kOutput, 1},
                          {kEvent, kOutput, 0}, {2, kInput, 0},       {kEvent, kInput, 1}};
    for (const Case& c : cases) {
        BusInfo info{};
        info.channelCount = 99;
        EXPECT_EQ(component.getBusInfo(c.type, c.dir, c.index, info), kResultFalse);
        EXPECT_EQ(info.channelCount, 99);
        EXPECT_EQ(component.activateBus(c.type, c.dir, c.index, true), kResultFalse);
        EXPECT_EQ(component.renameBus(c.type, c.dir, c.index, u"x"), kResultFalse);
    }
}

TEST(KitProcComponent, WideArrangementAndLongNameInInfo) {
    Component component;
    std::u16string longName;
    for (int i = 0; i < 200; ++i)
        longName.push_back(static_cast<char16>(u'A' + i % 26));
    component.addAudioOutput(longName.c_str(), 63);
    BusInfo info{};
    ASSERT_EQ(component.getBusInfo(kAudio, kOutput, 0, info), kResultOk);
    EXPECT_EQ(info.channelCount, 6);
    EXPECT_EQ(nameOf(info), longName.substr(0, 127));
    EXPECT_EQ(info.name[127], 0);
}

TEST(KitProcComponent, ActivationAndRenameByIndex) {
    TestComponent component;
    EXPECT_FALSE(component.getAudioInput(1)->isActive());
    EXPECT_EQ(component.activateBus(kAudio, kInput, 1, true), kResultOk);
    EXPECT_TRUE(component.getAudioInput(1)->isActive());
    EXPECT_FALSE(component.getAudioInput(0)->isActive());
    EXPECT_EQ(component.activateBus(kAudio, kInput, 1, false), kResultOk);
    EXPECT_FALSE(component.getAudioInput(1)->isActive());

    EXPECT_EQ(component.renameBus(kEvent, kInput, 0, u"Keys"), kResultOk);
    BusInfo info{};
    component.getBusInfo(kEvent, kInput, 0, info);
    EXPECT_EQ(nameOf(info), u"Keys");
    EXPECT_EQ(component.renameBus(kEvent, kInput, 0, nullptr), kResultOk);
    component.getBusInfo(kEvent, kInput, 0, info);
    EXPECT_EQ(nameOf(info), u"");
}

TEST(KitProcComponent, TypedGettersMatchTheBusKind) {
    TestComponent component;
    EXPECT_NE(component.getAudioInput(0), nullptr);
    EXPECT_EQ(component.getAudioInput(2), nullptr);
    EXPECT_NE(component.getEventInput(0), nullptr);
    EXPECT_EQ(component.getEventOutput(0), nullptr);
    EXPECT_STREQ(component.getAudioInput(0)->className(), "Qev::AudioBus");
    EXPECT_TRUE(component.getAudioInput(0)->isTypeOf("Qev::Bus"));
    EXPECT_TRUE(component.getEventInput(0)->isTypeOf("FObject"));
    EXPECT_FALSE(component.getEventInput(0)->isTypeOf("Qev::AudioBus"));
    EXPECT_TRUE(component.getBusList(kAudio, kInput)->isTypeOf("Qev::BusList"));
}

TEST(KitProcComponent, RemovalAndTerminateEmptyTheLists) {
    TestComponent component;
    component.removeEventBusses();
    EXPECT_EQ(component.getBusCount(kEvent, kInput), 0);
    EXPECT_EQ(component.getBusCount(kAudio, kInput), 2);
    component.removeAudioBusses();
    EXPECT_EQ(component.getBusCount(kAudio, kInput), 0);

    TestComponent other;
    EXPECT_EQ(other.terminate(), kResultOk);
    for (int32 type : {kAudio, kEvent})
        for (int32 dir : {kInput, kOutput})
            EXPECT_EQ(other.getBusCount(type, dir), 0);
}

TEST(KitProcComponent, BusesLiveWhileTheListHoldsThem) {
    TestComponent component;
    AudioBus* bus = component.getAudioInput(0);
    bus->addRef();
    component.removeAllBusses();
    EXPECT_EQ(bus->release(), 0u); // the list's reference was the only other one
}

TEST(KitProcComponent, ControllerClassAndNeutralSlots) {
    Component component;
    TUID out;
    EXPECT_EQ(component.getControllerClassId(out), kResultFalse);
    const FUID controller(0x11223344, 0x55667788, 0x99AABBCC, 0xDDEEFF00);
    component.setControllerClass(controller);
    ASSERT_EQ(component.getControllerClassId(out), kResultOk);
    EXPECT_TRUE(FUID(out) == controller);

    RoutingInfo in{}, outInfo{};
    EXPECT_EQ(component.setIoMode(1), E_NOTIMPL);
    EXPECT_EQ(component.getRoutingInfo(in, outInfo), E_NOTIMPL);
    EXPECT_EQ(component.setActive(true), kResultOk);
    EXPECT_EQ(component.setState(nullptr), E_NOTIMPL);
    EXPECT_EQ(component.getState(nullptr), E_NOTIMPL);
}

TEST(KitProcComponent, QueriesIComponentBeforeBaseInterfaces) {
    Component component;
    IComponent* asComponent = &component;
    void* obj = nullptr;
    ASSERT_EQ(asComponent->queryInterface(IComponent::iid.toTUID(), &obj), kResultOk);
    EXPECT_EQ(obj, asComponent);
    component.release();
    ASSERT_EQ(asComponent->queryInterface(IConnectionPoint::iid.toTUID(), &obj), kResultOk);
    EXPECT_EQ(obj, static_cast<IConnectionPoint*>(&component));
    component.release();
    ASSERT_EQ(asComponent->queryInterface(IPluginBase::iid.toTUID(), &obj), kResultOk);
    // initialize through the answered part reaches the same object as through IComponent.
    FObject context;
    EXPECT_EQ(static_cast<IPluginBase*>(obj)->initialize(&context), kResultOk);
    EXPECT_EQ(asComponent->initialize(&context), kResultFalse);
    component.release();
    EXPECT_EQ(asComponent->queryInterface(IAudioProcessor::iid.toTUID(), &obj), E_NOINTERFACE);
    EXPECT_EQ(asComponent->terminate(), kResultOk);
    EXPECT_TRUE(component.isTypeOf("ComponentBase"));
    EXPECT_STREQ(component.className(), "Component");
}

} // namespace
} // namespace Korvane::Qev

namespace Korvane::Qev {
namespace {

TEST(KitProcInterfaces, IdentifiersAgreeWithTheKitTable) {
    struct Case {
        const char8* name;
        const FUID& iid;
    };
    const Case cases[] = {{"IComponent", IComponent::iid},
                          {"IAudioProcessor", IAudioProcessor::iid},
                          {"IConnectionPoint", IConnectionPoint::iid},
                          {"IPlugView", IPlugView::iid}};
    for (const Case& c : cases) {
        const FUID* listed = findKitInterfaceId(c.name);
        ASSERT_NE(listed, nullptr) << c.name;
        EXPECT_TRUE(*listed == c.iid) << c.name;
    }
    char8 text[FUID::kStringSize];
    IComponent::iid.toString(text);
    EXPECT_STREQ(text, "E831FF31F2D54301928EBBEE25697802");
}

} // namespace
} // namespace Korvane::Qev
