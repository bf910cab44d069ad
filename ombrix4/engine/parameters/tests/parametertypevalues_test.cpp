#include "base/platform/values/ufloatvalue.h"
#include "base/platform/values/uintdefvalue.h"
#include "base/platform/values/umenuvalue.h"
#include "base/platform/values/ustringlistvalue.h"
#include "ombrix4/engine/parameters/parametertypelist.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Ombrix;

namespace {

struct Releaser {
    void operator()(Korvane::UValue* value) const {
        if (value) value->release();
    }
};
using ValueRef = std::unique_ptr<Korvane::UValue, Releaser>;

std::u16string wide(const Korvane::String& text) {
    Korvane::FString copy(text);
    copy.toWideString();
    return copy.length() ? std::u16string(copy.text16()) : std::u16string();
}

} // namespace

TEST(ParamTypeValues, FloatKindsGiveRangePrecisionStepAndTheStepwiseMark) {
    ParameterTypeFloat percent(0., 100., u"%", u"%.1f", 1, 0.f);
    ParameterTypeFloatExp freq(20., 20000., u"Hz", u"%.0f", 0, 1.);
    ParameterTypedBLevelFloat gain(-96., 12., u"dB", u"%.1f", 1);
    ParameterTypePan pan(u"LCR");
    const ParameterTypeFloat* types[] = {&percent, &freq, &gain, &pan};
    for (const ParameterTypeFloat* type : types) {
        ValueRef value(type->createValue());
        auto* floatValue = dynamic_cast<Korvane::UFloatDefValue*>(value.get());
        ASSERT_TRUE(floatValue);
        EXPECT_EQ(floatValue->getFloatMin(), type->getMin());
        EXPECT_EQ(floatValue->getFloatMax(), type->getMax());
        EXPECT_EQ(floatValue->getPrecision(), type->getPrecision());
        EXPECT_EQ(floatValue->getStepSetting(), static_cast<double>(type->getStep()));
        EXPECT_TRUE(floatValue->isStepwise());
    }
}

TEST(ParamTypeValues, IntegerKindsAndTheSwitch) {
    ParameterTypeInt semis(-12, 12, u"semi", u"%.0f", 2);
    ValueRef value(semis.createValue());
    auto* intValue = dynamic_cast<Korvane::UIntDefValue*>(value.get());
    ASSERT_TRUE(intValue);
    EXPECT_EQ(intValue->getMin(), -12);
    EXPECT_EQ(intValue->getMax(), 12);
    EXPECT_TRUE(intValue->isStepwise());

    ParameterTypeOffOn offOn;
    ValueRef switchValue(offOn.createValue());
    auto* onOff = dynamic_cast<Korvane::UIntValue*>(switchValue.get());
    ASSERT_TRUE(onOff);
    EXPECT_EQ(onOff->getMin(), 0);
    EXPECT_EQ(onOff->getMax(), 1);

    ParameterTypeMidiChannel channel(2, true);
    ValueRef channelValue(channel.createValue());
    ASSERT_TRUE(dynamic_cast<Korvane::UIntDefValue*>(channelValue.get()));
    EXPECT_EQ(channelValue->getMax(), 32);
}

TEST(ParamTypeValues, StringListValueHoldsEveryEntry) {
    ParameterTypeStringList list(0, u"Off", u"On", u"Auto", nullptr);
    ValueRef value(list.createValue());
    auto* listValue = dynamic_cast<Korvane::UStringListValue*>(value.get());
    ASSERT_TRUE(listValue);
    ASSERT_EQ(listValue->countStrings(), 3);
    EXPECT_EQ(std::u16string(listValue->getString(2)), u"Auto");
    EXPECT_EQ(listValue->getMax(), 2);
}

