#include "base/core/attributes/attrvariant.h"
#include "base/core/attributes/fattributes.h"
#include "base/core/collections/arrays/cmarray.h"
#include "base/core/object/classfactory.h"
#include "base/core/object/iptr.h"
#include "base/core/values/cmstring.h"
#include "base/core/values/tests/valuestesthelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace Korvane {
namespace {

using namespace ValuesTest;

std::string text8Of(const ConstString& s) {
    EXPECT_FALSE(s.isWide());
    return s.rawBuffer() ? std::string(static_cast<const char8*>(s.rawBuffer()), s.length()) : std::string();
}

std::u16string text16Of(const ConstString& s) {
    EXPECT_TRUE(s.isWide());
    return s.rawBuffer() ? std::u16string(static_cast<const char16*>(s.rawBuffer()), s.length()) : std::u16string();
}

TEST(ValuesString, ClassAndRegistration) {
    IPtr<FObject> made(ClassFactory::instance()->createInstanceByName("CmString"), false);
    ASSERT_NE(made.get(), nullptr);
    ASSERT_TRUE(made->isA("CmString"));
    auto* string = static_cast<CmString*>(made.get());
    EXPECT_TRUE(string->isEmpty());
    EXPECT_TRUE(emptyFString.isEmpty());
}

TEST(ValuesString, Constructors) {
    EXPECT_EQ(text8Of(CmString("abcdef", 3)), "abc");
    EXPECT_EQ(text8Of(CmString("ab\0cd", 5, false)), std::string("ab\0cd", 5));
    EXPECT_EQ(text8Of(CmString("ab\0cd", 5, true)), "ab");
    EXPECT_EQ(text8Of(CmString("abc", -1, false)), "abc"); // -1 always means up to the zero
    EXPECT_EQ(text16Of(CmString(u"\u00E9tude", 2)), u"\u00E9t");
    EXPECT_EQ(text16Of(CmString(String(u"wide"), 3)), u"wid");
    EXPECT_EQ(text8Of(CmString(String("narrow"))), "narrow");

    AttrVariant number;
    number.setInt(42);
    EXPECT_EQ(text16Of(CmString(number)), u"42");
    AttrVariant text;
    text.setString8("value");
    EXPECT_EQ(text8Of(CmString(text)), "value");
    AttrVariant nothing;
    EXPECT_TRUE(CmString(nothing).isEmpty());

    CmString original(u"copy");
    CmString copy(original);
    EXPECT_EQ(text16Of(copy), u"copy");
    EXPECT_NE(copy.rawBuffer(), original.rawBuffer());
    EXPECT_EQ(refCountOf(&copy), 1u);
    IPtr<CmObject> cloned(original.clone(), false);
    ASSERT_TRUE(cloned->isA("CmString"));
    EXPECT_EQ(text16Of(*static_cast<CmString*>(cloned.get())), u"copy");
}

TEST(ValuesString, EqualsCompareAndHashFollowTheText) {
    CmString a("abc"), b(u"abc"), upper("ABC"), later("abd");
    EXPECT_TRUE(a.equals(&b));
    EXPECT_FALSE(a.equals(&upper));
    EXPECT_EQ(a.compare(&b), 0);
    EXPECT_LT(a.compare(&later), 0);
    EXPECT_GT(later.compare(&a), 0);
    EXPECT_GT(a.compare(&upper), 0);

    EXPECT_EQ(a.hash(97), hashString8("abc", 97));
    EXPECT_EQ(b.hash(97), hashStringWide(u"abc", 97));
    EXPECT_EQ(CmString().hash(97), 0u);
    EXPECT_EQ(a.hash(0), 0u);

    // Other classes: identity and address order.
    IPtr<CmObject> other(new CmObject, false);
    EXPECT_FALSE(a.equals(other));
    EXPECT_TRUE(a.equals(&a));
    EXPECT_EQ(a.compare(other), -other->compare(&a));
    EXPECT_NE(a.compare(other), 0);
}

TEST(ValuesString, TextInterfaces) {
    IPtr<CmString> object(new CmString, false);
    void* answer = nullptr;
    ASSERT_EQ(object->queryInterface(IStringResult::iid.toTUID(), &answer), kResultOk);
    auto* result = static_cast<IStringResult*>(answer);
    ASSERT_EQ(result->queryInterface(IString::iid.toTUID(), &answer), kResultOk);
    auto* string = static_cast<IString*>(answer);
    EXPECT_EQ(string, static_cast<IString*>(object.get()));
    EXPECT_EQ(refCountOf(object.get()), 3u);

    result->assign8("abc");
    EXPECT_FALSE(string->isWide());
    string->assignWide(u"\u00E9");
    EXPECT_TRUE(string->isWide());
    EXPECT_STREQ(string->text8(), "\xE9");
    EXPECT_FALSE(string->isWide());
    EXPECT_EQ(std::u16string(string->text16()), u"\u00E9");

    // adoptBuffer takes the block over: it becomes the text and is freed with the object.
    auto* block = static_cast<char8*>(std::malloc(5));
    std::memcpy(block, "take", 5);
    string->adoptBuffer(block, false);
    EXPECT_EQ(object->rawBuffer(), block);
    EXPECT_EQ(text8Of(*object), "take");

    string->release();
    result->release();
    EXPECT_EQ(refCountOf(object.get()), 1u);
}

TEST(ValuesString, ArchiveFormIsTheStreamedRecord) {
    struct Case {
        CmString text;
        Bytes bytes;
    };
    Case cases[] = {
        {CmString(u"abc"), record(7, {0x61, 0x62, 0x63, 0, 0xEF, 0xBB, 0xBF})},
        {CmString("abc"), record(4, {0x61, 0x62, 0x63, 0})},
        {CmString(u""), record(0, {})},
    };
    for (Case& c : cases) {
        FMemoryStream out;
        StreamOnlyArchive writer(&out, true);
        ASSERT_TRUE(c.text.write(writer));
        EXPECT_EQ(contentOf(out), c.bytes);

        ByteSource source(c.bytes);
        CmString read("old");
        ASSERT_TRUE(read.read(source.archive));
        EXPECT_TRUE(read.equals(&c.text));
        EXPECT_EQ(read.isWide() || read.isEmpty(), c.text.isWide());
    }
    ByteSource truncated(record(9, {0x61}));
    CmString read;
    EXPECT_FALSE(read.read(truncated.archive));
}

TEST(ValuesString, AttributeFormIsTheTextUnderS) {
    IPtr<FAttributes> attributes(new FAttributes, false);
    CmString wide(u"\u00E9t\u00E9");
    ASSERT_TRUE(wide.storeAttributes(*attributes));
    String stored;
    ASSERT_TRUE(attributes->getString("s", stored));
    EXPECT_EQ(text16Of(stored), u"\u00E9t\u00E9");

    CmString back("old");
    ASSERT_TRUE(back.restoreAttributes(*attributes));
    EXPECT_EQ(text16Of(back), u"\u00E9t\u00E9");

    CmString narrow("abc");
    ASSERT_TRUE(narrow.storeAttributes(*attributes));
    ASSERT_TRUE(back.restoreAttributes(*attributes));
    EXPECT_EQ(text8Of(back), "abc");

    // Missing or not a text: false, text unchanged.
    attributes->remove("s");
    EXPECT_FALSE(back.restoreAttributes(*attributes));
    attributes->setInt64("s", 5);
    EXPECT_FALSE(back.restoreAttributes(*attributes));
    EXPECT_EQ(text8Of(back), "abc");
}

std::vector<std::u16string> piecesOf(const CmContainer& container) {
    std::vector<std::u16string> pieces;
    for (int32 i = 0; i < container.count(); ++i) {
        auto* piece = static_cast<CmString*>(container.at(i));
        pieces.emplace_back(piece->text16());
    }
    return pieces;
}

TEST(ValuesString, SplitTextToStrings) {
    using Pieces = std::vector<std::u16string>;
    struct Case {
        bool trim, dropEmptyLast;
        Pieces expected;
    };
    const Case cases[] = {
        {true, true, {u"a", u"b"}},
        {true, false, {u"a", u"b", u""}},
        {false, true, {u"a", u" ", u"b"}},
        {false, false, {u"a", u" ", u"b", u""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.trim << c.dropEmptyLast);
        CmArray narrow;
        EXPECT_EQ(splitTextToStrings("a, ,b,", narrow, ',', c.trim, c.dropEmptyLast), int32(c.expected.size()));
        EXPECT_EQ(narrow.getOwnership(), CmContainer::kOwnOwning);
        for (int32 i = 0; i < narrow.count(); ++i)
            EXPECT_FALSE(static_cast<CmString*>(narrow.at(i))->isWide());
        EXPECT_EQ(piecesOf(narrow), c.expected);

        CmArray wide;
        EXPECT_EQ(splitTextToStrings(u"a, ,b,", wide, u',', c.trim, c.dropEmptyLast), int32(c.expected.size()));
        EXPECT_EQ(piecesOf(wide), c.expected);
    }

    // Empty pieces in the middle always go; the pieces are added to what the container held.
    CmArray list;
    EXPECT_EQ(splitTextToStrings(u"\u00E9,,x", list, u',', false, true), 2);
    EXPECT_EQ(splitTextToStrings("y", list, ',', false, true), 3);
    EXPECT_EQ(piecesOf(list), (Pieces{u"\u00E9", u"x", u"y"}));

    CmArray none;
    EXPECT_EQ(splitTextToStrings(static_cast<const char8*>(nullptr), none, ',', true, true), 0);
    EXPECT_EQ(splitTextToStrings("", none, ',', true, false), 1);
}

} // namespace
} // namespace Korvane
