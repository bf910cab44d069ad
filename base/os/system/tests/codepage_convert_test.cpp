// Code-page conversions checked against Python's codecs (tests/data/codepage_fixtures.txt).
#include "base/os/system/codepage.h"
#include "base/os/system/tests/codepage_fixtures.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Korvane::Os {
namespace {

using Test::bytesFromHex;
using Test::fixtureRecords;
using Test::hexValue;
using Test::unitsFromHex;

// Converts the whole input with the size conventions: the size query, an exact destination, and one
// unit too small. An empty expected means the conversion must fail.
template <typename OutString, typename InString, typename Convert>
void expectConversion(Convert convert, const InString& input, const std::optional<OutString>& expected) {
    using OutUnit = typename OutString::value_type;
    const auto length = static_cast<int32_t>(input.size());
    if (!expected) {
        EXPECT_EQ(convert(input.data(), length, nullptr, 0), 0);
        std::vector<OutUnit> buffer(input.size() * 4 + 4);
        EXPECT_EQ(convert(input.data(), length, buffer.data(), static_cast<int32_t>(buffer.size())), 0);
        return;
    }
    const auto size = static_cast<int32_t>(expected->size());
    ASSERT_GT(size, 0);
    EXPECT_EQ(convert(input.data(), length, nullptr, 0), size);
    std::vector<OutUnit> exact(expected->size()); // exactly sized, so an overrun is caught
    ASSERT_EQ(convert(input.data(), length, exact.data(), size), size);
    EXPECT_EQ(OutString(exact.begin(), exact.end()), *expected);
    if (size > 1) { // (a size of 0 is the size query)
        std::vector<OutUnit> small(expected->size() - 1);
        EXPECT_EQ(convert(input.data(), length, small.data(), size - 1), 0);
    }
}

auto toWide(uint32_t codePage, bool failOnInvalid) {
    return [=](const char* s, int32_t n, char16_t* d, int32_t size) {
        return multiByteToWide(codePage, failOnInvalid, s, n, d, size);
    };
}

auto fromWide(uint32_t codePage) {
    return
        [=](const char16_t* s, int32_t n, char* d, int32_t size) { return wideToMultiByte(codePage, s, n, d, size); };
}

TEST(OsCodePage1252, DecodesEveryByteAsWindows) {
    const auto& records = fixtureRecords("cp1252");
    ASSERT_EQ(records.size(), 256u);
    for (const auto& r : records) {
        const std::string byte(1, static_cast<char>(hexValue(r[0])));
        const std::u16string expected(1, static_cast<char16_t>(hexValue(r[1])));
        SCOPED_TRACE("byte " + r[0]);
        expectConversion(toWide(kCodePage1252, true), byte, std::optional(expected));
        expectConversion(toWide(kCodePageAnsi, true), byte, std::optional(expected));
    }
}

TEST(OsCodePage1252, EncodesEveryBmpCharacterByTheInverseTable) {
    std::map<char16_t, char> inverse;
    for (const auto& r : fixtureRecords("cp1252"))
        inverse[static_cast<char16_t>(hexValue(r[1]))] = static_cast<char>(hexValue(r[0]));
    ASSERT_EQ(inverse.size(), 256u); // the table is one-to-one
    for (uint32_t u = 0; u <= 0xFFFF; ++u) {
        if (u >= 0xD800 && u <= 0xDFFF) continue;
        const char16_t unit = static_cast<char16_t>(u);
        const auto it = inverse.find(unit);
        const char expected = it == inverse.end() ? '?' : it->second;
        char out[2] = {'x', 'x'};
        ASSERT_EQ(wideToMultiByte(kCodePage1252, &unit, 1, out, 2), 1) << std::hex << u;
        ASSERT_EQ(out[0], expected) << std::hex << u;
        ASSERT_EQ(out[1], 'x');
    }
}

TEST(OsCodePageLatin1, MapsBytesToTheSameCodePoints) {
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        char16_t unit = 0;
        ASSERT_EQ(multiByteToWide(kCodePageLatin1, true, &byte, 1, &unit, 1), 1);
        EXPECT_EQ(unit, b);
        char back = 0;
        ASSERT_EQ(wideToMultiByte(kCodePageLatin1, &unit, 1, &back, 1), 1);
        EXPECT_EQ(back, byte);
    }
}

