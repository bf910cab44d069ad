#include "ombrix4/engine/parameters/parametertypelist.h"

#include "ombrix4/engine/parameters/tests/paramtypetexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

using namespace Ombrix;
using ParamTypeTesting::narrow;
using ParamTypeTesting::text;

namespace {

class OnlyEven : public IParameterTypeStringListFilter {
public:
    bool isEntryOffered(int32 index) const override { return index % 2 == 0; }
};

} // namespace

TEST(ParamTypeStringList, EntriesRangeTextsAndMatching) {
    ParameterTypeStringList list(3, u"Off", u"On", u"Auto", nullptr);
    EXPECT_EQ(list.getMin(), 0);
    EXPECT_EQ(list.getMax(), 2);
    EXPECT_EQ(list.getTypeCode(), 0);
    EXPECT_EQ(narrow(text(list, 1.)), "Auto");
    EXPECT_EQ(narrow(text(list, 0.5)), "On");
    struct Parse {
        const char16* text;
        bool ok;
        double index;
    } parses[] = {{u"on", true, 1},       {u"Au", true, 2},  {u"xyz", false, 0},
                  {u"  Auto  ", true, 2}, {u"OFF", true, 0}, {u"", false, 0}};
    for (const auto& p : parses) {
        double normalized = 0.77;
        EXPECT_EQ(list.fromString(p.text, normalized), p.ok) << narrow(p.text);
        EXPECT_DOUBLE_EQ(normalized, list.toNormalized(p.index)) << narrow(p.text);
    }
    // Outside the entries: an empty buffer and false.
    char16 buffer[8] = {u'#', u'#', u'#', u'#', u'#', u'#', u'#', u'#'};
    EXPECT_FALSE(list.toString(2.0, buffer, 8));
    for (char16 c : buffer)
        EXPECT_EQ(c, 0);
    EXPECT_FALSE(list.toString(-0.6, buffer, 8));

    OnlyEven filter;
    EXPECT_EQ(std::u16string(list.getEntry(nullptr, 1)), u"On");
    EXPECT_EQ(list.getEntry(&filter, 1), nullptr);
    EXPECT_EQ(std::u16string(list.getEntry(&filter, 2)), u"Auto");
    EXPECT_EQ(list.getEntry(nullptr, 3), nullptr);
    EXPECT_EQ(list.getEntry(nullptr, -1), nullptr);
}

// Case is folded with the system's Unicode case mapping, not only for ASCII and whatever the C locale.
TEST(ParamTypeStringList, MatchingIgnoresCaseBeyondAscii) {
    ParameterTypeStringList list(0, u"Unter", u"\u00DCber", nullptr); // "Über"
    double normalized = 0.;
    EXPECT_TRUE(list.fromString(u"\u00FCBER", normalized)); // "üBER"
    EXPECT_DOUBLE_EQ(normalized, list.toNormalized(1));
    EXPECT_TRUE(list.fromString(u"unter", normalized));
    EXPECT_DOUBLE_EQ(normalized, list.toNormalized(0));
}

TEST(ParamTypeStringList, CountRulesOfTheConstructors) {
    const char16* texts[] = {u"a", u"b", u"c", u"d", nullptr};
    ParameterTypeStringList all(0, texts);
    EXPECT_EQ(all.getEntryCount(), 4);
    EXPECT_EQ(all.getMax(), 3);
    ParameterTypeStringList two(2, texts);
    EXPECT_EQ(two.getEntryCount(), 2);
    EXPECT_EQ(two.getMax(), 1);
    ParameterTypeStringList one(1, texts);
    EXPECT_EQ(one.getEntryCount(), 1);
    EXPECT_EQ(one.getMax(), 1);
    ParameterTypeStringList empty;
    EXPECT_EQ(empty.getEntryCount(), 0);
    EXPECT_EQ(empty.getMax(), 1);
    ParameterTypeStringList variadic(0, u"x", u"y", nullptr);
    EXPECT_EQ(variadic.getMax(), 1);
}

