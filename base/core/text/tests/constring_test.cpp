// Views, read access and copy-out of ConstString.
#include "base/core/attributes/attrvariant.h"
#include "base/core/object/fuid.h"
#include "base/core/object/istring.h"
#include "base/core/text/constring.h"
#include "base/core/text/fstring.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace Korvane {
namespace {

std::u16string wideOf(const ConstString& s) {
    return std::u16string(s.text16(), s.length());
}

TEST(TextStringConstString, NullAndEmptyViews) {
    ConstString none;
    ConstString null8(static_cast<const char8*>(nullptr));
    ConstString null16(static_cast<const char16*>(nullptr));
    for (const ConstString* s : {&none, &null8, &null16}) {
        EXPECT_TRUE(s->isEmpty());
        EXPECT_EQ(s->length(), 0u);
        EXPECT_STREQ(s->text8(), "");
        EXPECT_EQ(s->text16()[0], 0);
        EXPECT_EQ(s->rawBuffer(), nullptr);
    }
    EXPECT_FALSE(null8.isWide());
    EXPECT_TRUE(null16.isWide());
    EXPECT_TRUE(ConstString("").isEmpty());
}

TEST(TextStringConstString, ViewsAnswerOnlyInTheirOwnWidth) {
    const char8* narrow = "abc";
    ConstString s8(narrow);
    EXPECT_EQ(s8.rawBuffer(), narrow);
    EXPECT_EQ(s8.length(), 3u);
    EXPECT_STREQ(s8.text8(), "abc");
    EXPECT_EQ(s8.text16()[0], 0);
    EXPECT_EQ(s8.text()[0], 0);
    EXPECT_EQ(s8.getChar8(1), 'b');
    EXPECT_EQ(s8.getChar16(1), 0);
    EXPECT_EQ(s8.getChar8(3), 0);

    ConstString s16(u"xyz");
    EXPECT_STREQ(s16.text8(), "");
    EXPECT_EQ(wideOf(s16), u"xyz");
    EXPECT_EQ(std::u16string(s16.text()), u"xyz");
    EXPECT_EQ(s16.getChar16(2), u'z');
    EXPECT_EQ(s16.charAt(2), u'z');
    EXPECT_EQ(s16.getChar8(2), 0);
    EXPECT_EQ(s16.getChar16(3), 0);
    EXPECT_EQ(ConstString::textLengthWide(u"four"), 4u);
    EXPECT_EQ(ConstString::textLengthWide(nullptr), 0u);
}

TEST(TextStringConstString, TestCharAcrossWidths) {
    ConstString s8("a\x80");
    EXPECT_TRUE(s8.testChar8(0, 'a'));
    EXPECT_FALSE(s8.testChar8(0, 'b'));
    EXPECT_TRUE(s8.testChar8(2, 0)); // at the length only the terminator matches
    EXPECT_FALSE(s8.testChar8(2, 'a'));
    EXPECT_TRUE(s8.testChar16(1, u'\u20AC')); // the euro sign is byte 0x80 in the ANSI code page
    EXPECT_FALSE(s8.testChar16(1, u'\u0080'));

    ConstString s16(u"a\u20AC");
    EXPECT_TRUE(s16.testChar8(1, '\x80'));
    EXPECT_TRUE(s16.testChar16(0, u'a'));
    EXPECT_TRUE(s16.testChar16(7, 0));
    EXPECT_FALSE(s16.testChar16(7, u'a'));
    EXPECT_TRUE(ConstString().testChar8(0, 0));
}

TEST(TextStringConstString, SubViews) {
    ConstString whole("abcdef");
    for (int32 offset : {0, -1, -100}) {
        ConstString sub(whole, offset);
        EXPECT_EQ(sub.rawBuffer(), whole.rawBuffer());
        EXPECT_EQ(sub.length(), 6u);
    }
    ConstString def(whole, 3);
    EXPECT_STREQ(def.text8(), "def");
    EXPECT_EQ(def.length(), 3u);

    ConstString wideSub(ConstString(u"abcdef"), 4);
    EXPECT_TRUE(wideSub.isWide());
    EXPECT_EQ(wideOf(wideSub), u"ef");

    ConstString past(whole, 10);
    EXPECT_TRUE(past.isEmpty());
    EXPECT_TRUE(ConstString(ConstString(), 2).isEmpty());
}

TEST(TextStringConstString, ViewsOfTaggedValues) {
    AttrVariant v8 = AttrVariant::fromString8("text");
    ConstString s8(v8);
    EXPECT_EQ(s8.rawBuffer(), v8.string8);
    EXPECT_EQ(s8.length(), 4u);
    EXPECT_FALSE(s8.isWide());

    AttrVariant owned = v8; // a copy owns its text; the owner bit is ignored by the view
    EXPECT_TRUE(owned.isOwned());
    EXPECT_STREQ(ConstString(owned).text8(), "text");

    AttrVariant v16 = AttrVariant::initString16(u"wide");
    ConstString s16(v16);
    EXPECT_TRUE(s16.isWide());
    EXPECT_EQ(wideOf(s16), u"wide");

    AttrVariant null16 = AttrVariant::initString16(nullptr);
    EXPECT_TRUE(ConstString(null16).isEmpty());
    EXPECT_TRUE(ConstString(null16).isWide());

    AttrVariant number = AttrVariant::constructInt(7);
    ConstString fromNumber(number);
    EXPECT_TRUE(fromNumber.isEmpty());
    EXPECT_FALSE(fromNumber.isWide());
}

TEST(TextStringConstString, Extract) {
    ConstString source("abcdef");
    String result("keep");
    EXPECT_TRUE(source.extract(result, 2));
    EXPECT_STREQ(result.text8(), "cdef");
    EXPECT_TRUE(source.extract(result, 1, 100));
    EXPECT_STREQ(result.text8(), "bcdef");
    EXPECT_TRUE(source.extract(result, 1, 2));
    EXPECT_STREQ(result.text8(), "bc");

    result.assign8("keep");
    EXPECT_FALSE(source.extract(result, 6));
    EXPECT_FALSE(ConstString().extract(result, 0));
    EXPECT_STREQ(result.text8(), "keep");

    // The result takes the source's width.
    String wideResult("narrow");
    EXPECT_TRUE(ConstString(u"xyz").extract(wideResult, 1));
    EXPECT_TRUE(wideResult.isWide());
    EXPECT_EQ(wideOf(wideResult), u"yz");

    // The copy stops at a zero unit met before the count.
    const char8 withZero[] = {'a', 'b', 0, 'c', 0};
    String embedded(withZero, 4, false);
    EXPECT_TRUE(embedded.extract(result, 0, 4));
    EXPECT_EQ(result.length(), 2u);
}

TEST(TextStringConstString, ExtractIntoItself) {
    String s("abcdef");
    EXPECT_TRUE(s.extract(s, 0));
    EXPECT_STREQ(s.text8(), "abcdef");
    EXPECT_TRUE(s.extract(s, 0, 3));
    EXPECT_STREQ(s.text8(), "abc");
    EXPECT_TRUE(s.extract(s, 1)); // a source inside the own block
    EXPECT_STREQ(s.text8(), "bc");
}

TEST(TextStringConstString, CopyTo8) {
    char8 out[16];
    std::memset(out, 'x', sizeof(out));
    EXPECT_EQ(ConstString("abcdef").copyTo8(out, 2, 3), 3);
    EXPECT_STREQ(out, "cde");
    EXPECT_EQ(ConstString("abcdef").copyTo8(out), 6);
    EXPECT_STREQ(out, "abcdef");
    EXPECT_EQ(ConstString("abc").copyTo8(out, 3), 0);
    EXPECT_STREQ(out, "");

    // 16-bit text goes through the ANSI code page; index and count then count its bytes.
    EXPECT_EQ(ConstString(u"5\u20AC \u0161").copyTo8(out), 4);
    EXPECT_STREQ(out, "5\x80 \x9A");
    EXPECT_EQ(ConstString(u"\u20ACabc").copyTo8(out, 1, 2), 2);
    EXPECT_STREQ(out, "ab");
    EXPECT_EQ(ConstString(u"\u4E00").copyTo8(out), 1); // no form in the code page: the default character
    EXPECT_STREQ(out, "?");
}

TEST(TextStringConstString, CopyToWide) {
    char16 out[16];
    EXPECT_EQ(ConstString(u"abcdef").copyToWide(out, 4), 2);
    EXPECT_EQ(std::u16string(out), u"ef");
    EXPECT_EQ(ConstString("x\x80\x9F").copyTo(out), 3);
    EXPECT_EQ(std::u16string(out), u"x\u20AC\u0178");
    EXPECT_EQ(ConstString().copyToWide(out), 0);
    EXPECT_EQ(out[0], 0);
}

TEST(TextStringConstString, ToVariantPointsWithoutOwnership) {
    String narrow("abc");
    String wide(u"xyz");
    AttrVariant value = AttrVariant::constructInt(1);
    narrow.toVariant(value);
    EXPECT_EQ(value.type, AttrVariant::kString8);
    EXPECT_EQ(value.string8, narrow.rawBuffer());
    wide.toVariant(value);
    EXPECT_EQ(value.type, AttrVariant::kString16);
    EXPECT_EQ(value.string16, wide.rawBuffer());
    value.empty(); // must not free the string's buffer (the sanitizer would report a double free)
    EXPECT_EQ(wideOf(wide), u"xyz");

    String empty;
    empty.toVariant(value);
    EXPECT_EQ(value.type, AttrVariant::kString16);
    ASSERT_NE(value.string16, nullptr);
    EXPECT_EQ(value.string16[0], 0);
}

TEST(TextStringConstString, Equality) {
    EXPECT_TRUE(ConstString("abc").equals8("abc"));
    EXPECT_FALSE(ConstString("abc").equals8("abd"));
    EXPECT_TRUE(ConstString(u"abc").equalsWide(u"abc"));
    EXPECT_TRUE(ConstString("abc").equalsWide(u"abc")); // mixed widths compare through a widened copy
    EXPECT_TRUE(ConstString(u"abc").differsFromWide(u"ABC"));
    EXPECT_FALSE(ConstString(u"abc").differsFromWide(u"abc"));
}

// A result object that answers IString only when asked to.
class FakeResult : public IStringResult, public IString {
public:
    explicit FakeResult(bool offersString) : offersString(offersString) {}

