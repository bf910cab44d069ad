#include "ombrix4/engine/parameters/controls/parametermidicontrollervalue.h"

#include "ombrix4/engine/parameters/parametertypelist.h"

#include <gtest/gtest.h>

#include <string>

namespace Ombrix {
namespace {

std::u16string wide(const Korvane::ConstString& text) {
    Korvane::FString copy;
    copy.assign(text);
    copy.toWideString();
    return copy.length() ? std::u16string(copy.text16()) : std::u16string();
}

template <class V> struct Released {
    V* value;
    ~Released() {
        if (value) value->release();
    }
    V* operator->() const { return value; }
};

TEST(ParamCtrlMidi, ParameterValueTextsAreTheMenuNamesNotTheTypeNumbers) {
    ParameterTypeMidiController type(1, nullptr, u"Off"); // -1..129, as the value
    Released<ParameterMidiControllerValue> v{new ParameterMidiControllerValue(&type, 1, u"Off")};
    v->setRangeText(type.getValueRanges());
    v->setValue(7);
    Korvane::String text;
    v->appendValueText(text);
    EXPECT_EQ(wide(text), u"  7 - MainVolume");
    EXPECT_EQ(v->setValueText(u"PitchBend"), 1);
    EXPECT_EQ(v->getValue(), 129);
    EXPECT_EQ(v->getParameterType(), &type);

    // The template alone shows the type's number.
    Released<ParameterValue<MidiControllerValue>> plain{new ParameterValue<MidiControllerValue>(&type, 1, u"Off")};
    plain->setRangeText(type.getValueRanges());
    plain->setValue(7);
    text.remove();
    plain->appendValueText(text);
    EXPECT_EQ(wide(text), u"7");
}

TEST(ParamCtrlMidi, ParameterValueTypeTests) {
    ParameterTypeMidiController type(1);
    Released<ParameterMidiControllerValue> v{new ParameterMidiControllerValue(&type, 1, nullptr)};
    Released<ParameterValue<MidiControllerValue>> base{new ParameterValue<MidiControllerValue>(&type, 1, nullptr)};
    Korvane::UValue* values[] = {v.value, base.value};
    for (Korvane::UValue* value : values) {
        EXPECT_TRUE(value->isTypeOf("Ombrix::ParameterValue", false));
        EXPECT_FALSE(value->isTypeOf("UValue", false));
        for (const char* name : {"MidiControllerValue", "UMenuValue", "UIntValue", "UValue", "CmObject", "FObject"})
            EXPECT_TRUE(value->isTypeOf(name, true)) << name;
        EXPECT_STREQ(value->className(), "MidiControllerValue");
    }
}

TEST(ParamCtrlMidi, CreateValueOfTheControllerKind) {
    struct Case {
        int32 standardSet;
        const char16_t* ranges;
        const char16_t* off;
        const char16_t* valueRanges;
        int32 items;
        const char16_t* firstItem;
    };
    const Case cases[] = {
        {1, nullptr, nullptr, u"0:255;", 130, u"  0 - BankSel.MSB"},
        {1, nullptr, u"none", u"-1:255;", 131, u"none"},
        {0, nullptr, nullptr, u"0:255;", 147, u"  0 - BankSel.MSB"},
        {1, u"0:7;10:20;", u"none", u"0:7;10:20;", 19, u"  0 - BankSel.MSB"},
    };
    for (const Case& c : cases) {
        ParameterTypeMidiController type(c.standardSet, c.ranges, c.off);
        Released<Korvane::UValue> value{type.createValue()};
        auto* controller = dynamic_cast<ParameterMidiControllerValue*>(value.value);
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->getParameterType(), &type);
        EXPECT_EQ(controller->isControllersOnly(), c.standardSet);
        EXPECT_EQ(wide(controller->getNoneText()), c.off ? c.off : u"");
        EXPECT_EQ(wide(controller->getRangeText()), c.valueRanges);
        controller->rebuildMenu();
        ASSERT_EQ(controller->getRootMenu()->countItems(), c.items);
        EXPECT_EQ(wide(controller->getRootMenu()->getItem(0)->text), c.firstItem);
    }
}

} // namespace
} // namespace Ombrix