TEST(ParamTypeStringList, RemoveEntriesAndClone) {
    ParameterTypeStringList list(0, u"A", u"B", u"A", u"C", nullptr);
    EXPECT_EQ(list.removeEntries(u"A"), 2);
    EXPECT_EQ(list.getMax(), 1);
    EXPECT_EQ(list.getStepCount(), 1);
    EXPECT_EQ(narrow(text(list, 1.)), "C");
    EXPECT_EQ(list.removeEntries(u"Z"), 0);

    std::unique_ptr<ParameterType> copy(list.clone());
    auto* copied = dynamic_cast<ParameterTypeStringList*>(copy.get());
    ASSERT_TRUE(copied);
    EXPECT_TRUE(copied->ownsEntryTexts());
    EXPECT_EQ(copied->getEntryCount(), 2);
    EXPECT_NE(copied->getEntry(nullptr, 0), list.getEntry(nullptr, 0)); // own copies
    EXPECT_EQ(std::u16string(copied->getEntry(nullptr, 1)), u"C");
    EXPECT_EQ(copied->removeEntries(u"B"), 1); // frees the owned text (ASan checks)
    EXPECT_EQ(narrow(text(*copied, 0.)), "C");
}

TEST(ParamTypeStringList, MenuListsMatchLastPathSegments) {
    ParameterTypeMenuStringList menu(0, u"Bus\\Bus 1", u"~Aux", u"Bus\\Bus 16", nullptr);
    EXPECT_TRUE(menu.matchesLastPathSegment());
    EXPECT_EQ(menu.getMax(), 2);
    EXPECT_EQ(narrow(text(menu, 0.)), "Bus 1");
    EXPECT_EQ(narrow(text(menu, 0.5)), "Aux");
    double normalized = -1;
    EXPECT_TRUE(menu.fromString(u"Bus 1", normalized));
    EXPECT_DOUBLE_EQ(normalized, 0.);
    EXPECT_TRUE(menu.fromString(u"Aux", normalized));
    EXPECT_DOUBLE_EQ(normalized, 0.5);
    EXPECT_TRUE(menu.fromString(u"Bus 16", normalized));
    EXPECT_DOUBLE_EQ(normalized, 1.);
    std::unique_ptr<ParameterType> copy(menu.clone());
    EXPECT_TRUE(dynamic_cast<ParameterTypeMenuStringList*>(copy.get()));
    EXPECT_EQ(narrow(text(*copy, 0.)), "Bus 1");

    // Without the flag the whole entry is compared.
    ParameterTypeStringList plain(0, u"Bus\\Bus 1", u"Aux", nullptr);
    EXPECT_TRUE(plain.fromString(u"Bus\\Bus 1", normalized));
    EXPECT_DOUBLE_EQ(normalized, 0.);
    EXPECT_EQ(narrow(text(plain, 0.)), "Bus 1");
}

TEST(ParamTypeMidi, ChannelTexts) {
    ParameterTypeMidiChannel twoPorts(2, true);
    EXPECT_EQ(twoPorts.getStepCount(), 32);
    struct Case {
        double normalized;
        const char16* expected;
    } cases[] = {{1., u"omni"}, {0., u"A1"}, {17. / 32., u"B2"}, {15. / 32., u"A16"}, {31. / 32., u"B16"}};
    for (const auto& c : cases)
        EXPECT_EQ(text(twoPorts, c.normalized), c.expected) << c.normalized;
    struct Parse {
        const char16* text;
        bool ok;
        double normalized;
    } parses[] = {{u"b2", true, 17. / 32.}, {u"Omni", true, 1.}, {u"C1", false, 0},
                  {u"A17", false, 0},       {u"  a1", true, 0.}, {u"B0", false, 0}};
    for (const auto& p : parses) {
        double normalized = -1;
        EXPECT_EQ(twoPorts.fromString(p.text, normalized), p.ok) << narrow(p.text);
        if (p.ok)
            EXPECT_DOUBLE_EQ(normalized, p.normalized) << narrow(p.text);
        else
            EXPECT_EQ(normalized, -1) << narrow(p.text);
    }

    ParameterTypeMidiChannel onePort(1, false);
    EXPECT_EQ(onePort.getStepCount(), 15);
    EXPECT_EQ(narrow(text(onePort, 0.)), "1");
    EXPECT_EQ(narrow(text(onePort, 1.)), "16");
    double normalized = -1;
    EXPECT_FALSE(onePort.fromString(u"om", normalized));
    EXPECT_TRUE(onePort.fromString(u"A5", normalized));
    EXPECT_DOUBLE_EQ(normalized, 4. / 15.);

    ParameterTypeMidiChannel onePortOmni(1, true);
    EXPECT_EQ(narrow(text(onePortOmni, 1.)), "omni");
    EXPECT_EQ(narrow(text(onePortOmni, 0.)), "1");
    std::unique_ptr<ParameterType> copy(twoPorts.clone());
    EXPECT_EQ(copy->getStepCount(), 32);
    EXPECT_EQ(narrow(text(*copy, 17. / 32.)), "B2");
}