TEST(OsCodePageUtf8, DecodesLikePythonStrictAndReplacing) {
    const auto& records = fixtureRecords("u8");
    ASSERT_GT(records.size(), 100u);
    for (const auto& r : records) {
        const std::string input = bytesFromHex(r[0]);
        if (input.empty()) continue; // an empty explicit length is refused (see RejectsBadArguments)
        SCOPED_TRACE("utf-8 input " + r[0]);
        const std::optional<std::u16string> strict = r[1] == "FAIL" ? std::nullopt : std::optional(unitsFromHex(r[1]));
        expectConversion(toWide(kCodePageUtf8, true), input, strict);
        expectConversion(toWide(kCodePageUtf8, false), input, std::optional(unitsFromHex(r[2])));
    }
}

TEST(OsCodePageUtf8, ValidTextRoundTrips) {
    int checked = 0;
    for (const auto& r : fixtureRecords("u8")) {
        if (r[1] == "FAIL" || r[1] == "-") continue;
        SCOPED_TRACE("utf-8 input " + r[0]);
        expectConversion(fromWide(kCodePageUtf8), unitsFromHex(r[1]), std::optional(bytesFromHex(r[0])));
        ++checked;
    }
    EXPECT_GT(checked, 50);
}

TEST(OsCodePage, EncodesUtf16LikePython) {
    const auto& records = fixtureRecords("u16");
    ASSERT_GT(records.size(), 100u);
    for (const auto& r : records) {
        const std::u16string input = unitsFromHex(r[0]);
        if (input.empty()) continue;
        SCOPED_TRACE("utf-16 input " + r[0]);
        expectConversion(fromWide(kCodePageUtf8), input, std::optional(bytesFromHex(r[1])));
        expectConversion(fromWide(kCodePage1252), input, std::optional(bytesFromHex(r[2])));
        expectConversion(fromWide(kCodePageAnsi), input, std::optional(bytesFromHex(r[2])));
        expectConversion(fromWide(kCodePageLatin1), input, std::optional(bytesFromHex(r[3])));
    }
}

TEST(OsCodePage, TerminatedSourceIsConvertedWithItsTerminator) {
    // Stops at the first terminator; it is converted and counted.
    const char utf8[] = "h\xC3\xA9\0tail";
    EXPECT_EQ(multiByteToWide(kCodePageUtf8, true, utf8, -1, nullptr, 0), 3);
    char16_t wide[3] = {1, 1, 1};
    ASSERT_EQ(multiByteToWide(kCodePageUtf8, true, utf8, -1, wide, 3), 3);
    EXPECT_EQ(std::u16string(wide, 3), std::u16string(u"h\u00E9\0", 3));
    EXPECT_EQ(multiByteToWide(kCodePageUtf8, true, utf8, -1, wide, 2), 0);

    const char16_t text[] = u"h\u20AC\0tail";
    EXPECT_EQ(wideToMultiByte(kCodePageAnsi, text, -1, nullptr, 0), 3);
    char ansi[3] = {1, 1, 1};
    ASSERT_EQ(wideToMultiByte(kCodePageAnsi, text, -1, ansi, 3), 3);
    EXPECT_EQ(std::string(ansi, 3), std::string("h\x80\0", 3));
    EXPECT_EQ(wideToMultiByte(kCodePageUtf8, text, -1, nullptr, 0), 5);
    EXPECT_EQ(wideToMultiByte(kCodePageUtf8, text, -1, ansi, 3), 0);

    // Only a terminator: one unit.
    EXPECT_EQ(multiByteToWide(kCodePageAnsi, true, "", -1, wide, 3), 1);
    EXPECT_EQ(wide[0], 0);
}

TEST(OsCodePage, RejectsBadArguments) {
    const char text[] = "abc";
    const char16_t wtext[] = u"abc";
    char16_t wide[8];
    char narrow[8];
    struct Case {
        uint32_t codePage;
        bool nullSource;
        int32_t srcLength;
        bool nullDestination;
        int32_t dstSize;
    };
    const Case cases[] = {
        {437, false, 3, false, 8},
        {1, false, 3, false, 8},
        {kCodePageUtf8, true, 3, false, 8},
        {kCodePageUtf8, false, 0, false, 8},
        {kCodePageUtf8, false, -2, false, 8},
        {kCodePageUtf8, false, 3, false, -1},
        {kCodePageUtf8, false, 3, true, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "code page " << c.codePage << " length " << c.srcLength << " size "
                                        << c.dstSize);
        EXPECT_EQ(multiByteToWide(c.codePage, false, c.nullSource ? nullptr : text, c.srcLength,
                                  c.nullDestination ? nullptr : wide, c.dstSize),
                  0);
        EXPECT_EQ(wideToMultiByte(c.codePage, c.nullSource ? nullptr : wtext, c.srcLength,
                                  c.nullDestination ? nullptr : narrow, c.dstSize),
                  0);
    }
}

} // namespace
} // namespace Korvane::Os
