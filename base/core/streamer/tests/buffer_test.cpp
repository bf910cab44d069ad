#include "base/core/streamer/buffer.h"

#include "base/core/text/fstring.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace Korvane;

namespace {

using Bytes = std::vector<uint8>;

Bytes filled(const Buffer& b) {
    return Bytes(b.getMemory(), b.getMemory() + b.getFillSize());
}
Bytes whole(const Buffer& b) {
    return Bytes(b.getMemory(), b.getMemory() + b.getSize());
}

Buffer make(const Bytes& bytes) {
    return Buffer(bytes.data(), static_cast<uint32>(bytes.size()));
}

} // namespace

TEST(PlatformBuffer, Construction) {
    Buffer empty;
    EXPECT_EQ(empty.getMemory(), nullptr);
    EXPECT_EQ(empty.getSize(), 0u);
    EXPECT_EQ(empty.getGrowthStep(), 4096u);

    Buffer copy = make({1, 2, 3});
    EXPECT_EQ(copy.getSize(), 3u);
    EXPECT_EQ(copy.getFillSize(), 3u);
    EXPECT_EQ(whole(copy), (Bytes{1, 2, 3}));

    Buffer set(4, 0xAB);
    EXPECT_EQ(set.getFillSize(), 0u);
    EXPECT_EQ(whole(set), Bytes(4, 0xAB));

    Buffer raw(5);
    EXPECT_EQ(raw.getSize(), 5u);
    EXPECT_EQ(raw.getFillSize(), 0u);

    Buffer zero(0u);
    EXPECT_EQ(zero.getMemory(), nullptr);
}

TEST(PlatformBuffer, CopyAssignmentAndEquality) {
    Buffer a(4, 0x11);
    a.setFillSize(2);
    a.setGrowthStep(16);
    Buffer b(a);
    EXPECT_EQ(b.getFillSize(), 2u);
    EXPECT_EQ(b.getGrowthStep(), 16u);
    EXPECT_NE(b.getMemory(), a.getMemory());
    EXPECT_TRUE(a == b);

    // Equality looks at the whole memory, not the fill.
    Buffer c(4, 0x11);
    EXPECT_TRUE(a == c);
    *c.byteAt(3) = 0x12;
    EXPECT_FALSE(a == c);
    EXPECT_FALSE(a == Buffer(5, 0x11));

    Buffer d = make({9});
    d = a;
    EXPECT_EQ(whole(d), whole(a));
    EXPECT_EQ(d.getFillSize(), 2u);
    d = d;
    EXPECT_EQ(whole(d), whole(a));
    d = Buffer();
    EXPECT_EQ(d.getMemory(), nullptr);
    EXPECT_EQ(d.getFillSize(), 0u);
}

TEST(PlatformBuffer, PutGrowsInWholeSteps) {
    Buffer b;
    EXPECT_TRUE(b.put(static_cast<uint8>(7)));
    EXPECT_EQ(b.getSize(), 4096u);
    EXPECT_EQ(b.getFillSize(), 1u);
    for (int i = 1; i < 4097; ++i)
        b.put(static_cast<uint8>(i));
    EXPECT_EQ(b.getSize(), 8192u);
    EXPECT_EQ(b.getFillSize(), 4097u);
    EXPECT_EQ(*b.byteAt(4096), static_cast<uint8>(4096));

    Buffer stepless;
    stepless.setGrowthStep(0);
    stepless.put(static_cast<char16>(0x0102));
    EXPECT_EQ(stepless.getGrowthStep(), 4096u);
    EXPECT_EQ(filled(stepless), (Bytes{0x02, 0x01})); // machine order

    Buffer small;
    small.setGrowthStep(10);
    const uint8 block[12] = {};
    EXPECT_TRUE(small.put(block, 12));
    EXPECT_EQ(small.getSize(), 20u);
    EXPECT_FALSE(small.put(nullptr, 3));
    EXPECT_EQ(small.getFillSize(), 12u);
}

