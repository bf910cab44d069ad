// Canonical composition checked against Python's unicodedata NFC (tests/data/codepage_fixtures.txt).
#include "base/os/system/codepage.h"
#include "base/os/system/tests/codepage_fixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Korvane::Os {
namespace {

using Test::fixtureRecords;
using Test::unitsFromHex;

std::u16string compose(const std::u16string& text) {
    const auto length = static_cast<int32_t>(text.size());
    const int32_t size = foldPrecomposed(text.data(), length, nullptr, 0);
    if (size <= 0) return u"<failed>";
    std::vector<char16_t> out(static_cast<size_t>(size)); // exactly sized, so an overrun is caught
    if (foldPrecomposed(text.data(), length, out.data(), size) != size) return u"<size changed>";
    return std::u16string(out.begin(), out.end());
}

TEST(OsCodePageCompose, MatchesUnicodeCanonicalComposition) {
    const auto& records = fixtureRecords("nfc");
    ASSERT_GT(records.size(), 2000u);
    for (const auto& r : records) {
        const std::u16string input = unitsFromHex(r[0]);
        const std::u16string expected = unitsFromHex(r[1]);
        ASSERT_EQ(compose(input), expected) << "input " << r[0];
    }
}

TEST(OsCodePageCompose, ComposesHangulArithmetically) {
    EXPECT_EQ(compose(u"\u1100\u1161"), u"\uAC00");
    EXPECT_EQ(compose(u"\u1100\u1161\u11A8"), u"\uAC01");
    EXPECT_EQ(compose(u"\uAC00\u11A8"), u"\uAC01");
    EXPECT_EQ(compose(u"\uAC01\u11A8"), u"\uAC01\u11A8"); // already has a trailing consonant
    EXPECT_EQ(compose(u"\u1112\u1175\u11C2"), u"\uD7A3");
    // Just outside the ranges of consonants and vowels that combine.
    EXPECT_EQ(compose(u"\uAC00\u11A7"), u"\uAC00\u11A7");
    EXPECT_EQ(compose(u"\u1100\u1176"), u"\u1100\u1176");
    EXPECT_EQ(compose(u"\u1113\u1161"), u"\u1113\u1161");
}

TEST(OsCodePageCompose, KeepsUnpairedSurrogatesAndComposesAroundThem) {
    EXPECT_EQ(compose(u"\xD800"
                      u"a\u0301\xDC00"),
              u"\xD800\u00E1\xDC00");
    EXPECT_EQ(compose(u"a\xDC00\u0301"), u"a\xDC00\u0301"); // a surrogate is a starter that blocks
    // A composition between characters outside the 16-bit range.
    EXPECT_EQ(compose(u"\U00011099\U000110BA"), u"\U0001109A");
}

TEST(OsCodePageCompose, SizeQueryTellsWhetherTextIsComposedAlready) {
    const std::u16string composed = u"Gr\u00FC\u00DFe \u00C5 \u4E16 plain";
    EXPECT_EQ(foldPrecomposed(composed.data(), static_cast<int32_t>(composed.size()), nullptr, 0),
              static_cast<int32_t>(composed.size()));
    const std::u16string decomposed = u"\u00C5\u0301 a\u0323\u0302";
    EXPECT_EQ(foldPrecomposed(decomposed.data(), static_cast<int32_t>(decomposed.size()), nullptr, 0), 3);
}

TEST(OsCodePageCompose, RejectsBadArgumentsAndShortDestinations) {
    const std::u16string text = u"e\u0301e\u0301";
    char16_t out[4];
    EXPECT_EQ(foldPrecomposed(text.data(), 0, out, 4), 0);
    EXPECT_EQ(foldPrecomposed(text.data(), -1, out, 4), 0);
    EXPECT_EQ(foldPrecomposed(nullptr, 4, out, 4), 0);
    EXPECT_EQ(foldPrecomposed(text.data(), 4, nullptr, 4), 0);
    EXPECT_EQ(foldPrecomposed(text.data(), 4, out, -1), 0);
    EXPECT_EQ(foldPrecomposed(text.data(), 4, out, 1), 0);
    ASSERT_EQ(foldPrecomposed(text.data(), 4, out, 2), 2);
    EXPECT_EQ(std::u16string(out, 2), u"\u00E9\u00E9");
}

} // namespace
} // namespace Korvane::Os