    tresult queryInterface(const TUID iid, void** obj) override {
        if (offersString && FUID(iid) == IString::iid) {
            ++refs;
            *obj = static_cast<IString*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return ++refs; }
    uint32 release() override { return --refs; }
    void assign8(const char8* text) override {
        last8 = text;
        wideCalls = false;
    }
    void assignWide(const char16* text) override {
        last16 = text;
        wideCalls = true;
    }
    const char8* text8() override { return last8.c_str(); }
    const char16* text16() override { return last16.c_str(); }
    void adoptBuffer(void*, bool) override {}
    bool isWide() override { return wideCalls; }

    bool offersString;
    int32 refs = 1;
    std::string last8;
    std::u16string last16;
    bool wideCalls = false;
};

TEST(TextStringConstString, CopyToResult) {
    FakeResult narrowOnly(false);
    ConstString("abc").copyToResult(&narrowOnly);
    EXPECT_EQ(narrowOnly.last8, "abc");
    ConstString(u"d\u20AC").copyToResult(&narrowOnly); // narrowed to the ANSI code page
    EXPECT_EQ(narrowOnly.last8, "d\x80");
    EXPECT_FALSE(narrowOnly.wideCalls);

    FakeResult withString(true);
    ConstString(u"wide").copyToResult(&withString);
    EXPECT_TRUE(withString.wideCalls);
    EXPECT_EQ(withString.last16, u"wide");
    EXPECT_EQ(withString.refs, 1); // the queried interface was released again

    FakeResult target(true);
    ConstString(u"w").copyToString(&target);
    EXPECT_EQ(target.last16, u"w");
    ConstString("n").copyToString(&target);
    EXPECT_EQ(target.last8, "n");
    EXPECT_FALSE(target.wideCalls);
}

} // namespace
} // namespace Korvane
