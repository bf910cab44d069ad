// Parameters: value conversions between normalized, plain and text, and the parameter container.
#include "base/core/notify/updatehandler.h"
#include "base/core/object/iptr.h"
#include "base/platform/text/widetextbuffer.h"
#include "base/plugininterface/controller/parameter.h"
#include "base/plugininterface/controller/parametercontainer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace Korvane::Qev {
namespace {

std::u16string show(const Parameter& parameter, ParamValue value) {
    String128 text;
    std::fill(std::begin(text), std::end(text), u'#');
    parameter.toString(value, text);
    EXPECT_EQ(text[127], 0);
    return std::u16string(text);
}

// Counts the change messages a parameter sends to its dependents.
class ChangeCounter : public FObject {
public:
    void update(FUnknown*, int32 message) override {
        if (message == 1) ++changes;
    }
    int changes = 0;
};

TEST(KitCtrlParameter, SetNormalizedClampsAndReportsChanges) {
    UpdateHandler::instance(true);
    IPtr<Parameter> parameter(new Parameter(u"Gain", 1), false);
    ChangeCounter counter;
    parameter->addDependent(&counter);
    EXPECT_TRUE(parameter->setNormalized(1.5));
    EXPECT_EQ(parameter->getNormalized(), 1.0);
    EXPECT_EQ(counter.changes, 1);
    EXPECT_FALSE(parameter->setNormalized(1.0));
    EXPECT_EQ(counter.changes, 1);
    EXPECT_TRUE(parameter->setNormalized(-3));
    EXPECT_EQ(parameter->getNormalized(), 0.0);
    EXPECT_FALSE(parameter->setNormalized(std::nan("")));
    EXPECT_EQ(parameter->getNormalized(), 0.0);
    EXPECT_EQ(counter.changes, 2);
    parameter->removeDependent(&counter);
}

TEST(KitCtrlParameter, ConstructorsFillTheRecord) {
    const std::u16string longTitle(200, u't');
    Parameter parameter(longTitle.c_str(), 9, u"dB", 0.25, 3, ParameterInfo::kCanAutomate | 0x40, 4);
    const ParameterInfo& info = parameter.getInfo();
    EXPECT_EQ(info.id, 9u);
    EXPECT_EQ(std::u16string(info.title), std::u16string(127, u't'));
    EXPECT_EQ(std::u16string(info.units), u"dB");
    EXPECT_EQ(info.shortTitle[0], 0);
    EXPECT_EQ(info.stepCount, 3);
    EXPECT_EQ(info.defaultNormalizedValue, 0.25);
    EXPECT_EQ(info.flags, 0x41);
    EXPECT_EQ(info.unitID, 4);
    EXPECT_EQ(parameter.getNormalized(), 0.25);
    EXPECT_EQ(parameter.getPrecision(), 4);

    Parameter copy(info);
    EXPECT_EQ(std::memcmp(&copy.getInfo(), &info, sizeof info), 0);
    EXPECT_EQ(copy.getNormalized(), 0.25);

    Parameter noUnits(u"x", 1, nullptr);
    EXPECT_EQ(noUnits.getInfo().units[0], 0);

    EXPECT_TRUE(parameter.isTypeOf("Parameter"));
    EXPECT_TRUE(parameter.isTypeOf("FObject"));
    RangeParameter range;
    EXPECT_STREQ(range.className(), "RangeParameter");
    EXPECT_TRUE(range.isTypeOf("Parameter"));
    StringListParameter list(u"List", 1);
    EXPECT_TRUE(list.isTypeOf("Parameter"));
    EXPECT_FALSE(list.isTypeOf("RangeParameter"));
}

TEST(KitCtrlParameter, PlainParameterTexts) {
    Parameter toggle(u"Power", 1, nullptr, 0., 1);
    Parameter continuous(u"Mix", 2);
    struct Case {
        const Parameter* parameter;
        ParamValue value;
        const char16* text;
    };
    const Case cases[] = {
        {&toggle, 0.5, u"Off"},         {&toggle, 0.51, u"On"},        {&toggle, 0.0, u"Off"},
        {&continuous, 0.25, u"0.2500"}, {&continuous, 1.0, u"1.0000"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(show(*c.parameter, c.value), c.text) << c.value;
    continuous.setPrecision(1);
    EXPECT_EQ(show(continuous, 0.25), u"0.2"); // the formatter's rounding
    EXPECT_EQ(continuous.toPlain(0.3), 0.3);
    EXPECT_EQ(continuous.toNormalized(0.3), 0.3);
}

TEST(KitCtrlParameter, PlainParameterFromStringSkipsToTheNumberWithoutClamping) {
    Parameter parameter(u"Mix", 2);
    ParamValue value = -1.;
    EXPECT_TRUE(parameter.fromString(u"level 2.5", value));
    EXPECT_EQ(value, 2.5);
    value = -1.;
    EXPECT_FALSE(parameter.fromString(u"none", value));
    EXPECT_EQ(value, -1.);
    EXPECT_FALSE(parameter.fromString(nullptr, value));
}

TEST(KitCtrlParameter, RangeParameterContinuous) {
    RangeParameter range(u"Freq", 3, u"Hz", 0., 100., 25., 0);
    EXPECT_EQ(range.getInfo().defaultNormalizedValue, 0.25);
    EXPECT_EQ(range.getNormalized(), 0.); // the plain default does not set the value
    EXPECT_EQ(range.toPlain(0.5), 50.);
    EXPECT_EQ(range.toNormalized(50.), 0.5);
    EXPECT_EQ(show(range, 0.5), u"50.0000");
    struct Case {
        const char16* text;
        ParamValue normalized;
    };
    const Case cases[] = {{u"150", 1.0}, {u"abc 30", 0.3}, {u"-20", 0.0}, {u"75.5", 0.755}};
    for (const Case& c : cases) {
        ParamValue value = -1.;
        EXPECT_TRUE(range.fromString(c.text, value)) << std::string(c.text, c.text + 3);
        EXPECT_DOUBLE_EQ(value, c.normalized);
    }
    ParamValue value = -1.;
    EXPECT_FALSE(range.fromString(u"abc", value));
    // Round trip normalized -> text -> normalized.
    for (ParamValue v : {0.0, 0.125, 0.5, 0.9999, 1.0}) {
        const std::u16string text = show(range, v);
        ParamValue back = -1.;
        ASSERT_TRUE(range.fromString(text.c_str(), back));
        EXPECT_NEAR(back, v, 1e-6);
        EXPECT_DOUBLE_EQ(range.toNormalized(range.toPlain(v)), v);
    }
}

TEST(KitCtrlParameter, RangeParameterSteps) {
    RangeParameter steps(u"Mode", 4, nullptr, 10., 14., 12., 4);
    EXPECT_EQ(steps.getInfo().defaultNormalizedValue, 0.5);
    struct Case {
        ParamValue normalized;
        ParamValue plain;
        const char16* text;
    };
    const Case cases[] = {
        {1.0, 14., u"14"}, {0.99, 14., u"14"}, {0.2, 11., u"11"}, {0.0, 10., u"10"}, {0.5, 12., u"12"}};
    for (const Case& c : cases) {
        EXPECT_EQ(steps.toPlain(c.normalized), c.plain) << c.normalized;
        EXPECT_EQ(show(steps, c.normalized), c.text);
    }
    ParamValue value = 0.;
    EXPECT_TRUE(steps.fromString(u"20", value));
    EXPECT_EQ(value, 2.5); // no clamping on this path
    EXPECT_TRUE(steps.fromString(u"step 11", value));
    EXPECT_EQ(value, 0.25);
    EXPECT_FALSE(steps.fromString(u"", value));
    // Round trip plain -> normalized -> plain over every step.
    for (int p = 10; p <= 14; ++p)
        EXPECT_EQ(steps.toPlain(steps.toNormalized(p)), p);
    // Values far outside [0, 1] stay numbers.
    EXPECT_EQ(show(steps, 1e12), u"14");
    EXPECT_EQ(show(steps, -1e300), u"-2147483648");
}

TEST(KitCtrlParameter, RangeParameterSwitchShowsPlainOnOff) {
    RangeParameter toggle(u"Bypass", 5, nullptr, 0., 1., 0., 1);
    EXPECT_EQ(show(toggle, 0.6), u"On");
    EXPECT_EQ(show(toggle, 0.5), u"Off");
    RangeParameter shifted(u"Shift", 6, nullptr, 2., 4., 2., 1);
    EXPECT_EQ(show(shifted, 0.0), u"On"); // plain 2 is above 0.5
    shifted.setMin(-4.);
    shifted.setMax(0.);
    EXPECT_EQ(shifted.getMin(), -4.);
    EXPECT_EQ(shifted.getMax(), 0.);
    EXPECT_EQ(show(shifted, 1.0), u"Off");
}

TEST(KitCtrlParameter, StringListParameter) {
    StringListParameter list(u"Wave", 7);
    EXPECT_EQ(list.getInfo().stepCount, -1);
    EXPECT_EQ(list.toPlain(0.7), 0.);
    EXPECT_EQ(list.toNormalized(3.), 0.);
    EXPECT_EQ(show(list, 0.5), u"");
    ASSERT_TRUE(list.appendString(u"A"));
    ASSERT_TRUE(list.appendString(u"B"));
    ASSERT_TRUE(list.appendString(u"C"));
    EXPECT_EQ(list.getInfo().stepCount, 2);
    EXPECT_EQ(show(list, 0.5), u"B");
    EXPECT_EQ(show(list, 0.0), u"A");
    EXPECT_EQ(show(list, 1.0), u"C");
    EXPECT_EQ(show(list, -0.9), u""); // no entry below the first
    ParamValue value = -1.;
    EXPECT_TRUE(list.fromString(u"C", value));
    EXPECT_EQ(value, 1.0);
    EXPECT_TRUE(list.fromString(u"B", value));
    EXPECT_EQ(value, 0.5);
    value = -1.;
    EXPECT_FALSE(list.fromString(u"c", value));
    EXPECT_FALSE(list.fromString(u"CC", value));
    EXPECT_FALSE(list.fromString(u"", value));
    EXPECT_EQ(value, -1.);
    // Round trip index -> normalized -> text -> normalized -> index.
    for (int i = 0; i < 3; ++i) {
        const std::u16string text = show(list, list.toNormalized(i));
        ParamValue back = -1.;
        ASSERT_TRUE(list.fromString(text.c_str(), back));
        EXPECT_EQ(list.toPlain(back), i);
    }
    // A long entry is shown cut to 127 characters.
    const std::u16string longText(300, u'z');
    ASSERT_TRUE(list.appendString(longText.c_str()));
    EXPECT_EQ(show(list, 1.0), std::u16string(127, u'z'));
}

TEST(KitCtrlParameter, StringListFromRecordKeepsStepCount) {
    ParameterInfo info{};
    info.id = 3;
    info.stepCount = 5;
    StringListParameter list(info);
    EXPECT_EQ(list.getInfo().stepCount, 5);
    EXPECT_EQ(show(list, 1.0), u""); // step 5 has no text
    list.appendString(u"x");
    EXPECT_EQ(list.getInfo().stepCount, 6);
    EXPECT_EQ(show(list, 0.0), u"x");
}

TEST(KitCtrlParameterContainer, FindsByIndexAndId) {
    ParameterContainer container;
    EXPECT_EQ(container.getParameterCount(), 0);
    EXPECT_EQ(container.getParameter(0), nullptr);
    EXPECT_EQ(container.getParameterByIndex(0), nullptr);

    Parameter* first = container.addParameter(u"A", nullptr, 0, 0., ParameterInfo::kCanAutomate, 7);
    Parameter* second = container.addParameter(u"B", nullptr, 0, 0., ParameterInfo::kCanAutomate, 7);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(container.getParameterCount(), 2);
    EXPECT_EQ(container.getParameter(7), first);
    EXPECT_EQ(container.getParameterByIndex(1), second);
    EXPECT_EQ(container.getParameterByIndex(2), nullptr);
    EXPECT_EQ(container.getParameterByIndex(-1), nullptr);
    EXPECT_EQ(container.getParameter(17), nullptr); // same bucket, other id

    // Ids below 0 become the current count.
    ParameterContainer numbered;
    EXPECT_EQ(numbered.addParameter(u"x")->getInfo().id, 0u);
    EXPECT_EQ(numbered.addParameter(u"y")->getInfo().id, 1u);
    EXPECT_EQ(numbered.addParameter(static_cast<const TChar*>(nullptr)), nullptr);
    EXPECT_EQ(numbered.getParameterCount(), 2);
}

TEST(KitCtrlParameterContainer, TakesOverReferencesAndReleasesThem) {
    auto* parameter = new RangeParameter(u"R", 30, nullptr, 0., 10., 5.);
    parameter->addRef(); // the test's own, to watch the count
    {
        ParameterContainer container;
        EXPECT_EQ(container.addParameter(parameter), parameter);
        EXPECT_EQ(parameter->addRef(), 3u);
        parameter->release();
        const std::u16string title(150, u'k');
        ParameterInfo info{};
        WideTextBuffer(info.title, 128).assign(title.c_str());
        info.id = 31;
        Parameter* fromInfo = container.addParameter(info);
        ASSERT_NE(fromInfo, nullptr);
        EXPECT_EQ(container.getParameter(31), fromInfo);
        EXPECT_EQ(std::u16string(fromInfo->getInfo().title).size(), 127u);
        container.removeAll();
        EXPECT_EQ(container.getParameterCount(), 0);
        EXPECT_EQ(container.getParameter(30), nullptr);
        EXPECT_EQ(parameter->addRef(), 2u);
        parameter->release();
        container.addParameter(parameter); // the test's reference goes to the container
    }
    // The container's destruction released it: nothing leaks (checked by the sanitizer).
}

} // namespace
} // namespace Korvane::Qev
