// Case mapping and character classes checked against Python's unicodedata
// (tests/data/codepage_fixtures.txt).
#include "base/os/system/codepage.h"
#include "base/os/system/tests/codepage_fixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace Korvane::Os {
namespace {

using Test::fixtureRecords;
using Test::hexValue;

bool isSurrogate(uint32_t u) {
    return u >= 0xD800 && u <= 0xDFFF;
}

std::map<uint32_t, uint32_t> mappings(const char* kind) {
    std::map<uint32_t, uint32_t> result;
    for (const auto& r : fixtureRecords(kind))
        result[hexValue(r[0])] = hexValue(r[1]);
    return result;
}

TEST(OsCodePageCase, FollowsUnicodeSimpleCaseMappingOverTheWholeBmp) {
    const auto lower = mappings("lower");
    const auto upper = mappings("upper");
    ASSERT_GT(lower.size(), 1000u);
    ASSERT_GT(upper.size(), 1000u);
    std::set<uint32_t> expanding; // their full mapping has several characters; see the next test
    for (const auto& r : fixtureRecords("casemulti"))
        expanding.insert(hexValue(r[0]));
    for (uint32_t u = 0; u <= 0xFFFF; ++u) {
        if (isSurrogate(u) || expanding.count(u)) continue;
        const auto lo = lower.find(u);
        const auto up = upper.find(u);
        ASSERT_EQ(charLowerWide(static_cast<char16_t>(u)), lo == lower.end() ? u : lo->second) << std::hex << u;
        ASSERT_EQ(charUpperWide(static_cast<char16_t>(u)), up == upper.end() ? u : up->second) << std::hex << u;
    }
}

TEST(OsCodePageCase, UsesTheSingleCharacterMappingWhereTheFullOneExpands) {
    struct Case {
        char16_t c, lower, upper;
    };
    const Case cases[] = {
        {0x0130, u'i', 0x0130},   // capital I with dot above
        {0x00DF, 0x00DF, 0x00DF}, // sharp s has no single upper-case character
        {0x0149, 0x0149, 0x0149}, // n preceded by apostrophe
        {0x1F80, 0x1F80, 0x1F88}, // alpha with psili and ypogegrammeni
        {0xFB00, 0xFB00, 0xFB00}, // ff ligature
    };
    for (const Case& c : cases) {
        EXPECT_EQ(charLowerWide(c.c), c.lower) << std::hex << int(c.c);
        EXPECT_EQ(charUpperWide(c.c), c.upper) << std::hex << int(c.c);
    }
}

TEST(OsCodePageCase, LeavesSurrogatesAlone) {
    for (char16_t u : {char16_t(0xD800), char16_t(0xDBFF), char16_t(0xDC00), char16_t(0xDFFF)}) {
        EXPECT_EQ(charLowerWide(u), u);
        EXPECT_EQ(charUpperWide(u), u);
        EXPECT_FALSE(isWideAlpha(u));
        EXPECT_FALSE(isWideDigit(u));
    }
}

TEST(OsCodePageCase, MapsAnsiBytesThroughWindows1252) {
    const auto lower = mappings("ansilower");
    const auto upper = mappings("ansiupper");
    ASSERT_EQ(lower.size(), 256u);
    ASSERT_EQ(upper.size(), 256u);
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        EXPECT_EQ(static_cast<uint8_t>(charLowerAnsi(c)), lower.at(b)) << std::hex << b;
        EXPECT_EQ(static_cast<uint8_t>(charUpperAnsi(c)), upper.at(b)) << std::hex << b;
    }
    // Spot checks of the fixture itself: the letters outside Latin-1, and y with diaeresis whose
    // capital lives in 0x80-0x9F.
    EXPECT_EQ(lower.at(0x8A), 0x9Au);
    EXPECT_EQ(upper.at(0xFF), 0x9Fu);
    EXPECT_EQ(upper.at(0xB5), 0xB5u); // micro sign: its capital is not in the code page
}

TEST(OsCodePageClass, LettersAreAlphabeticAndPunctuationIsNot) {
    int letters = 0;
    for (const auto& r : fixtureRecords("alpha"))
        for (uint32_t u = hexValue(r[0]); u <= hexValue(r[1]); ++u, ++letters)
            ASSERT_TRUE(isWideAlpha(static_cast<char16_t>(u))) << std::hex << u;
    EXPECT_GT(letters, 40000);
    int others = 0;
    for (const auto& r : fixtureRecords("notalpha"))
        for (uint32_t u = hexValue(r[0]); u <= hexValue(r[1]); ++u, ++others)
            ASSERT_FALSE(isWideAlpha(static_cast<char16_t>(u))) << std::hex << u;
    EXPECT_GT(others, 1000);
}

TEST(OsCodePageClass, OnlyAsciiDigitsAreDigits) {
    int decimals = 0;
    for (const auto& r : fixtureRecords("decimal"))
        for (uint32_t u = hexValue(r[0]); u <= hexValue(r[1]); ++u, ++decimals)
            ASSERT_EQ(isWideDigit(static_cast<char16_t>(u)), u >= '0' && u <= '9') << std::hex << u;
    EXPECT_GT(decimals, 300);
    for (uint32_t u = 0; u <= 0xFFFF; ++u) {
        if (!(u >= '0' && u <= '9')) {
            ASSERT_FALSE(isWideDigit(static_cast<char16_t>(u))) << std::hex << u;
        }
    }
}

} // namespace
} // namespace Korvane::Os
