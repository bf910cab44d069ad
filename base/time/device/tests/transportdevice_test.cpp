#include "base/core/object/iptr.h"
#include "base/time/device/transportdevice.h"
#include "base/time/transport/durezidadad.h"
#include "base/time/values/tests/timevaluetesthelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace Korvane::TimeValueTest {
namespace {

using DeviceTest = Fixture;

TTime secondsTime(double value) {
    return TTime(TimeDomain(kTimeSeconds, 1.0), value);
}

const char8* nameOf(TransportDevice& device, int32 tag) {
    return reinterpret_cast<const char8*>(device.queryValue(2, tag, nullptr));
}

std::u16string titleOf(TransportDevice& device, int32 kind, int32 tag) {
    auto* text = reinterpret_cast<const char16*>(device.queryValue(kind, tag, nullptr));
    return text ? std::u16string(text) : std::u16string(u"<null>");
}

TEST_F(DeviceTest, ValueTableQueries) {
    IPtr<TransportDevice> device(new TransportDevice, false);
    EXPECT_EQ(device->queryValue(0, 0, nullptr), 38);
    EXPECT_EQ(device->queryValue(1, 37, nullptr), 4117);
    EXPECT_EQ(device->queryValue(1, 0, nullptr), 4015);
    EXPECT_EQ(device->queryValue(1, 38, nullptr), -1);
    EXPECT_EQ(device->queryValue(1, -1, nullptr), -1);
    EXPECT_STREQ(nameOf(*device, 4024), "displayTime");
    EXPECT_EQ(titleOf(*device, 3, 4016), u"stop");
    EXPECT_EQ(titleOf(*device, 4, 4119), u"midiRecordModesCombined");
    UValue* byTag = device->findValue(4031);
    ASSERT_NE(byTag, nullptr);
    EXPECT_EQ(device->findValueByName("cycleRightTime"), byTag);
    EXPECT_TRUE(byTag->isTypeOf("TTimeValue", false));
    EXPECT_EQ(byTag->getTag(), 4031);
    EXPECT_EQ(byTag->getOwner(), static_cast<IDependent*>(device.get()));
    for (int32 kind = 2; kind <= 8; ++kind)
        EXPECT_EQ(device->queryValue(kind, 4019, nullptr), 0) << kind;
    EXPECT_EQ(device->findValueByName("nothing"), nullptr);
    EXPECT_EQ(device->findValueByName("CycleRightTime"), nullptr); // names are case-sensitive
    EXPECT_EQ(device->queryValue(7, 4015, nullptr), 0);
    EXPECT_EQ(device->queryValue(9, 4015, nullptr), 0);

    // Every row's value, of the class the table gives.
    const std::pair<int32, const char*> classes[] = {
        {4015, "UValue"},           {4101, "TTimeProxyValue"},  {4032, "TPrerollValue"},
        {4025, "TTimeFormatValue"}, {4103, "TTimeDomainValue"}, {4027, "TSignatureValue"},
        {4098, "UStringValue"},     {4118, "UStringListValue"}, {4109, "UIntValue"}};
    for (const auto& [tag, name] : classes) {
        UValue* value = device->findValue(tag);
        ASSERT_NE(value, nullptr) << tag;
        EXPECT_TRUE(value->isTypeOf(name, false)) << tag << " " << name;
    }
    for (int32 i = 0; i < 38; ++i)
        EXPECT_NE(device->findValue(static_cast<int32>(device->queryValue(1, i, nullptr))), nullptr) << i;
}

TEST_F(DeviceTest, ValuesByTagAndCycle) {
    IPtr<TransportDevice> device(new TransportDevice, false);
    EXPECT_EQ(device->getValueByTag(4022), 0);
    device->setValueByTag(4022, 1);
    EXPECT_EQ(device->getValueByTag(4022), 0);
    device->setCycleOn(true);
    EXPECT_EQ(device->getValueByTag(4022), 1);
    EXPECT_TRUE(device->isCycleOn());
    device->setCycleLock(true);
    device->setCycleOn(false);
    EXPECT_FALSE(device->isCycleOn());
    device->setCycleOn(true);
    EXPECT_FALSE(device->isCycleOn());

    // A plain device node sets values through their integer setter.
    PDeviceNode node;
    EXPECT_EQ(node.findValue(4022), nullptr);
    EXPECT_EQ(node.getValueByTag(4022), 0);
}

TEST_F(DeviceTest, CycleFromTheSharedTransport) {
    ASSERT_NE(sharedTransport(), nullptr);
    IPtr<TransportDevice> device(new TransportDevice, false);
    device->setCycle(secondsTime(5), secondsTime(9), false);
    EXPECT_EQ(device->getCycleStartSeconds(), sharedTransport()->getCycleStart().valueIn(TimeDomain(kTimeSeconds, 1)));
    EXPECT_EQ(device->getCycleStartSeconds(), 0.0);
    EXPECT_EQ(device->getCycleEndSeconds(), 0.0);
    EXPECT_FALSE(device->isCycleOn());
}

TEST_F(DeviceTest, CycleWithLocateAndPreRoll) {
    transportShutdown(); // the given range is taken as it is without a shared transport
    IPtr<TransportDevice> device(new TransportDevice, false);
    device->setPreRollSeconds(2.0);
    EXPECT_EQ(device->getPreRollSeconds(), 2.0);
    device->setPostRollSeconds(1.5);
    EXPECT_EQ(device->getPostRollSeconds(), 1.5);
    device->setCycle(secondsTime(10), secondsTime(20), true);
    EXPECT_TRUE(device->isCycleOn());
    EXPECT_EQ(device->getCycleStartSeconds(), 10.0);
    EXPECT_EQ(device->getCycleEndSeconds(), 20.0);
    EXPECT_EQ(device->getDisplayTime().valueIn(TimeDomain(kTimeSeconds, 1)), 10.0);
    device->findValueByName("usePreRoll")->setValue(1);
    device->setCycle(secondsTime(10), secondsTime(20), true);
    EXPECT_EQ(device->getDisplayTime().valueIn(TimeDomain(kTimeSeconds, 1)), 8.0);
    EXPECT_TRUE(device->locate(secondsTime(3)));
    EXPECT_EQ(static_cast<TTimeValue*>(device->findValue(4023))->getTime().valueIn(TimeDomain(kTimeSeconds, 1)), 3.0);
    EXPECT_EQ(device->getDisplayTime().valueIn(TimeDomain(kTimeSeconds, 1)), 3.0);
    transportStartup();
    sharedTransport()->setSampleRate(48000.0);
}

TEST_F(DeviceTest, InterfacesClassAndSharedDevice) {
    IPtr<TransportDevice> device(new TransportDevice, false);
    IPtr<ITransportDevice2> second;
    second.queryFrom(static_cast<IController*>(device.get()));
    ASSERT_TRUE(second);
    IPtr<ITransportDevice> first;
    first.queryFrom(static_cast<IController*>(device.get()));
    ASSERT_TRUE(first);
    IPtr<IConnector> connector;
    connector.queryFrom(static_cast<IController*>(device.get()));
    EXPECT_TRUE(connector);
    IPtr<IDevice> plainDevice;
    plainDevice.queryFrom(static_cast<IController*>(device.get()));
    EXPECT_TRUE(plainDevice);
    EXPECT_FALSE(second->isFollowing());
    EXPECT_FALSE(second->isSyncActive());
    second->addTransportDisplay(nullptr);
    EXPECT_EQ(device->countTransportDisplays(), 1);
    second->removeTransportDisplay(nullptr);
    EXPECT_EQ(device->countTransportDisplays(), 0);

    EXPECT_STREQ(device->className(), "TransportDevice");
    for (const char* base : {"PDevice", "PDeviceNode", "FNode", "CmObject", "FObject"})
        EXPECT_TRUE(device->isTypeOf(base, true)) << base;
    EXPECT_EQ(device->getMetaClass(), &PDevice::metaClassRecord);
    EXPECT_EQ(PDevice::metaClassRecord.getParent(), &PDeviceNode::metaClassRecord);
    EXPECT_EQ(device->getOwningDevice(), device.get());
    EXPECT_EQ(device->getNodeIndex(), -1);
    EXPECT_EQ(TransportDevice::getTimeDisplayOffset().valueIn(TimeDomain(kTimeSeconds, 1)), 0.0);
    EXPECT_EQ(device->getScrubScale(), 1.0);
    device->setScrubScale(0.25);
    IPtr<CmObject> copy(device->clone(), false);
    ASSERT_TRUE(copy);
    EXPECT_EQ(static_cast<TransportDevice*>(copy.get())->getScrubScale(), 0.25);

    // The "Transport" start-up made the shared device.
    ASSERT_NE(TransportDevice::shared(), nullptr);
    EXPECT_EQ(TransportDevice::shared()->queryValue(0, 0, nullptr), 38);
}

} // namespace
} // namespace Korvane::TimeValueTest
