// The wide literal cache.
#include "base/core/text/wideliteralcache.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace Korvane {
namespace {

TEST(TextStringWideLiteral, OneCopyPerAddress) {
    static const char8 first[] = "separator";
    static const char8 second[] = "separator";
    const char16* a = toWideLiteral(wideLiteralCache(), first);
    EXPECT_EQ(std::u16string(a), u"separator");
    EXPECT_EQ(toWideLiteral(wideLiteralCache(), first), a);
    const char16* b = toWideLiteral(wideLiteralCache(), second);
    EXPECT_NE(b, a);
    EXPECT_EQ(std::u16string(b), std::u16string(a));
}

TEST(TextStringWideLiteral, WideningRule) {
    static const char8 empty[] = "";
    EXPECT_EQ(toWideLiteral(wideLiteralCache(), empty)[0], 0);
    static const char8 high[] = "\xE9\x7F";
    const char16* wide = toWideLiteral(wideLiteralCache(), high);
    EXPECT_EQ(wide[0], 0xFFE9); // bytes are sign-extended
    EXPECT_EQ(wide[1], 0x7F);
    EXPECT_EQ(wide[2], 0);
    EXPECT_EQ(toWideCharLiteral(wideLiteralCache(), '.'), 0x2E);
    EXPECT_EQ(toWideCharLiteral(wideLiteralCache(), '.'), 0x2E);
    EXPECT_EQ(toWideCharLiteral(wideLiteralCache(), '\x80'), 0xFF80);
}

TEST(TextStringWideLiteral, ThreadsShareOneCopy) {
    static const char8 literal[] = "shared literal";
    std::vector<const char16*> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = toWideLiteral(wideLiteralCache(), literal); });
    for (auto& t : threads)
        t.join();
    for (const char16* p : seen)
        EXPECT_EQ(p, seen[0]);
    EXPECT_EQ(std::u16string(seen[0]), u"shared literal");
}

} // namespace
} // namespace Korvane