TEST(PlatformBuffer, PutOfItsOwnBytesSurvivesReallocation) {
    Buffer b;
    b.setGrowthStep(4);
    b.put("abcd", 4);
    EXPECT_TRUE(b.put(b.getMemory(), 4));
    EXPECT_EQ(filled(b), (Bytes{'a', 'b', 'c', 'd', 'a', 'b', 'c', 'd'}));
}

TEST(PlatformBuffer, SetSizeGrowAndFill) {
    Buffer b = make({1, 2, 3, 4, 5});
    EXPECT_TRUE(b.setSize(3));
    EXPECT_EQ(b.getFillSize(), 3u);
    EXPECT_EQ(whole(b), (Bytes{1, 2, 3}));
    EXPECT_TRUE(b.setSize(6));
    EXPECT_EQ(b.getFillSize(), 3u);
    EXPECT_EQ(Bytes(b.getMemory(), b.getMemory() + 3), (Bytes{1, 2, 3}));

    EXPECT_FALSE(b.setFillSize(7));
    EXPECT_TRUE(b.setFillSize(6));
    b.setFillSize(2);
    b.fillRest(0xEE);
    EXPECT_EQ(whole(b), (Bytes{1, 2, 0xEE, 0xEE, 0xEE, 0xEE}));
    b.fillAll(0);
    EXPECT_EQ(whole(b), Bytes(6, 0));

    EXPECT_TRUE(b.trimToFill());
    EXPECT_EQ(b.getSize(), 2u);
    b.setFillSize(0);
    EXPECT_TRUE(b.trimToFill());
    EXPECT_EQ(b.getMemory(), nullptr);

    EXPECT_TRUE(b.grow(1));
    EXPECT_EQ(b.getSize(), 4096u);
    EXPECT_TRUE(b.grow(4096));
    EXPECT_EQ(b.getSize(), 4096u);
    EXPECT_TRUE(b.grow(4097));
    EXPECT_EQ(b.getSize(), 8192u);
    EXPECT_TRUE(b.setSize(0));
    EXPECT_EQ(b.getSize(), 0u);
}

TEST(PlatformBuffer, TextAppendAndPrepend) {
    Buffer b;
    EXPECT_TRUE(b.appendText8("bc"));
    EXPECT_TRUE(b.prependText8("a"));
    EXPECT_TRUE(b.appendText8(""));
    EXPECT_FALSE(b.appendText8(nullptr));
    EXPECT_FALSE(b.prependText8(""));
    EXPECT_FALSE(b.prependText8(nullptr));
    EXPECT_EQ(filled(b), (Bytes{'a', 'b', 'c'}));
    EXPECT_TRUE(b.prependByte('>'));
    EXPECT_EQ(filled(b), (Bytes{'>', 'a', 'b', 'c'}));

    Buffer w;
    EXPECT_TRUE(w.appendText16(u"b"));
    EXPECT_TRUE(w.prependText16(u"\u00E9"));
    EXPECT_TRUE(w.prependChar16(u'x'));
    EXPECT_FALSE(w.prependText16(u""));
    EXPECT_FALSE(w.appendText16(nullptr));
    EXPECT_EQ(filled(w), (Bytes{'x', 0, 0xE9, 0, 'b', 0}));
}

TEST(PlatformBuffer, PutStringWritesUtf16WithTerminator) {
    Buffer b;
    String narrow("a\xE9"); // 8-bit text in the ANSI code page
    EXPECT_TRUE(b.putString(narrow));
    EXPECT_TRUE(narrow.isWide()); // converted in place
    String wide(u"\u20AC");
    EXPECT_TRUE(b.putString(wide));
    String empty;
    EXPECT_TRUE(b.putString(empty));
    EXPECT_EQ(filled(b), (Bytes{'a', 0, 0xE9, 0, 0, 0, 0xAC, 0x20, 0, 0, 0, 0}));
}