TEST(ParamTypeMidi, NoteNamesAndNoteReading) {
    struct Name {
        int32 note;
        const char16* expected;
    } names[] = {{60, u"C  3"}, {61, u"C# 3"}, {0, u"C -2"}, {71, u"B 3"}, {127, u"G  8"}, {21, u"A -1"}};
    char16 buffer[16];
    for (const auto& n : names) {
        EXPECT_TRUE(noteNumberToText(n.note, buffer, 16));
        EXPECT_EQ(std::u16string(buffer), n.expected) << n.note;
    }
    EXPECT_FALSE(noteNumberToText(128, buffer, 16));
    EXPECT_FALSE(noteNumberToText(-1, buffer, 16));
    EXPECT_TRUE(keyNumberToText(-1, buffer, 16));
    EXPECT_EQ(std::u16string(buffer), u"Off");

    struct Parse {
        const char16* text;
        int32 note;
    } parses[] = {{u"C3", 60},   {u"c#3", 61},  {u"Db3", 61},   {u"A-1", 21}, {u"C-2", 0},  {u"G8", 127},
                  {u"G#8", 127}, {u"60", 60},   {u"128", -1},   {u"B", 35},   {u"A#", 34},  {u"C", 24},
                  {u"", -1},     {u"1234", -1}, {u"C - 1", 12}, {u"C-x", 0},  {u"G9", 127}, {u"?3", -1}};
    for (const auto& p : parses)
        EXPECT_EQ(textToNoteNumber(p.text), p.note) << narrow(p.text);
    EXPECT_EQ(textToKeyNumber(u"Off"), -1);
    EXPECT_EQ(textToKeyNumber(u"OFF"), -1);
    EXPECT_EQ(textToKeyNumber(u"-1"), -1);
    EXPECT_EQ(textToKeyNumber(u"C3"), 60);
}

TEST(ParamTypeMidi, NoteAndKeyKinds) {
    ParameterTypeMidiNote note;
    EXPECT_EQ(narrow(text(note, 60. / 127.)), "C  3");
    double normalized = -1;
    EXPECT_TRUE(note.fromString(u"  C3", normalized));
    EXPECT_EQ(normalized, static_cast<double>(60.f / 127.f));
    EXPECT_FALSE(note.fromString(u"128", normalized));
    bool fitted = true;
    EXPECT_EQ(text(note, 1.5, &fitted), u"");
    EXPECT_FALSE(fitted);

    ParameterTypeMidiKey key;
    EXPECT_EQ(key.getMin(), -1);
    EXPECT_EQ(key.getMax(), 127);
    for (const char16* off : {u"Off", u"off", u"-1"}) {
        normalized = 0.5;
        EXPECT_TRUE(key.fromString(off, normalized)) << narrow(off);
        EXPECT_EQ(normalized, 0.);
    }
    EXPECT_EQ(narrow(text(key, 0.)), "Off");
    EXPECT_EQ(narrow(text(key, 1.)), "G  8");
    EXPECT_TRUE(key.fromString(u"C3", normalized));
    EXPECT_DOUBLE_EQ(key.toPlain(normalized), 60.);

    ParameterTypeMidiKey narrowKeys(36, 48);
    normalized = 0.25;
    EXPECT_FALSE(narrowKeys.fromString(u"C3", normalized)); // 60 outside 36..48
    EXPECT_FALSE(narrowKeys.fromString(u"Off", normalized));
    EXPECT_EQ(normalized, 0.25);
    EXPECT_TRUE(narrowKeys.fromString(u"C1", normalized));
    EXPECT_DOUBLE_EQ(normalized, 0.);
}

