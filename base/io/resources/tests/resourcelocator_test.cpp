#include "base/io/resources/resourcelocator.h"

#include "base/core/streams/fmemorystream.h"

#include <gtest/gtest.h>

#include <string>

namespace Korvane {
namespace {

const char kList[] = "<list><item/></list>";
const char kNamedList[] = "<named/>";
const uint8 kBitmap[] = {'B', 'M', 1, 2, 3};
const uint8 kCursor[] = {0, 0, 2, 0};

const ModuleResource kTable[] = {
    {ResourceLocator::kResourceData, 0x10007, nullptr, kList, sizeof kList - 1},
    {ResourceLocator::kResourceData, -1, u"CATEGORIES", kNamedList, sizeof kNamedList - 1},
    {ResourceLocator::kResourceBitmap, 7, nullptr, kBitmap, sizeof kBitmap},
    {ResourceLocator::kResourceCursor, 3, nullptr, kCursor, sizeof kCursor},
    {0, 0, nullptr, nullptr, 0},
};

// A module handle of this test: any distinct address serves.
int moduleTag;
ResourceLocator::ModuleHandle testModule() {
    return &moduleTag;
}

class IoResources : public ::testing::Test {
protected:
    void SetUp() override { ResourceLocator::registerModuleResources(testModule(), kTable); }
    void TearDown() override {
        ResourceLocator::registerModuleResources(testModule(), nullptr);
        ResourceLocator::setDefaultModule(nullptr);
    }
};

std::string contentOf(FMemoryStream* stream) {
    std::string text(static_cast<size_t>(stream->getSize()), '\0');
    stream->readRaw(text.data(), static_cast<int64>(text.size()));
    return text;
}

TEST_F(IoResources, OpensNumberedAndNamedDataByKind) {
    ResourceLocator numbered(2, 7, testModule()); // low 16 bits of 0x10007
    FMemoryStream* stream = numbered.openStream();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(contentOf(stream), kList);
    EXPECT_EQ(stream->release(), 0u);
    EXPECT_EQ(numbered.size, sizeof kList - 1);

    ResourceLocator named(5, u"CATEGORIES", testModule());
    named.id = 7; // a name makes the number irrelevant
    stream = named.openStream();
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(contentOf(stream), kNamedList);
    stream->release();

    ResourceLocator bitmap(0, 7, testModule());
    EXPECT_EQ(bitmap.getSize(), sizeof kBitmap) << "kind 0 finds the bitmap of the same number";
}

TEST_F(IoResources, SizeIsAskedOnceAndMissingResourcesAnswerNothing) {
    ResourceLocator locator(2, 7, testModule());
    const uint32 before = ResourceLocator::countLookups();
    EXPECT_EQ(locator.getSize(), sizeof kList - 1);
    EXPECT_EQ(locator.getSize(), sizeof kList - 1);
    EXPECT_EQ(ResourceLocator::countLookups(), before + 1);

    ResourceLocator missing(2, 99, testModule());
    EXPECT_EQ(missing.openStream(), nullptr);
    EXPECT_EQ(missing.size, 0u);
    EXPECT_EQ(missing.getSize(), 0u);
    ResourceLocator noModule(2, 7);
    EXPECT_EQ(noModule.getModule(), nullptr);
    EXPECT_EQ(noModule.openStream(), nullptr);
    ResourceLocator::setDefaultModule(testModule());
    EXPECT_EQ(noModule.getModule(), testModule());
    EXPECT_EQ(noModule.getSize(), sizeof kList - 1) << "the default module";
}

TEST_F(IoResources, CursorsOnlyForKindOne) {
    const uint32 before = ResourceLocator::countLookups();
    ResourceLocator bitmap(0, 3, testModule());
    EXPECT_EQ(bitmap.loadCursor(), nullptr);
    EXPECT_EQ(ResourceLocator::countLookups(), before) << "no lookup for another kind";
    ResourceLocator cursor(1, 3, testModule());
    const auto* entry = static_cast<const ModuleResource*>(cursor.loadCursor());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->data, kCursor);
    ResourceLocator none(1, 4, testModule());
    EXPECT_EQ(none.loadCursor(), nullptr);
}

} // namespace
} // namespace Korvane