TEST(PlatformBuffer, ShiftTail) {
    Buffer b = make({1, 2, 3, 4, 5});
    EXPECT_TRUE(b.shiftTail(1, 2));
    EXPECT_EQ(b.getFillSize(), 7u);
    EXPECT_EQ(b.getSize(), 4096u);
    EXPECT_EQ(b.getMemory()[0], 1);
    EXPECT_EQ(Bytes(b.getMemory() + 3, b.getMemory() + 7), (Bytes{2, 3, 4, 5}));

    Buffer c = make({1, 2, 3, 4, 5});
    EXPECT_TRUE(c.shiftTail(1, -2));
    EXPECT_EQ(filled(c), (Bytes{1, 4, 5}));
    EXPECT_FALSE(c.shiftTail(2, -2)); // reaches beyond the fill
    EXPECT_FALSE(c.shiftTail(0, -3)); // the fill is not larger than the amount
    EXPECT_FALSE(c.shiftTail(0, INT32_MIN));
    EXPECT_EQ(filled(c), (Bytes{1, 4, 5}));
}

TEST(PlatformBuffer, ShiftContents) {
    struct Case {
        int32 amount;
        Bytes result;
    } cases[] = {
        {2, {0xFF, 0xFF, 1, 2}}, {-1, {2, 3, 4, 0xFF}},       {4, Bytes(4, 0xFF)},
        {-9, Bytes(4, 0xFF)},    {INT32_MIN, Bytes(4, 0xFF)}, {0, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.amount);
        Buffer b = make({1, 2, 3, 4});
        b.setFillSize(1);
        b.shiftContents(c.amount, 0xFF);
        EXPECT_EQ(whole(b), c.result);
        EXPECT_EQ(b.getFillSize(), 1u);
    }
}

TEST(PlatformBuffer, CopyWithin) {
    Buffer b = make({1, 2, 3, 4, 5});
    EXPECT_TRUE(b.copyWithin(0, 1, 3)); // overlapping, target inside the source
    EXPECT_EQ(whole(b), (Bytes{1, 1, 2, 3, 5}));
    EXPECT_TRUE(b.copyWithin(3, 0, 2));
    EXPECT_EQ(whole(b), (Bytes{3, 5, 2, 3, 5}));
    EXPECT_TRUE(b.copyWithin(0, 4, 3)); // grows to exactly 7 bytes
    EXPECT_EQ(b.getSize(), 7u);
    EXPECT_EQ(whole(b), (Bytes{3, 5, 2, 3, 3, 5, 2}));
    EXPECT_EQ(b.getFillSize(), 5u);
    EXPECT_FALSE(b.copyWithin(0, 1, 0));
    EXPECT_FALSE(b.copyWithin(5, 0, 3));
    EXPECT_FALSE(b.copyWithin(UINT32_MAX, 0, 2));
}

