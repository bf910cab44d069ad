#include "base/os/console/osconsole.h"

#include <gtest/gtest.h>

#include <memory>

namespace Korvane::Os {
namespace {

TEST(OsConsole, AttributeWordsBecomeColourSequences) {
    struct Case {
        uint16_t attribute;
        const char* sequence;
    };
    const Case cases[] = {
        {7, "\x1b[0;37;40m"}, {12 + 16, "\x1b[0;31;44;1m"}, {193, "\x1b[0;34;41m"}, {0, "\x1b[0;30;40m"}};
    for (const Case& c : cases) {
        EXPECT_EQ(attributeSequence(c.attribute), c.sequence) << c.attribute;
    }
}

TEST(OsConsole, StandardDeviceFollowsItsCursor) {
    std::unique_ptr<ConsoleDevice> device(newStandardConsoleDevice());
    if (!device->hasOutput()) GTEST_SKIP();
    int32_t columns = 0, rows = 0;
    ASSERT_TRUE(device->getSize(columns, rows));
    EXPECT_GT(columns, 0);
    ASSERT_TRUE(device->setCursor(0, 0));
    EXPECT_EQ(device->write(u"ab\n", 3), 3);
    int32_t x = -1, y = -1;
    ASSERT_TRUE(device->getCursor(x, y));
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 1);
    EXPECT_EQ(device->write(u"", 0), 0);
}

} // namespace
} // namespace Korvane::Os
