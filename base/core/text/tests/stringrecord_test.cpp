// The streamed String record: hand-made byte records read to the expected texts and written back.
#include "base/core/text/fstring.h"
#include "base/core/text/tests/recordtesthelpers.h"
#include "base/core/text/tests/texttesthelpers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Korvane {
namespace {

using RecordTest::Bytes;
using RecordTest::ByteSource;
using RecordTest::contentOf;
using RecordTest::StreamOnlyArchive;
using RecordTest::withCount;
using TextTest::raw16;
using TextTest::raw8;

struct RecordCase {
    const char* name;
    Bytes bytes;
    bool wide;
    std::u16string text; // for 8-bit texts each unit is one byte
    bool canonical;      // written back byte for byte
};

std::u16string bytesAsUnits(const std::string& s) {
    std::u16string units;
    for (unsigned char c : s)
        units.push_back(c);
    return units;
}

const std::vector<RecordCase>& recordCases() {
    static const std::vector<RecordCase> cases = {
        {"empty", withCount(0, {}), false, u"", true},
        {"text8", withCount(4, {0x61, 0x62, 0x63, 0x00}), false, u"abc", true},
        {"text8HighByteKeptAsIs", withCount(2, {0xE9, 0x00}), false, u"\u00E9", true},
        {"wideAscii", withCount(7, {0x61, 0x62, 0x63, 0x00, 0xEF, 0xBB, 0xBF}), true, u"abc", true},
        {"wideNonAscii", withCount(9, {0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0x00, 0xEF, 0xBB, 0xBF}), true, u"\u00E9\u20AC",
         true},
        {"wideSurrogatePair", withCount(8, {0xF0, 0x9F, 0x8E, 0xB9, 0x00, 0xEF, 0xBB, 0xBF}), true, u"\U0001F3B9",
         true},
        {"countThreeIsNeverUtf8", withCount(3, {0xEF, 0xBB, 0xBF}), false, bytesAsUnits("\xEF\xBB\xBF"), false},
        {"noZeroKeepsAllBytes", withCount(3, {0x61, 0x62, 0x63}), false, u"abc", false},
        {"leadingMark", withCount(7, {0xEF, 0xBB, 0xBF, 0x61, 0x62, 0x63, 0x00}), true, u"abc", false},
        {"leadingMarkWithoutZero", withCount(6, {0xEF, 0xBB, 0xBF, 0x61, 0x62, 0x63}), true, u"abc", false},
        {"bothMarksTakesTheEndOne", withCount(8, {0xEF, 0xBB, 0xBF, 0x61, 0x00, 0xEF, 0xBB, 0xBF}), true, u"\uFEFFa",
         false},
        {"emptyUtf8", withCount(4, {0x00, 0xEF, 0xBB, 0xBF}), true, u"", false},
        {"negativeCountIsEmpty", withCount(-5, {}), false, u"", false},
    };
    return cases;
}

void expectText(const String& s, bool wide, const std::u16string& text, const char* name) {
    SCOPED_TRACE(name);
    EXPECT_EQ(s.length(), text.size());
    if (text.empty()) return; // an empty text's width is not part of the record
    if (wide) {
        EXPECT_EQ(raw16(s), text);
    } else {
        std::string bytes;
        for (char16 unit : text)
            bytes.push_back(static_cast<char>(unit));
        EXPECT_EQ(raw8(s), bytes);
    }
}

TEST(TextRecord, ReadsHandMadeRecordsAndWritesCanonicalOnesBackByteForByte) {
    for (const RecordCase& c : recordCases()) {
        SCOPED_TRACE(c.name);
        ByteSource reader(c.bytes);
        String s(u"previous");
        ASSERT_TRUE(s.readFromStreamer(reader.stream));
        expectText(s, c.wide, c.text, c.name);
        EXPECT_EQ(reader.stream.tell(), int64(c.bytes.size()));

        if (!c.canonical) continue;
        FMemoryStream out;
        ASSERT_TRUE(s.writeToStreamer(out));
        EXPECT_EQ(contentOf(out), c.bytes);
    }
}

// An 8-bit text whose first bytes are those of the UTF-8 marker ("\u00EF\u00BB\u00BF" in the 8-bit code
// page) is written in the wide form: written plainly, a reader would take them for the marker and drop them.
TEST(TextRecord, EightBitTextThatBeginsLikeTheMarkerReadsBackWhole) {
    for (const char* text : {"\xEF\xBB\xBF", "\xEF\xBB\xBFword"}) {
        SCOPED_TRACE(text);
        const String original(text);
        FMemoryStream out;
        ASSERT_TRUE(original.writeToStreamer(out));
        ByteSource reader(contentOf(out));
        String back;
        ASSERT_TRUE(back.readFromStreamer(reader.stream));
        ASSERT_EQ(back.length(), original.length());
        for (uint32 i = 0; i < original.length(); ++i)
            EXPECT_EQ(back.getChar16(i), original.getChar16(i)) << i;
    }
}

TEST(TextRecord, TheStreamFormsAreTheSameRecord) {
    Bytes bytes = withCount(7, {0x61, 0x62, 0x63, 0x00, 0xEF, 0xBB, 0xBF});
    ByteSource reader(bytes);
    String s;
    ASSERT_TRUE(s.readFromStream(reader.stream));
    EXPECT_EQ(raw16(s), u"abc");
    FMemoryStream out;
    ASSERT_TRUE(s.writeToStream(out));
    EXPECT_EQ(contentOf(out), bytes);
}

TEST(TextRecord, TheCountFollowsTheStreamersByteOrder) {
    Bytes bytes = withCount(4, {0x61, 0x62, 0x63, 0x00}, true);
    ByteSource reader(bytes);
    reader.stream.byteOrder = FStreamer::kBigEndian;
    String s;
    ASSERT_TRUE(s.readFromStreamer(reader.stream));
    EXPECT_EQ(raw8(s), "abc");

    FMemoryStream out;
    out.byteOrder = FStreamer::kBigEndian;
    ASSERT_TRUE(s.writeToStreamer(out));
    EXPECT_EQ(contentOf(out), bytes);
}

TEST(TextRecord, EmptyTextsOfEitherWidthWriteTheCountZeroAlone) {
    for (bool wide : {false, true}) {
        String s;
        if (wide)
            s.assignFromWide(u"");
        else
            s.assignFrom8("");
        FMemoryStream out;
        ASSERT_TRUE(s.writeToStreamer(out));
        EXPECT_EQ(contentOf(out), withCount(0, {}));
    }
}

TEST(TextRecord, CountLimitIsFiftyThousandBytes) {
    // 50000 is still read.
    Bytes tail(50000, 'x');
    tail.back() = 0;
    ByteSource accepted(withCount(50000, tail));
    String s;
    ASSERT_TRUE(s.readFromStreamer(accepted.stream));
    EXPECT_EQ(s.length(), 49999u);

    // 50001 is skipped whole: the text stays, the record after it is readable.
    Bytes skipped = withCount(50001, Bytes(50001, 'y'));
    Bytes next = withCount(2, {0x7A, 0x00});
    skipped.insert(skipped.end(), next.begin(), next.end());
    ByteSource refused(skipped);
    String t("kept");
    EXPECT_FALSE(t.readFromStreamer(refused.stream));
    EXPECT_EQ(raw8(t), "kept");
    EXPECT_EQ(refused.stream.tell(), 4 + 50001);
    ASSERT_TRUE(t.readFromStreamer(refused.stream));
    EXPECT_EQ(raw8(t), "z");
}

TEST(TextRecord, TextsTooLongToReadBackAreNotWritten) {
    // The longest texts whose records still read back are written; one unit more is refused with
    // nothing written, so a save cannot report success for a text it would lose.
    FMemoryStream out;
    String longest8(std::string(49999, 'x').c_str());
    EXPECT_TRUE(longest8.writeToStreamer(out));
    String tooLong8(std::string(50000, 'x').c_str());
    const int64 before = out.tell();
    EXPECT_FALSE(tooLong8.writeToStreamer(out));
    EXPECT_EQ(out.tell(), before);

    String longestWide(std::u16string(49996, u'y').c_str());
    EXPECT_TRUE(longestWide.writeToStreamer(out));
    String tooLongWide(std::u16string(49997, u'y').c_str());
    const int64 afterWide = out.tell();
    EXPECT_FALSE(tooLongWide.writeToStreamer(out));
    EXPECT_EQ(out.tell(), afterWide);

    out.seek(0, FStreamer::kSeekSet);
    String back;
    ASSERT_TRUE(back.readFromStreamer(out));
    EXPECT_EQ(back.length(), 49999u);
    ASSERT_TRUE(back.readFromStreamer(out));
    EXPECT_EQ(back.length(), 49996u);
    EXPECT_TRUE(back.isWide());
}

TEST(TextRecord, AbsurdCountsAreRefusedWithoutAllocatingOrReading) {
    // Far past the end of a short stream: nothing is read or allocated, the text stays.
    for (int32 count : {0x7FFFFFFF, 1 << 30, 50001}) {
        SCOPED_TRACE(count);
        ByteSource reader(withCount(count, {0x61, 0x62}));
        String s("kept");
        EXPECT_FALSE(s.readFromStreamer(reader.stream));
        EXPECT_EQ(raw8(s), "kept");
    }
}

TEST(TextRecord, TruncatedRecordsFailWithoutReadingPastTheEnd) {
    struct Truncated {
        const char* name;
        Bytes bytes;
        bool countRead; // the text is emptied once the count was read
    };
    const Truncated cases[] = {
        {"noBytes", {}, false},
        {"halfACount", {0x04, 0x00}, false},
        {"countWithoutBytes", withCount(4, {}), true},
        {"shortText", withCount(10, {0x61, 0x62, 0x63}), true},
        {"shortUtf8", withCount(9, {0xC3, 0xA9, 0x00, 0xEF}), true},
    };
    for (const Truncated& c : cases) {
        SCOPED_TRACE(c.name);
        ByteSource reader(c.bytes);
        String s("previous");
        EXPECT_FALSE(s.readFromStreamer(reader.stream));
        if (c.countRead)
            EXPECT_TRUE(s.isEmpty());
        else
            EXPECT_EQ(raw8(s), "previous");
    }
}

TEST(TextRecord, InvalidUtf8BehindAMarkFails) {
    ByteSource reader(withCount(6, {0x61, 0xFF, 0x00, 0xEF, 0xBB, 0xBF}));
    String s;
    EXPECT_FALSE(s.readFromStreamer(reader.stream));
    EXPECT_EQ(reader.stream.tell(), 10);
}

TEST(TextRecord, WritingIntoAFullStreamFails) {
    uint8 block[6] = {};
    for (const char16* text : {u"abc", u"\u00E9"}) {
        FMemoryStream small(block, sizeof(block));
        EXPECT_FALSE(String(text).writeToStreamer(small));
    }
    FMemoryStream small(block, sizeof(block));
    EXPECT_FALSE(String("abcdef").writeToStreamer(small));
    FMemoryStream none(block, 2);
    EXPECT_FALSE(String("").writeToStreamer(none));
}

TEST(TextRecord, RecordsWrittenStraightFromTexts) {
    struct Case {
        const char* name;
        bool (*write)(FStreamer&);
        Bytes expected;
    };
    const Case cases[] = {
        {"8-bit whole", [](FStreamer& s) { return writeText8(s, "abc", -1); }, withCount(4, {0x61, 0x62, 0x63, 0})},
        {"8-bit count", [](FStreamer& s) { return writeText8(s, "abcdef", 2); }, withCount(3, {0x61, 0x62, 0})},
        {"8-bit count past zero", [](FStreamer& s) { return writeText8(s, "ab", 50); }, withCount(3, {0x61, 0x62, 0})},
        {"8-bit null", [](FStreamer& s) { return writeText8(s, nullptr, -1); }, withCount(0, {})},
        {"8-bit none", [](FStreamer& s) { return writeText8(s, "abc", 0); }, withCount(0, {})},
        {"wide whole", [](FStreamer& s) { return writeWideTextUtf8(s, u"ab\u00E9", -1); },
         withCount(8, {0x61, 0x62, 0xC3, 0xA9, 0, 0xEF, 0xBB, 0xBF})},
        {"wide length", [](FStreamer& s) { return writeWideTextUtf8(s, u"abc", 1); },
         withCount(5, {0x61, 0, 0xEF, 0xBB, 0xBF})},
        {"wide null", [](FStreamer& s) { return writeWideTextUtf8(s, nullptr, 3); }, withCount(0, {})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FMemoryStream out;
        EXPECT_TRUE(c.write(out));
        EXPECT_EQ(contentOf(out), c.expected);
    }
}

TEST(TextRecord, ThroughAnObjectArchive) {
    FMemoryStream out;
    StreamOnlyArchive writer(&out, true);
    ASSERT_TRUE(String(u"\u00E9").writeToStreamer(writer));
    ASSERT_TRUE(String("x").writeToStreamer(writer));
    EXPECT_EQ(contentOf(out), [] {
        Bytes b = withCount(6, {0xC3, 0xA9, 0, 0xEF, 0xBB, 0xBF});
        Bytes c = withCount(2, {0x78, 0});
        b.insert(b.end(), c.begin(), c.end());
        return b;
    }());

    out.reset();
    StreamOnlyArchive reader(&out, false);
    String s;
    ASSERT_TRUE(s.readFromStreamer(reader));
    EXPECT_EQ(raw16(s), u"\u00E9");
    ASSERT_TRUE(s.readFromStreamer(reader));
    EXPECT_EQ(raw8(s), "x");
    EXPECT_FALSE(s.readFromStreamer(reader));

    StreamOnlyArchive streamless(nullptr, false);
    EXPECT_FALSE(s.readFromStreamer(streamless));
    EXPECT_FALSE(s.writeToStreamer(streamless));
}

} // namespace
} // namespace Korvane
