// Number and message formatting of String: printf forms with the 64-bit conventions, the decimal
// forms of integers and doubles, tagged values, and the numbering of names.
#include "base/core/attributes/attrvariant.h"
#include "base/core/attributes/iattributes.h"
#include "base/core/text/fstring.h"
#include "base/core/text/tests/texttesthelpers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>

namespace Korvane {
namespace {

using TextTest::raw16;
using TextTest::raw8;
using TextTest::widen;

TEST(TextFormatPrintf, SixtyFourBitForms) {
    String s;
    s.printf8("%I64d|%I64u|%I64x|%I64X", std::numeric_limits<int64>::min(), std::numeric_limits<uint64>::max(),
              int64(0x123456789ABCDEF0), int64(-1));
    EXPECT_EQ(raw8(s), "-9223372036854775808|18446744073709551615|123456789abcdef0|FFFFFFFFFFFFFFFF");
    s.printfWide(u"%I64d/%5I64d/%-5I64d|", int64(1) << 40, int64(7), int64(-7));
    EXPECT_EQ(raw16(s), u"1099511627776/    7/-7   |");
    // "%lld" is 64-bit as well.
    s.printf8("%lld|%llx", -5000000000LL, 0xFFFFFFFFFULL);
    EXPECT_EQ(raw8(s), "-5000000000|fffffffff");
    // "%ld" and "%I32d" are 32-bit, as in the Microsoft convention.
    s.printf8("%ld %I32u %hd %hhu -%lu/%lu", int32(-2), uint32(4000000000u), 70000, 258, uint32(3), uint32(4));
    EXPECT_EQ(raw8(s), "-2 4000000000 4464 2 -3/4");
}

TEST(TextFormatPrintf, ConversionsOfBothForms) {
    String s;
    s.printf8("[%5.2f] [%-4s] [%c] [%03d] [%+d] [%x] [%o] [%e] [%g] [%%] [%.2s] [%*d] [%-*d]", 3.14159, "ab", 'z', 7, 5,
              255u, 8u, 1500.0, 0.0001, "xyz", 4, 1, 3, 2);
    EXPECT_EQ(raw8(s), "[ 3.14] [ab  ] [z] [007] [+5] [ff] [10] [1.500000e+03] [0.0001] [%] [xy] [   1] [2  ]");

    // 8-bit form: %S and %ls take 16-bit text, narrowed through the ANSI code page.
    s.printf8("%s|%S|%ls|%C|%lc|%s", "a\x80", u"\u20AC!", u"\u00E9", u'\u20AC', u'\u4E00', nullptr);
    EXPECT_EQ(raw8(s), "a\x80|\x80!|\xE9|\x80|?|(null)");

    // 16-bit form: %s and %c take 16-bit text, %S and %hs 8-bit text, widened through the ANSI code page.
    s.printfWide(u"%s|%S|%hs|%c|%C|%3c|%-6s|", u"\u4E00\u00E9", "\x80", "x", u'\u20AC', '\x80', u'q', u"ab");
    EXPECT_EQ(raw16(s), u"\u4E00\u00E9|\u20AC|x|\u20AC|\u20AC|  q|ab    |");

    s.printf8("%p", reinterpret_cast<void*>(uintptr_t(0xABCDEF)));
    EXPECT_EQ(raw8(s), "0000000000ABCDEF");
}

TEST(TextFormatPrintf, ResultWidthAndSize) {
    String s(u"wide");
    s.printf8("%d", 42);
    EXPECT_EQ(raw8(s), "42"); // the 8-bit forms make the string 8-bit
    s.printfWide(u"%d", 43);
    EXPECT_EQ(raw16(s), u"43");

    // An empty result frees the buffer.
    s.printf8("%s", "");
    EXPECT_EQ(s.rawBuffer(), nullptr);
    EXPECT_FALSE(s.isWide());
    s.printf8(nullptr);
    EXPECT_TRUE(s.isEmpty());

    // Output is cut after 4095 characters, in both forms.
    std::string long8(5000, 'x');
    s.printf8("%s", long8.c_str());
    EXPECT_EQ(s.length(), 4095u);
    EXPECT_EQ(raw8(s), long8.substr(0, 4095));
    std::u16string long16(5000, u'y');
    s.printfWide(u"ab%s", long16.c_str());
    EXPECT_EQ(s.length(), 4095u);
    EXPECT_EQ(raw16(s), u"ab" + long16.substr(0, 4093));
    s.printf8("%5000d|", 1);
    EXPECT_EQ(s.length(), 4095u);

    // The result is measured up to its first zero.
    s.printf8("ab%cde", 0);
    EXPECT_EQ(raw8(s), "ab");

    // Arguments may come from the string being formatted.
    String own("me");
    own.printf8("%s and %s", own.text8(), own.text8());
    EXPECT_EQ(raw8(own), "me and me");
}

TEST(TextFormatPrintf, RefusedAndUnknownConversions) {
    String s;
    int target = 12345;
    s.printf8("a%nb%d", &target, 7);
    EXPECT_EQ(raw8(s), "ab7");
    EXPECT_EQ(target, 12345); // %n writes nothing
    // An unknown conversion ends the output: its argument cannot be read safely.
    s.printf8("x%qy%s", 1, "never");
    EXPECT_EQ(raw8(s), "x");
    s.printf8("tail %");
    EXPECT_EQ(raw8(s), "tail ");
}

TEST(TextFormatPrintf, IntoCallersBuffer) {
    char16 buffer[64];
    EXPECT_EQ(String::sprintfWide(buffer, u"%lf", 1.5), 8);
    EXPECT_EQ(std::u16string(buffer), u"1.500000");
    EXPECT_EQ(String::sprintfWide(buffer, u"%c%02u", u'#', 7u), 3);
    EXPECT_EQ(std::u16string(buffer), u"#07");
}

TEST(TextFormatNumbers, Int64InTheCurrentWidth) {
    String narrow("x");
    narrow.printInt64(std::numeric_limits<int64>::min());
    EXPECT_EQ(raw8(narrow), "-9223372036854775808");
    narrow.printInt64(0);
    EXPECT_EQ(raw8(narrow), "0");

    String wide;
    wide.printInt64(std::numeric_limits<int64>::max());
    EXPECT_EQ(raw16(wide), u"9223372036854775807");
    String emptyNarrow("");
    emptyNarrow.printInt64(-12);
    EXPECT_EQ(raw8(emptyNarrow), "-12");
}

TEST(TextFormatNumbers, DoubleWithTrailingZerosCut) {
    struct Case {
        double value;
        const char8* expected;
    };
    const Case cases[] = {
        {3.0, "3.0"},     {0.5, "0.5"},     {1234.5678, "1234.5678"}, {-1.0, "-1.0"},     {1.5, "1.5"}, {2.0, "2.0"},
        {100.0, "100.0"}, {-0.25, "-0.25"}, {0.1234567, "0.123457"},  {1e6, "1000000.0"}, {0.0, "0.0"}, {1e-7, "0.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        String narrow("");
        narrow.printDouble(c.value);
        EXPECT_EQ(raw8(narrow), c.expected);
        String wide;
        wide.printDouble(c.value);
        EXPECT_EQ(raw16(wide), widen(c.expected));
    }
    String inf("");
    inf.printDouble(std::numeric_limits<double>::infinity());
    EXPECT_EQ(raw8(inf), "inf"); // no point: stored as formatted
}

TEST(TextFormatNumbers, DoubleAgreesWithIndependentFixture) {
    // Fixture made with Python's % formatting (independent of the C library).
    std::ifstream file(KR_TEST_DATA_DIR "/text/tests/data/textformat_doubles.txt");
    ASSERT_TRUE(file.is_open());
    std::string line;
    int checked = 0;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string hex, expected;
        ASSERT_TRUE(std::getline(fields, hex, '\t') && std::getline(fields, expected));
        double value = std::strtod(hex.c_str(), nullptr);
        String s("");
        s.printDouble(value);
        EXPECT_EQ(raw8(s), expected) << hex;
        ++checked;
    }
    EXPECT_GT(checked, 50);
}

TEST(TextFormatVariant, FromTaggedValues) {
    String s("old");
    AttrVariant owned;
    owned.copyConstruct(AttrVariant::fromString8("copied")); // type 20: an owned 8-bit text
    ASSERT_EQ(owned.type, AttrVariant::kString8 | AttrVariant::kOwner);
    EXPECT_TRUE(s.fromVariant(owned));
    EXPECT_EQ(raw8(s), "copied");
    EXPECT_NE(s.rawBuffer(), owned.string8); // a copy; the value keeps its text and ownership
    EXPECT_TRUE(owned.isOwned());
    EXPECT_STREQ(owned.string8, "copied");

    EXPECT_TRUE(s.fromVariant(AttrVariant::initString16(u"w\u00E9")));
    EXPECT_EQ(raw16(s), u"w\u00E9");
    EXPECT_TRUE(s.fromVariant(AttrVariant::constructInt(-5)));
    EXPECT_EQ(raw16(s), u"-5"); // numbers keep the current width
    EXPECT_TRUE(s.fromVariant(AttrVariant::constructFloat(2.5)));
    EXPECT_EQ(raw16(s), u"2.5");
    EXPECT_TRUE(s.fromVariant(AttrVariant::fromString8(nullptr)));
    EXPECT_TRUE(s.isEmpty());
    EXPECT_FALSE(s.isWide());

    String t(u"keep width");
    AttrVariant object;
    object.type = AttrVariant::kObject; // an object value (null pointer, nothing to release)
    EXPECT_FALSE(t.fromVariant(object));
    EXPECT_TRUE(t.isEmpty());
    EXPECT_TRUE(t.isWide());
    EXPECT_FALSE(t.fromVariant(AttrVariant()));

    // The constructor from a tagged value starts wide.
    String fromInt{AttrVariant::constructInt(77)};
    EXPECT_EQ(raw16(fromInt), u"77");
}

// A one-level attribute list that keeps owning copies of the values it is given.
class MapAttributes : public IAttributes {
public:
    std::map<std::string, AttrVariant> values;
    tresult queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }
    tresult setValue(const char8* name, const AttrVariant& value) override {
        values[name] = value;
        return kResultOk;
    }
    tresult queueValue(const char8*, const AttrVariant&) override { return kResultFalse; }
    tresult setBinary(const char8*, const void*, uint32, bool) override { return kResultOk; }
    tresult getValue(const char8* name, AttrVariant& value) override {
        auto it = values.find(name);
        if (it == values.end()) return kResultFalse;
        value = it->second;
        return kResultOk;
    }
    tresult unqueueValue(const char8*, AttrVariant&) override { return kResultFalse; }
    int32 getQueueCount(const char8*) override { return 0; }
    tresult resetQueue(const char8*) override { return kResultFalse; }
    tresult resetAllQueues() override { return kResultOk; }
    tresult getBinary(const char8*, void*, uint32) override { return kResultFalse; }
    uint32 getBinarySize(const char8*) override { return 0; }
};

TEST(TextFormatVariant, ThroughAnAttributeList) {
    MapAttributes list;
    String wide(u"na\u00EFve");
    EXPECT_TRUE(wide.writeToAttributes(&list, "name"));
    EXPECT_EQ(list.values["name"].getType(), AttrVariant::kString16);
    EXPECT_TRUE(list.values["name"].isOwned()); // the list holds its own copy
    EXPECT_NE(static_cast<const void*>(list.values["name"].string16), wide.rawBuffer());

    String empty8("");
    EXPECT_TRUE(empty8.writeToAttributes(&list, "empty")); // an empty text is stored, not removed
    EXPECT_EQ(list.values["empty"].getType(), AttrVariant::kString8);

    String read("unchanged");
    EXPECT_FALSE(read.readFromAttributes(&list, "missing"));
    EXPECT_EQ(raw8(read), "unchanged");
    EXPECT_TRUE(read.readFromAttributes(&list, "name"));
    EXPECT_EQ(raw16(read), u"na\u00EFve");

    list.values["count"] = AttrVariant::constructInt(12);
    EXPECT_TRUE(read.readFromAttributes(&list, "count"));
    EXPECT_EQ(raw16(read), u"12");
    EXPECT_FALSE(read.readFromAttributes(nullptr, "count"));
    EXPECT_FALSE(read.writeToAttributes(nullptr, "count"));
}

TEST(TextFormatVariant, MoveBufferIntoValue) {
    String wide(u"abc");
    const void* block = wide.rawBuffer();
    AttrVariant value = AttrVariant::constructInt(1);
    wide.moveToVariant(value);
    EXPECT_EQ(value.type, AttrVariant::kString16 | AttrVariant::kOwner);
    EXPECT_EQ(static_cast<const void*>(value.string16), block);
    EXPECT_EQ(wide.rawBuffer(), nullptr);
    EXPECT_EQ(wide.length(), 0u);
    EXPECT_TRUE(wide.isWide());

    String narrow("xy");
    narrow.moveToVariant(value); // the previous owned text is freed first (checked by the sanitizer)
    EXPECT_EQ(value.type, AttrVariant::kString8 | AttrVariant::kOwner);
    EXPECT_STREQ(value.string8, "xy");

    String empty;
    empty.moveToVariant(value);
    EXPECT_EQ(value.type, AttrVariant::kString16);
    ASSERT_NE(value.string16, nullptr);
    EXPECT_EQ(value.string16[0], 0);
    EXPECT_FALSE(value.isOwned());
    String emptyNarrow("");
    emptyNarrow.moveToVariant(value);
    EXPECT_EQ(value.type, AttrVariant::kString8);
    EXPECT_STREQ(value.string8, "");
}

TEST(TextFormatNumbering, BumpTrailingNumber) {
    struct Case {
        const char16* text;
        uint32 width;
        char16 separator;
        int64 minNumber;
        bool applyOnlyFormat;
        const char16* expected;
    };
    const Case cases[] = {
        {u"Macro", 2, u' ', 1, false, u"Macro 01"},
        {u"Macro 01", 2, u' ', 1, false, u"Macro 02"},
        {u"Macro 9", 2, u' ', 1, false, u"Macro 10"},
        {u"", 2, u' ', 1, false, u"01"},
        {u"12", 2, u' ', 1, false, u"13"},
        {u"Macro 7", 2, u' ', 1, true, u"Macro 07"},
        {u"Layer", 0, u' ', 2, false, u"Layer 2"},
        {u"Name 5", 2, u'#', 1, false, u"Name #06"},
        {u"Take 3", 2, u' ', 1, false, u"Take 04"},
        {u"Take3", 2, u' ', 1, false, u"Take 04"},
        {u"Take 3", 2, 0, 1, false, u"Take 04"} /* no separator: the space stays */,
        {u"Take 3", 4, u' ', 50, false, u"Take 0050"},
        {u"x99", 1, u'-', 1, false, u"x-100"},
        {u"Take 0", 3, u' ', 1, true, u"Take 001"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.expected, c.expected + std::char_traits<char16>::length(c.expected)));
        String wide(c.text);
        EXPECT_TRUE(wide.bumpTrailingNumber(c.width, c.separator, c.minNumber, c.applyOnlyFormat));
        EXPECT_EQ(raw16(wide), c.expected);

        String narrow(c.text);
        ASSERT_TRUE(narrow.toMultiByte(0));
        EXPECT_TRUE(narrow.bumpTrailingNumber(c.width, c.separator, c.minNumber, c.applyOnlyFormat));
        EXPECT_EQ(widen(raw8(narrow)), c.expected);
    }
}

TEST(TextFormatNumbering, LimitsAndSeparatorConversion) {
    String s("Macro 5");
    EXPECT_FALSE(s.bumpTrailingNumber(33, u' ', 1));
    EXPECT_EQ(raw8(s), "Macro 5");
    EXPECT_TRUE(s.bumpTrailingNumber(32, u' ', 1));
    EXPECT_EQ(raw8(s), "Macro " + std::string(31, '0') + "6");

    // On 8-bit text the separator goes through the ANSI code page, both to compare and to write.
    String euro("Price\x80"
                "7");
    EXPECT_TRUE(euro.bumpTrailingNumber(2, u'\u20AC', 1));
    EXPECT_EQ(raw8(euro), "Price\x80"
                          "08");
    String name("Name");
    EXPECT_TRUE(name.bumpTrailingNumber(2, u'\u2013', 1));
    EXPECT_EQ(raw8(name), "Name\x96"
                          "01");

    // The number prints as its low 32 bits, unsigned.
    String big("n 4294967295");
    EXPECT_TRUE(big.bumpTrailingNumber(0, u' ', 1));
    EXPECT_EQ(raw8(big), "n 0");
}

} // namespace
} // namespace Korvane