TEST(PlatformBuffer, ReadNextAndByteAt) {
    Buffer b = make({1, 2, 3, 4, 5, 6, 7, 8});
    b.setFillSize(5);
    uint8 dest[10] = {};
    EXPECT_EQ(b.readNext(dest, 10), 3u);
    EXPECT_EQ(b.getFillSize(), 8u);
    EXPECT_EQ(Bytes(dest, dest + 4), (Bytes{6, 7, 8, 0}));
    EXPECT_EQ(b.readNext(dest, 10), 0u);

    EXPECT_EQ(*b.byteAt(7), 8);
    uint8* outside = b.byteAt(8);
    *outside = 0x55;
    EXPECT_EQ(*b.byteAt(1000), 0);
    EXPECT_EQ(whole(b), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    Buffer none;
    EXPECT_EQ(*none.byteAt(0), 0);
}

TEST(PlatformBuffer, HexText) {
    Buffer b = make({0x01, 0xAB, 0xFF});
    b.setFillSize(1);
    String text;
    EXPECT_TRUE(b.toHexText(text));
    EXPECT_STREQ(text.text8(), "01ABFF");
    EXPECT_FALSE(Buffer().toHexText(text));

    Buffer d = make({9, 9, 9, 9});
    EXPECT_TRUE(d.fromHexText("0aFF"));
    EXPECT_EQ(d.getSize(), 2u);
    EXPECT_EQ(filled(d), (Bytes{0x0A, 0xFF}));

    for (const char8* bad : {"0aF", "0g", "", static_cast<const char8*>(nullptr)}) {
        SCOPED_TRACE(bad ? bad : "null");
        Buffer e = make({1, 2});
        EXPECT_FALSE(e.fromHexText(bad));
        EXPECT_EQ(e.getFillSize(), 0u);
    }
    // A bad digit keeps the bytes decoded before it.
    Buffer f;
    EXPECT_FALSE(f.fromHexText("12x4"));
    EXPECT_EQ(f.getSize(), 2u);
    EXPECT_EQ(f.getMemory()[0], 0x12);
    EXPECT_EQ(f.getFillSize(), 0u);
}

TEST(PlatformBuffer, TakeFromAndDetach) {
    Buffer a = make({1, 2, 3});
    a.setGrowthStep(8);
    Buffer b(10, 0);
    b.takeFrom(a);
    EXPECT_EQ(filled(b), (Bytes{1, 2, 3}));
    EXPECT_EQ(b.getGrowthStep(), 4096u);
    EXPECT_EQ(a.getMemory(), nullptr);
    EXPECT_EQ(a.getSize(), 0u);
    EXPECT_EQ(a.getFillSize(), 0u);
    EXPECT_EQ(a.getGrowthStep(), 8u);

    void* block = b.detachMemory();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(static_cast<uint8*>(block)[2], 3);
    EXPECT_EQ(b.getMemory(), nullptr);
    EXPECT_EQ(b.getSize(), 0u);
    std::free(block);
}

TEST(PlatformBuffer, ConvertToUtf16) {
    Buffer b;
    b.appendText8("ab");
    EXPECT_TRUE(b.convertToUtf16(0));
    EXPECT_EQ(b.getSize(), 6u);
    EXPECT_EQ(b.getFillSize(), 4u);
    EXPECT_EQ(whole(b), (Bytes{'a', 0, 'b', 0, 0, 0}));

    Buffer euro;
    euro.put("\x80", 2); // with its terminator: no byte appended
    EXPECT_TRUE(euro.convertToUtf16(0));
    EXPECT_EQ(euro.getSize(), 4u);
    EXPECT_EQ(filled(euro), (Bytes{0xAC, 0x20}));

    Buffer utf8;
    utf8.appendText8("\xC3\xA9");
    EXPECT_TRUE(utf8.convertToUtf16(65001));
    EXPECT_EQ(filled(utf8), (Bytes{0xE9, 0}));

    // Rejected bytes leave the 8-bit text, with the appended zero.
    Buffer invalid;
    invalid.appendText8("\xC3(");
    EXPECT_FALSE(invalid.convertToUtf16(65001));
    EXPECT_EQ(filled(invalid), (Bytes{0xC3, '(', 0}));

    Buffer empty;
    EXPECT_TRUE(empty.convertToUtf16(0));
    EXPECT_EQ(empty.getSize(), 0u);
}

TEST(PlatformBuffer, ConvertFromUtf16) {
    Buffer b;
    b.appendText16(u"a\u00E9");
    EXPECT_TRUE(b.convertFromUtf16(0));
    EXPECT_EQ(b.getSize(), 6u);
    EXPECT_EQ(b.getFillSize(), 2u);
    EXPECT_EQ(filled(b), (Bytes{'a', 0xE9}));

    // UTF-8 may not fit in fill bytes: the conversion fails and the UTF-16 text stays.
    Buffer wide;
    wide.appendText16(u"\u20AC\u20AC");
    EXPECT_FALSE(wide.convertFromUtf16(65001));
    EXPECT_EQ(filled(wide), (Bytes{0xAC, 0x20, 0xAC, 0x20, 0, 0}));

    Buffer odd = make({'a', 0, 'b'});
    EXPECT_FALSE(odd.convertFromUtf16(0));
    EXPECT_EQ(filled(odd), (Bytes{'a', 0, 'b'}));
}