TEST(ParamTypeMidi, ControllerRanges) {
    ParameterTypeMidiController standard(1);
    EXPECT_EQ(standard.getMin(), 0);
    EXPECT_EQ(standard.getMax(), 129);
    EXPECT_EQ(std::u16string(standard.getValueRanges()), u"0:255;");
    ParameterTypeMidiController ranged(1, u"0:129;");
    EXPECT_EQ(ranged.getMax(), 129);
    ParameterTypeMidiController extended(0);
    EXPECT_EQ(extended.getMax(), 146);
    ParameterTypeMidiController withOff(1, u"0:7;10:20;", u"none");
    EXPECT_EQ(withOff.getMin(), -1);
    EXPECT_EQ(withOff.getMax(), 20);
    EXPECT_EQ(withOff.getStepCount(), 21);
    ParameterTypeMidiController offDefault(1, nullptr, u"none");
    EXPECT_EQ(std::u16string(offDefault.getValueRanges()), u"-1:255;");

    double normalized = -1;
    EXPECT_TRUE(standard.fromString(u"CC 74", normalized));
    EXPECT_DOUBLE_EQ(normalized, 74. / 129.);
    EXPECT_FALSE(standard.fromString(u"mod", normalized));
    EXPECT_EQ(narrow(text(standard, 74. / 129.)), "74");

    std::unique_ptr<ParameterType> copy(withOff.clone());
    auto* c = dynamic_cast<ParameterTypeMidiController*>(copy.get());
    ASSERT_TRUE(c);
    EXPECT_EQ(std::u16string(c->getOffText()), u"none");
    EXPECT_EQ(std::u16string(c->getRangesText()), u"0:7;10:20;");
    EXPECT_EQ(c->getMax(), 20);
}

TEST(ParamTypeText, TextKindsHaveNoTextConversion) {
    ParameterTypeString type(u"hello");
    EXPECT_EQ(type.getTypeCode(), 5);
    EXPECT_EQ(std::u16string(type.getFormat()), u"%4.2f");
    double normalized = 0.5;
    EXPECT_FALSE(type.fromString(u"1", normalized));
    EXPECT_EQ(normalized, 0.5);
    char16 buffer[4] = {u'#', u'#', u'#', u'#'};
    EXPECT_FALSE(type.toString(0.5, buffer, 4));
    EXPECT_EQ(buffer[0], u'#');
    std::unique_ptr<ParameterType> copy(ParameterTypeStringUTF8(u"x").clone());
    auto* utf8 = dynamic_cast<ParameterTypeStringUTF8*>(copy.get());
    ASSERT_TRUE(utf8);
    EXPECT_EQ(std::u16string(utf8->getInitialText()), u"x");
}

#include "base/io/paths/fnpath.h"
#include "base/os/tests/temporaryfolder.h"

#include <filesystem>
#include <fstream>

TEST(ParamTypeStringList, MenuFileListHoldsRelativePathsBelowAFolder) {
    namespace fs = std::filesystem;
    Korvane::TestSupport::TemporaryFolder temporary;
    const fs::path& root = temporary.path();
    fs::create_directories(root / "sub");
    std::ofstream(root / "one.txt") << "1";
    std::ofstream(root / "sub" / "two.txt") << "2";

    std::u16string rootText;
    for (char c : root.string())
        rootText.push_back(static_cast<char16>(c));
    Korvane::FNPath folder(Korvane::FString(rootText.c_str()), Korvane::FPath::kFolder);
    {
        ParameterTypeMenuFileList list(folder, 0, nullptr);
        EXPECT_TRUE(list.ownsEntryTexts());
        ASSERT_EQ(list.getEntryCount(), 2);
        EXPECT_EQ(list.getMax(), 1);
        std::vector<std::u16string> entries = {list.getEntry(nullptr, 0), list.getEntry(nullptr, 1)};
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries[0], u"one.txt");
        EXPECT_EQ(entries[1], u"sub\\two.txt");
        double normalized = -1;
        EXPECT_TRUE(list.fromString(u"two.txt", normalized)); // the last segment is matched
        std::unique_ptr<ParameterType> copy(list.clone());
        EXPECT_TRUE(dynamic_cast<ParameterTypeMenuFileList*>(copy.get()));
        EXPECT_EQ(text(*copy, normalized), u"two.txt");
    }
}
