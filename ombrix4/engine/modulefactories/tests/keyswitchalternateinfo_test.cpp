#include "ombrix4/engine/modulefactories/keyswitchalternateinfo.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace Ombrix;
using Korvane::CPluginFactory;
using Korvane::PluginClassInfo2;
using Korvane::PluginFactoryInfo;

namespace {

struct ExpectedClass {
    Korvane::uint8 bytes[16];
    const char* category;
    const char* name;
};
const ExpectedClass kClasses[2] = {
    {{0x40, 0xC0, 0xD2, 0x4F, 0xE0, 0xEE, 0xEB, 0x4D, 0xAA, 0x94, 0xD7, 0x56, 0xEE, 0xF9, 0x8E, 0x09},
     "Audio Module Class",
     "Key Switch Alternate"},
    {{0x74, 0x07, 0x60, 0x7D, 0x34, 0xF8, 0xB2, 0x48, 0x9F, 0xC2, 0xD1, 0xE0, 0xF7, 0xCD, 0x2E, 0xC6},
     "Component Controller Class",
     "Key Switch Alternate Controller"},
};

CPluginFactory* asFactory(Korvane::IPluginFactory* factory) {
    return static_cast<CPluginFactory*>(factory);
}

} // namespace

TEST(KeyswitchAlternateInfo, TheFactoryListsBothClassesWithoutAHostContext) {
    Korvane::IPluginFactory* factory = createKeyswitchAlternateFactory();
    ASSERT_NE(factory, nullptr);
    EXPECT_EQ(factory->getClassCount(), 2);
    PluginFactoryInfo info{};
    ASSERT_EQ(factory->getFactoryInfo(&info), Korvane::kResultOk);
    EXPECT_STREQ(info.vendor, "Korvane Media Technologies");
    EXPECT_EQ(info.flags, 16);
    for (int i = 0; i < 2; ++i) {
        PluginClassInfo2 c{};
        ASSERT_EQ(asFactory(factory)->getClassInfo2(i, &c), Korvane::kResultOk);
        EXPECT_EQ(std::memcmp(c.cid, kClasses[i].bytes, 16), 0) << i;
        EXPECT_STREQ(c.category, kClasses[i].category);
        EXPECT_STREQ(c.name, kClasses[i].name);
        EXPECT_STREQ(c.subCategories, "MIDI|Effect");
        EXPECT_STREQ(c.version, "1.0.0");
        EXPECT_STREQ(c.kitVersion, "QEV 3.5.2");
        EXPECT_STREQ(c.vendor, "");
        EXPECT_EQ(c.classFlags, 1u);
        EXPECT_EQ(c.cardinality, 0x7FFFFFFF);
    }
    EXPECT_TRUE(asFactory(factory)->isClassRegistered(kKeyswitchAlternateProcessorUID));
    EXPECT_TRUE(asFactory(factory)->isClassRegistered(kKeyswitchAlternateControllerUID));
    factory->release();
}

TEST(KeyswitchAlternateInfo, EveryCallMakesANewEqualFactory) {
    Korvane::IPluginFactory* first = createKeyswitchAlternateFactory();
    Korvane::IPluginFactory* second = createKeyswitchAlternateFactory();
    EXPECT_NE(first, second);
    PluginFactoryInfo a{}, b{};
    first->getFactoryInfo(&a);
    second->getFactoryInfo(&b);
    EXPECT_EQ(std::memcmp(&a, &b, sizeof(a)), 0);
    ASSERT_EQ(second->getClassCount(), 2);
    for (int i = 0; i < 2; ++i) {
        PluginClassInfo2 x{}, y{};
        asFactory(first)->getClassInfo2(i, &x);
        asFactory(second)->getClassInfo2(i, &y);
        EXPECT_EQ(std::memcmp(&x, &y, sizeof(x)), 0) << i;
    }
    first->release();
    second->release();
}

TEST(KeyswitchAlternateInfo, OtherClassesGiveNoObject) {
    Korvane::IPluginFactory* factory = createKeyswitchAlternateFactory();
    void* obj = reinterpret_cast<void*>(1);
    const Korvane::FUID other{1, 2, 3, 4};
    EXPECT_EQ(factory->createInstance(other.toTUID(), Korvane::FUnknown::iid.toTUID(), &obj), Korvane::kNoInterface);
    EXPECT_EQ(obj, nullptr);
    factory->release();
}