TEST(ParamTypeValues, MenuValueIsBuiltFromPathsAndSeparators) {
    ParameterTypeMenuStringList menu(0, u"Bus\\Bus 1", u"~Aux", u"Bus\\Bus 2", u"A\\B\\Deep", nullptr);
    ValueRef value(menu.createValue());
    auto* menuValue = dynamic_cast<Korvane::UMenuValue*>(value.get());
    ASSERT_TRUE(menuValue);
    EXPECT_EQ(menuValue->getMax(), 3);
    Korvane::UMenu* root = menuValue->getRootMenu();
    ASSERT_EQ(root->countItems(), 4); // Bus, separator, Aux, A
    Korvane::UMenuItem* bus = root->getItem(0);
    ASSERT_TRUE(bus->subMenu);
    EXPECT_EQ(wide(bus->subMenu->getName()), u"Bus");
    ASSERT_EQ(bus->subMenu->countItems(), 2);
    EXPECT_EQ(wide(bus->subMenu->getItem(0)->text), u"Bus 1");
    EXPECT_EQ(bus->subMenu->getItem(0)->tag, 0);
    EXPECT_EQ(bus->subMenu->getItem(1)->tag, 2);
    EXPECT_TRUE(root->getItem(1)->isSeparator());
    EXPECT_EQ(wide(root->getItem(2)->text), u"Aux");
    EXPECT_EQ(root->getItem(2)->tag, 1);
    Korvane::UMenuItem* a = root->getItem(3);
    ASSERT_TRUE(a->subMenu);
    Korvane::UMenuItem* b = a->subMenu->findSubMenu(u"B");
    ASSERT_TRUE(b);
    EXPECT_EQ(wide(b->subMenu->getItem(0)->text), u"Deep");
    EXPECT_EQ(b->subMenu->getItem(0)->tag, 3);
}

#include "ombrix4/engine/parameters/controls/parametervalue.h"

TEST(ParamTypeValues, ValuesAreBoundToTheirType) {
    ParameterTypeInt semis(-12, 12, u"semi", u"%.0f", 3);
    ParameterTypeFloatWithMinText minText(0, 100, u"ms", u"%.0f", 0, 5.7f);
    ParameterTypeFloatHold hold(0., 100., u"%", u"%.1f", 1, 0.f);
    ParameterTypeExpDbLevel level(-96., -6., 0., u"dB", u"%.1f", 1, 0.1);
    ParameterTypeString textKind(u"t");
    const ParameterType* types[] = {&semis, &minText, &hold, &level};
    for (const ParameterType* type : types) {
        ValueRef value(type->createValue());
        ASSERT_TRUE(value);
        EXPECT_TRUE(value->isTypeOf("Ombrix::ParameterValue", false));
        auto* bound = dynamic_cast<ParameterValueBase*>(value.get());
        ASSERT_TRUE(bound);
        EXPECT_EQ(bound->getParameterType(), type);
    }
    ValueRef semisValue(semis.createValue());
    auto* inc = dynamic_cast<ParameterIncValue<ParameterValue<Korvane::UIntDefValue>>*>(semisValue.get());
    ASSERT_TRUE(inc);
    EXPECT_EQ(inc->getIncrement(), 3);
    ValueRef minTextValue(minText.createValue());
    auto* floatInc = dynamic_cast<ParameterIncValue<ParameterValue<Korvane::UFloatDefValue>>*>(minTextValue.get());
    ASSERT_TRUE(floatInc);
    EXPECT_EQ(floatInc->getIncrement(), 5);
    EXPECT_EQ(floatInc->getPrecision(), 4); // the value family's default
    ValueRef holdValue(hold.createValue());
    EXPECT_EQ(holdValue->getFlags() & 0x80000u, 0x80000u);
    ValueRef levelValue(level.createValue());
    EXPECT_TRUE(dynamic_cast<ParameterFloatIncValue<Korvane::UFloatDefValue>*>(levelValue.get()));
    ValueRef textValue(textKind.createValue());
    EXPECT_FALSE(textValue->isTypeOf("Ombrix::ParameterValue", false));
}
