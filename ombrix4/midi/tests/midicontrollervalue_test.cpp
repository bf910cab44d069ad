#include "ombrix4/midi/midicontrollervalue.h"

#include <gtest/gtest.h>

#include <string>

namespace Ombrix {
namespace {

using Korvane::int32;

std::u16string wide(const Korvane::ConstString& text) {
    Korvane::FString copy;
    copy.assign(text);
    copy.toWideString();
    return copy.length() ? std::u16string(copy.text16()) : std::u16string();
}

struct ValueRef {
    MidiControllerValue* value;
    ~ValueRef() { value->release(); }
    MidiControllerValue* operator->() const { return value; }
};

Korvane::UMenu& builtMenu(MidiControllerValue& value) {
    value.rebuildMenu();
    return *value.getRootMenu();
}

TEST(ParamCtrlMidi, ConstructionGivesTheDefaultRangesAndHighestNumber) {
    ValueRef standard{new MidiControllerValue(1, u"Off")};
    EXPECT_EQ(wide(standard->getRangeText()), u"-1:255;");
    EXPECT_EQ(standard->getHighestController(), 129);
    EXPECT_EQ(standard->getValue(), 0);
    EXPECT_EQ(standard->getRootMenu()->countItems(), 0); // built on the first request
    ValueRef extended{new MidiControllerValue(0, nullptr)};
    EXPECT_EQ(extended->getHighestController(), 146);
}

TEST(ParamCtrlMidi, DefaultRangesListTheNoneItemAndEveryController) {
    ValueRef standard{new MidiControllerValue(1, u"Off")};
    Korvane::UMenu& menu = builtMenu(*standard.value);
    ASSERT_EQ(menu.countItems(), 131);
    EXPECT_EQ(wide(menu.getItem(0)->text), u"Off");
    EXPECT_EQ(menu.getItem(0)->tag, -1);
    EXPECT_EQ(wide(menu.getItem(1)->text), u"  0 - BankSel.MSB");
    EXPECT_EQ(menu.getItem(1)->tag, 0);
    EXPECT_EQ(wide(menu.getItem(128)->text), u"127 - PolyModeOn");
    EXPECT_EQ(wide(menu.getItem(129)->text), u"Aftertouch");
    EXPECT_EQ(wide(menu.getItem(130)->text), u"PitchBend");
    EXPECT_EQ(menu.getItem(130)->tag, 129);

    ValueRef extended{new MidiControllerValue(0, u"Off")};
    extended->setRangeText(u"0:255;");
    Korvane::UMenu& all = builtMenu(*extended.value);
    ASSERT_EQ(all.countItems(), 147);
    EXPECT_EQ(wide(all.getItem(146)->text), u"NE Contr. 8");
    EXPECT_EQ(all.getItem(146)->tag, 146);
    EXPECT_EQ(wide(all.getItem(138)->text), u"Velocity");
    EXPECT_EQ(wide(all.getItem(3)->text), u"  3 - Contr. 3"); // unnamed numbers
    EXPECT_EQ(wide(all.getItem(120)->text), u"120 - Contr. 120");
}

TEST(ParamCtrlMidi, RangeTokensGiveItemsInTheirOrder) {
    struct Case {
        const char16_t* ranges;
        std::vector<int32> tags;
        const char16_t* firstText;
    };
    const Case cases[] = {
        {u"7;64:66;", {7, 64, 65, 66}, u"  7 - MainVolume"},
        {u"x:5;10:y;", {10}, u" 10 - Pan"},  // a token without a start is skipped; a bad end keeps the start
        {u"200;", {}, nullptr},              // above the highest number
        {u"-3:-2;1:2", {-1, 1, 2}, u"none"}, // numbers below 0: one none item; last token unterminated
        {u"-2000000000:1;", {-1, 0, 1}, u"none"},
        {u"", {}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.ranges, c.ranges + std::char_traits<char16_t>::length(c.ranges)));
        ValueRef value{new MidiControllerValue(1, u"none")};
        value->setRangeText(c.ranges);
        Korvane::UMenu& menu = builtMenu(*value.value);
        ASSERT_EQ(menu.countItems(), static_cast<int32>(c.tags.size()));
        for (size_t i = 0; i < c.tags.size(); ++i)
            EXPECT_EQ(menu.getItem(static_cast<int32>(i))->tag, c.tags[i]);
        if (c.firstText) {
            EXPECT_EQ(wide(menu.getItem(0)->text), c.firstText);
        }
    }
    ValueRef value{new MidiControllerValue(1, u"none")};
    value->setRangeText(u"7;64:66;");
    EXPECT_EQ(wide(builtMenu(*value.value).getItem(3)->text), u" 66 - Sostenuto "); // trailing blank kept
}

TEST(ParamCtrlMidi, MenuIsRebuiltOnlyWhenTheRangesTextChanged) {
    ValueRef value{new MidiControllerValue(1, u"Off")};
    value->setRangeText(u"1:3;");
    Korvane::String text;
    value->setValue(2);
    value->toString(text); // first request builds
    Korvane::UMenuItem* first = value->getRootMenu()->getItem(0);
    ASSERT_NE(first, nullptr);
    first->text.assignFromWide(u"marked"); // an edit that a rebuild would undo
    value->toString(text);
    value->setRangeText(u"1:3;"); // the same text again
    value->rebuildMenu();
    EXPECT_EQ(value->getRootMenu()->getItem(0), first);
    EXPECT_EQ(wide(first->text), u"marked");

    value->setRangeText(u"1:4;");
    value->toString(text);
    ASSERT_EQ(value->getRootMenu()->countItems(), 4);
    EXPECT_EQ(wide(value->getRootMenu()->getItem(0)->text), u"  1 - Modulation");
}

TEST(ParamCtrlMidi, ValueTextComesFromTheMenu) {
    ValueRef value{new MidiControllerValue(1, u"Off")};
    value->setRangeText(u"-1:255;");
    EXPECT_EQ(value->getMin(), -1);
    EXPECT_EQ(value->getMax(), 129);
    value->setValue(7);
    Korvane::String text;
    value->toString(text);
    EXPECT_EQ(wide(text), u"  7 - MainVolume");
    value->setValue(-1);
    value->toString(text);
    EXPECT_EQ(wide(text), u"Off");
    value->setValue(129);
    text.assignFromWide(u"[");
    value->appendValueText(text);
    EXPECT_EQ(wide(text), u"[PitchBend");

    // Text entry picks the item with that text, else reads a number.
    value->setString(u"Aftertouch");
    EXPECT_EQ(value->getValue(), 128);
    value->setString(u" 11 - Expression");
    EXPECT_EQ(value->getValue(), 11);
    value->setString(u"64");
    EXPECT_EQ(value->getValue(), 64);
    EXPECT_EQ(value->setValueText(u"Off"), 1);
    EXPECT_EQ(value->getValue(), -1);

    value->setRangeText(u"1:2;"); // no item for -1: no text
    value->toString(text);
    EXPECT_EQ(wide(text), u"");
}

TEST(ParamCtrlMidi, ControllerLabels) {
    EXPECT_EQ(wide(MidiControllerValue::controllerLabel(5, false)), u"Porta.Time");
    EXPECT_EQ(wide(MidiControllerValue::controllerLabel(5, true)), u"  5 - Porta.Time");
    EXPECT_EQ(wide(MidiControllerValue::controllerLabel(128, true)), u"Aftertouch");
    EXPECT_EQ(wide(MidiControllerValue::controllerLabel(79, false)), u"SoundCont 10");
    EXPECT_EQ(wide(MidiControllerValue::controllerLabel(137, false)), u"Contr. H");
    EXPECT_EQ(wide(MidiControllerValue::controllerLabel(147, true)), u"");
    EXPECT_EQ(wide(MidiControllerValue::controllerLabel(-1, true)), u"");
}

TEST(ParamCtrlMidi, ThePlainControllerValueIsNoParameterValue) {
    ValueRef value{new MidiControllerValue(1, nullptr)};
    EXPECT_FALSE(value->isTypeOf("Ombrix::ParameterValue", false));
    EXPECT_FALSE(value->isTypeOf("Ombrix::ParameterValue", true));
}

TEST(ParamCtrlMidi, CloneCopiesTextsAndFlagAndBuildsItsOwnMenu) {
    ValueRef value{new MidiControllerValue(0, u"none")};
    value->setRangeText(u"-1:2;");
    value->setValue(2);
    value->rebuildMenu();
    Korvane::CmObject* copy = value->clone();
    ASSERT_NE(copy, nullptr);
    ValueRef clone{dynamic_cast<MidiControllerValue*>(copy)};
    ASSERT_NE(clone.value, nullptr);
    EXPECT_EQ(wide(clone->getRangeText()), u"-1:2;");
    EXPECT_EQ(wide(clone->getNoneText()), u"none");
    EXPECT_EQ(clone->isControllersOnly(), 0);
    EXPECT_EQ(clone->getHighestController(), 146);
    EXPECT_EQ(clone->getValue(), 2);
    EXPECT_EQ(clone->getRootMenu()->countItems(), 0); // built on its next request
    Korvane::String text;
    clone->toString(text);
    EXPECT_EQ(clone->getRootMenu()->countItems(), 4);
    EXPECT_EQ(wide(text), u"  2 - BreathCtrl");
    EXPECT_NE(clone->getRootMenu(), value->getRootMenu());
}

TEST(ParamCtrlMidi, OpenMenuRegistration) {
    EXPECT_EQ(MidiControllerValue::getOpenControllerMenu(), nullptr);
    {
        ValueRef value{new MidiControllerValue(1, nullptr)};
        value->menuWillOpen();
        EXPECT_EQ(MidiControllerValue::getOpenControllerMenu(), value.value);
        EXPECT_EQ(value->getRootMenu()->countItems(), 131); // brought up to date before it shows
        value->menuDidClose();
        EXPECT_EQ(MidiControllerValue::getOpenControllerMenu(), nullptr);
        value->menuWillOpen(); // goes away while open
    }
    EXPECT_EQ(MidiControllerValue::getOpenControllerMenu(), nullptr);
}

} // namespace
} // namespace Ombrix
