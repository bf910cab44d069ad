#include "ombrix4/engine/text/texttemplates.h"

#include "base/core/attributes/fattributes.h"
#include "base/core/object/iptr.h"
#include "ombrix4/documents/objectdoc.h"
#include "ombrix4/engine/parameters/parametertypelist.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

using namespace Ombrix;
using Korvane::String;

namespace {

std::u16string wide(const String& s) {
    return s.isWide() && s.text16() ? std::u16string(s.text16()) : std::u16string(u"<not wide>");
}

const String kEmpty("");

} // namespace

TEST(TextTemplates, PlaceholdersAreReplacedInOrder) {
    struct Case {
        const char16_t* text;
        const char* a0;
        const char* a1;
        const char* a3;
        const char16_t* expected;
    } cases[] = {
        {u"Paste '%0' into Slot '%1'", "Piano", "3", "", u"Paste 'Piano' into Slot '3'"},
        {u"%0 %0 %1", "x", "y", "", u"x x y"},
        {u"%0 and %5", "a", "", "", u"a and %5"},
        {u"%1", "", "%3", "late", u"late"}, // an earlier argument's text meets a later placeholder
        {u"%3", "", "", "%1", u"%1"},       // a later argument's text is not replaced again
        {u"No placeholders", "a", "b", "", u"No placeholders"},
    };
    for (const Case& c : cases) {
        String result;
        formatText(result, String(c.text), String(c.a0), String(c.a1), kEmpty, String(c.a3), kEmpty);
        EXPECT_EQ(wide(result), c.expected) << c.a0;
    }
    // An 8-bit template comes out as 16-bit text.
    String result;
    formatText(result, String("Slot %0 \x80"), String(u"\u00E9"), kEmpty, kEmpty, kEmpty, kEmpty);
    EXPECT_EQ(wide(result), u"Slot \u00E9 \u20AC");
}

TEST(TextTemplates, TranslatedTemplates) {
    static Korvane::TranslatableText pasteTemplate{u"Paste '%0' into Slot '%1'", nullptr};
    String result;
    formatTranslatedText(result, pasteTemplate, String("Piano"), String("3"), kEmpty, kEmpty, kEmpty);
    EXPECT_EQ(wide(result), u"Paste 'Piano' into Slot '3'");
    static Korvane::TranslatableText plain{u"Set Program", nullptr};
    formatTranslatedText(result, plain, String("x"), kEmpty, kEmpty, kEmpty, kEmpty);
    EXPECT_EQ(wide(result), u"Set Program");
}

TEST(TextTemplates, AttributeListsCompareByTheirWrittenBytes) {
    Korvane::IPtr<Korvane::FAttributes> a(new Korvane::FAttributes, false);
    Korvane::IPtr<Korvane::FAttributes> b(new Korvane::FAttributes, false);
    Korvane::IPtr<Korvane::FAttributes> c(new Korvane::FAttributes, false);
    a->setString8("name", "Piano");
    a->setInt("count", 3);
    b->setString8("name", "Piano");
    b->setInt("count", 3);
    c->setInt("count", 3);
    c->setString8("name", "Piano");
    EXPECT_TRUE(attributesEqual(a.get(), a.get()));
    EXPECT_TRUE(attributesEqual(a.get(), b.get()));
    EXPECT_FALSE(attributesEqual(a.get(), c.get()));
    EXPECT_FALSE(attributesEqual(a.get(), nullptr));
    EXPECT_FALSE(attributesEqual(nullptr, b.get()));
    EXPECT_TRUE(attributesEqual(nullptr, nullptr));
    b->setInt("count", 4);
    EXPECT_FALSE(attributesEqual(a.get(), b.get()));
}

TEST(TextTemplates, NoteValueList) {
    const char16_t* expected[] = {u"1/64", u"1/32", u"1/16T", u"1/32D", u"1/16", u"1/8T", u"1/16D", u"1/8", u"1/4T",
                                  u"1/8D", u"1/4",  u"1/2T",  u"1/4D",  u"1/2",  u"1/1T", u"1/2D",  u"1/1"};
    const ParameterTypeStringList& list = noteValueListType();
    ASSERT_EQ(list.getEntryCount(), 17);
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(std::u16string(list.getEntry(nullptr, i)), expected[i]) << i;
    EXPECT_EQ(&list, &noteValueListType());
}

TEST(TextTemplates, IdentifierTextsRoundTrip) {
    char bytes[16];
    for (int i = 0; i < 16; ++i)
        bytes[i] = static_cast<char>(i);
    const Korvane::FUID uid(bytes);
    Korvane::IPtr<Korvane::FAttributes> attributes(new Korvane::FAttributes, false);
    ASSERT_TRUE(storeFuidAttribute(*attributes, "uid", uid));
    EXPECT_STREQ(attributes->getString8("uid"), "03020100-05040706-08090a0b-0c0d0e0f");
    std::ifstream seed(KR_TEST_DATA_DIR "/engine/text/fuzz/corpus/uidattribute/dashed.txt");
    std::string seedText((std::istreambuf_iterator<char>(seed)), std::istreambuf_iterator<char>());
    EXPECT_EQ(seedText, attributes->getString8("uid"));

    struct Case {
        const char* text;
        bool reads;
    } cases[] = {{"03020100-05040706-08090a0b-0c0d0e0f", true}, {"030201000504070608090a0b0c0d0e0f", true},
                 {"030201000504070608090A0B0C0D0E0F", true},    {"not hexadecimal at all", false},
                 {"03020100-05040706-08090a0b-0c0d0e0", false}, {"", false}};
    for (const Case& c : cases) {
        Korvane::IPtr<Korvane::FAttributes> stored(new Korvane::FAttributes, false);
        stored->setString8("uid", c.text);
        Korvane::FUID read(0x1, 0x2, 0x3, 0x4);
        EXPECT_EQ(restoreFuidAttribute(*stored, "uid", read), c.reads) << c.text;
        EXPECT_TRUE(read == (c.reads ? uid : Korvane::FUID(0x1, 0x2, 0x3, 0x4))) << c.text;
    }
    Korvane::FUID missing;
    EXPECT_FALSE(restoreFuidAttribute(*attributes, "other", missing));
}
