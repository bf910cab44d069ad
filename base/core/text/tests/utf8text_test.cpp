// UTF-8 bytes of texts of either width.
#include "base/core/text/fstring.h"
#include "base/core/text/utf8text.h"

#include <gtest/gtest.h>

namespace Korvane {
namespace {

TEST(TextUtf8, BothWidthsAndBrokenSurrogates) {
    const char16 wideUnits[] = {u'a', 0x00E9, 0xD83D, 0xDE00, 0xD800, 0};
    String wide(wideUnits);
    EXPECT_EQ(toUtf8(wide), "a\xC3\xA9\xF0\x9F\x98\x80\xEF\xBF\xBD"); // lone high surrogate: U+FFFD
    EXPECT_TRUE(wide.isWide());

    String ansi("\x80x"); // Windows-1252 euro sign
    EXPECT_EQ(toUtf8(ansi), "\xE2\x82\xAC"
                            "x");
    EXPECT_FALSE(ansi.isWide()) << "the caller's text keeps its width";
    EXPECT_EQ(toUtf8(String()), "");
}

} // namespace
} // namespace Korvane
