#include "base/core/object/tests/countingchanges.h"
#include "base/platform/values/ufloatvalue.h"
#include "base/platform/values/uintdefvalue.h"
#include "base/platform/values/umenuvalue.h"
#include "base/platform/values/ustringlistvalue.h"
#include "base/platform/values/ustringvalue.h"

#include <gtest/gtest.h>

using namespace Korvane;

namespace {

using TestSupport::Counting;

std::u16string wide(const String& text) {
    FString copy(text);
    copy.toWideString();
    return copy.length() ? std::u16string(copy.text16()) : std::u16string();
}

} // namespace

TEST(UValueKinds, FloatValueClampsStepsAndShowsItsPrecision) {
    auto* value = new Counting<UFloatDefValue>(-10., 10., 2.);
    EXPECT_EQ(value->getFloatValue(), -10.);
    EXPECT_EQ(value->getDefault(), 2.);
    EXPECT_EQ(value->getPrecision(), 4);
    EXPECT_DOUBLE_EQ(value->getStep(), 0.0001);
    value->setFloatValue(25.);
    EXPECT_EQ(value->getFloatValue(), 10.);
    EXPECT_EQ(value->changes, 1);
    value->setFloatValue(10.);
    EXPECT_EQ(value->changes, 1);
    value->setNormalized(0.25);
    EXPECT_DOUBLE_EQ(value->getFloatValue(), -5.);
    EXPECT_DOUBLE_EQ(value->getNormalized(), 0.25);
    value->setPrecision(1);
    String text;
    value->toString(text);
    EXPECT_EQ(wide(text), u"-5.0");
    value->setString(u"3,5");
    EXPECT_DOUBLE_EQ(value->getFloatValue(), 3.5);
    EXPECT_EQ(value->getValue(), 4);
    value->setPrecision(0);
    EXPECT_EQ(value->getStep(), 1.);
    value->setStep(0.5);
    EXPECT_EQ(value->getStep(), 0.5);
    EXPECT_FALSE(value->isStepwise());
    value->setStepwise(true);
    EXPECT_TRUE(value->isStepwise());
    EXPECT_EQ(value->getFlags() & 0x8000u, 0x8000u);
    value->setStepwise(false);
    EXPECT_FALSE(value->isStepwise());
    value->release();
}

TEST(UValueKinds, StringListAndStringValues) {
    const char16* texts[] = {u"Off", u"On", nullptr};
    auto* list = new UStringListValue(texts);
    EXPECT_EQ(list->countStrings(), 2);
    EXPECT_EQ(list->getMax(), 1);
    list->setString(u"On");
    EXPECT_EQ(list->getValue(), 1);
    String text;
    list->toString(text);
    EXPECT_EQ(wide(text), u"On");
    EXPECT_EQ(list->getString(2), nullptr);
    list->release();
    auto* empty = new UStringListValue;
    EXPECT_EQ(empty->getMin(), -1);
    EXPECT_EQ(empty->getMax(), -1);
    empty->release();

    auto* value = new Counting<UStringValue>(u"abc");
    EXPECT_FALSE(value->setText(u"abc"));
    EXPECT_TRUE(value->setText(u"abd"));
    EXPECT_EQ(value->changes, 1);
    EXPECT_EQ(wide(value->getText()), u"abd");
    value->release();
}

TEST(UValueKinds, MenuFindsSubMenusByName) {
    UMenu menu;
    UMenuItem* sub = menu.addSubMenu(new UMenu(u"Bus"));
    ASSERT_TRUE(sub);
    sub->subMenu->addItem(u"Bus 1", 7);
    EXPECT_EQ(menu.findSubMenu(u"Bus"), sub);
    EXPECT_EQ(menu.findSubMenu(u"Aux"), nullptr);
    EXPECT_TRUE(menu.addItem(u"~-~")->isSeparator());
    EXPECT_EQ(menu.countItems(), 2);
    auto* value = new UMenuValue(nullptr, 0);
    EXPECT_EQ(value->getRootMenu()->countItems(), 0);
    value->release();
    auto* intValue = new UIntDefValue(0, 9, 4);
    EXPECT_EQ(intValue->getDefault(), 4);
    EXPECT_EQ(intValue->getValue(), 0);
    intValue->release();
}
