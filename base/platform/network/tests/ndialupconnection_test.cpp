#include "base/platform/network/ndialupconnection.h"

#include "base/core/object/classfactory.h"
#include "base/core/object/iptr.h"
#include "base/core/values/cmstring.h"
#include "base/os/net/osrawsocket.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Korvane {
namespace {

TEST(LocalHost, NameAndAddressesInResolverOrder) {
    std::string expectedName;
    std::vector<uint32_t> expected;
    const bool available =
        Os::Net::localHostName(expectedName) && Os::Net::resolveHostAddresses(expectedName.c_str(), expected);
    NDialUpConnection connection;
    CmArray list(0, 10);
    list.setOwnership(true);
    String name;
    ASSERT_EQ(connection.getLocalHostInfo(list, name), available);
    if (!available) {
        EXPECT_EQ(list.count(), 0);
        return;
    }
    EXPECT_TRUE(name.equals8(expectedName.c_str()));
    ASSERT_EQ(list.count(), static_cast<int32>(expected.size()));
    for (int32 i = 0; i < list.count(); ++i)
        EXPECT_TRUE(static_cast<CmString*>(list.at(i))->equals8(Os::Net::dottedAddress(expected[i]).c_str()));
}

TEST(LocalHost, InterfaceFillsTheArrayWithinItsCapacity) {
    IPtr<FObject> object(static_cast<FObject*>(ClassFactory::instance()->createInstance(INetHostInfo::iid.toTUID())),
                         false);
    ASSERT_TRUE(object);
    INetHostInfo* info = nullptr;
    ASSERT_EQ(object->queryInterface(INetHostInfo::iid.toTUID(), reinterpret_cast<void**>(&info)), kResultOk);
    const char8* addresses[8] = {"x", "x", "x", "x", "x", "x", "x", "x"};
    const char8* host = "x";
    const tresult result = info->getLocalHostInfo(addresses, &host, 8);
    if (result == kResultOk) {
        ASSERT_NE(host, nullptr);
        ASSERT_NE(addresses[0], nullptr);
        // A capacity of two takes one address and the terminating null, whatever the host has.
        const char8* two[3] = {"x", "x", "sentinel"};
        EXPECT_EQ(info->getLocalHostInfo(two, &host, 2), kResultOk);
        EXPECT_NE(two[0], nullptr);
        EXPECT_EQ(two[1], nullptr);
        EXPECT_STREQ(two[2], "sentinel");
    } else {
        EXPECT_EQ(addresses[0], nullptr);
        EXPECT_EQ(host, nullptr);
    }
    EXPECT_EQ(info->getLocalHostInfo(addresses, &host, 0), kResultFalse);
    EXPECT_EQ(host, nullptr);
    info->release();
}

TEST(LocalHost, DialUpWithoutServiceReportsSuccess) {
    EXPECT_TRUE(dialUpConnect());
    EXPECT_TRUE(dialUpConnect());
    EXPECT_TRUE(dialUpHangUp());
}

} // namespace
} // namespace Korvane
