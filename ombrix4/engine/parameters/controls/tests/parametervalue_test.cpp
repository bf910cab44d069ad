#include "ombrix4/engine/parameters/controls/parametervalue.h"

#include "base/platform/values/ufloatvalue.h"
#include "base/platform/values/uintdefvalue.h"
#include "base/platform/values/umenuvalue.h"
#include "base/platform/values/ustringlistvalue.h"
#include "ombrix4/engine/parameters/shared/sharedparametertypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace Ombrix {
namespace {

// A stand-in for a value class of the user-interface value family: a number in a range held as
// minimum + (maximum - minimum) * normalized, with the family's edit bracket and edit reports.
class TestFloatValue {
public:
    TestFloatValue(double minimum, double maximum) : minimum(minimum), maximum(maximum), value(minimum) {}
    virtual ~TestFloatValue() = default;

    virtual bool isTypeOf(const char* name, bool askBaseClass = true) const {
        static const char* const chain[] = {"TestFloatValue", "UValue", "CmObject", "FObject"};
        for (int i = 0; i < (askBaseClass ? 4 : 1); ++i)
            if (std::strcmp(name, chain[i]) == 0) return true;
        return false;
    }
    virtual int32 notifyEdit() {
        ++reports;
        reportedValues.push_back(value);
        return 1;
    }
    float getNormalized() const { return static_cast<float>((value - minimum) / (maximum - minimum)); }
    void setNormalized(float x) { value = minimum + (maximum - minimum) * x; }
    int32 getValue() const { return static_cast<int32>(std::lround(value)); }
    void setValue(int32 v) { value = std::min(std::max<double>(v, minimum), maximum); }
    double getStep() const { return step; }
    int32 getPrecision() const { return precision; }

    void beginEdit() { flags |= kParameterValueEditing; }
    void endEdit() {
        flags &= ~Korvane::uint32(kParameterValueEditing);
        notifyEdit();
    }
    Korvane::uint32 getFlags() const { return flags; }

    double minimum, maximum, value;
    double step = 0.;
    int32 precision = 4;
    int reports = 0;
    std::vector<double> reportedValues;

protected:
    Korvane::uint32 flags = 0x202;
};

std::u16string textOf(ParameterValue<TestFloatValue>& v) {
    Korvane::String s(u"[");
    v.appendValueText(s);
    return std::u16string(s.text16());
}

TEST(ParamCtrl, ValueTextAndTextEntryGoThroughTheType) {
    ParameterValue<TestFloatValue> v(&kParamPercent0To100, 0., 100.);
    v.setNormalized(0.5f);
    EXPECT_EQ(textOf(v), u"[50.0"); // appended to what the string held
    EXPECT_EQ(v.setValueText(u"75"), 1);
    EXPECT_FLOAT_EQ(v.getNormalized(), 0.75f);
    EXPECT_DOUBLE_EQ(v.value, 75.0); // the family's own representation, linear in the normalized value
    EXPECT_EQ(v.reports, 1);
    EXPECT_EQ(v.setValueText(u"abc"), 0);
    EXPECT_FLOAT_EQ(v.getNormalized(), 0.75f);
    EXPECT_EQ(v.reports, 1);
    EXPECT_EQ(v.getParameterType(), &kParamPercent0To100);
}

// A type whose texts are longer than a control can show.
class LongTextType : public ParameterTypeFloat {
public:
    LongTextType() : ParameterTypeFloat(0, 1, u"", u"%.1f") {}
    bool toString(double, char16* buffer, int32 size) const override {
        for (int32 i = 0; i < size; ++i)
            buffer[i] = u'a' + static_cast<char16>(i % 26);
        return false;
    }
};

TEST(ParamCtrl, ValueTextIsCutTo79Characters) {
    LongTextType type;
    ParameterValue<TestFloatValue> v(&type, 0., 1.);
    Korvane::String s;
    v.appendValueText(s);
    EXPECT_EQ(s.length(), 79u);
}

TEST(ParamCtrl, TypeTestsNameTheParameterValueAndOptionallyTheBases) {
    ParameterValue<TestFloatValue> v(&kParamPercent0To100, 0., 100.);
    EXPECT_TRUE(v.isTypeOf("Ombrix::ParameterValue", false));
    EXPECT_TRUE(v.isTypeOf("Ombrix::ParameterValue", true));
    EXPECT_FALSE(v.isTypeOf("UValue", false));
    EXPECT_TRUE(v.isTypeOf("UValue", true));
    EXPECT_TRUE(v.isTypeOf("FObject", true));
    EXPECT_FALSE(v.isTypeOf("UStringValue", true));
    ParameterHoldValue<TestFloatValue> hold(&kParamPercentHold, 0., 100.);
    EXPECT_TRUE(hold.isTypeOf("Ombrix::ParameterValue", false));
    ParameterIncValue<ParameterValue<TestFloatValue>> inc(&kParamMidi7Bit, 0., 127.);
    EXPECT_TRUE(inc.isTypeOf("Ombrix::ParameterValue", false));
}

TEST(ParamCtrl, IncrementValuesStepByWholeIncrements) {
    ParameterIncValue<ParameterValue<TestFloatValue>> v(&kParamMidi7Bit, 0., 127.);
    v.setValue(60);
    EXPECT_EQ(v.getIncrement(), 1);
    v.increment();
    EXPECT_EQ(v.getValue(), 61);
    v.setIncrement(12);
    v.decrement();
    EXPECT_EQ(v.getValue(), 49);
    EXPECT_EQ(v.reports, 2); // every step reports an edit
}

TEST(ParamCtrl, FloatIncrementStepsEvenlyInThePlainDomain) {
    ParameterTypeFloatExp type(20., 20000., u"Hz", u"%.0f", 0, 1.);
    ParameterFloatIncValue<TestFloatValue> v(&type, 0., 1.);
    v.step = 1.;
    v.setNormalized(static_cast<float>(type.toNormalized(1000.)));
    v.increment();
    EXPECT_NEAR(type.toPlain(v.getNormalized()), 1001., 0.01);
    v.decrement();
    EXPECT_NEAR(type.toPlain(v.getNormalized()), 1000., 0.01);
    EXPECT_EQ(v.reports, 2);

    // Step 0: one unit of the last shown decimal, or 1 without decimals.
    ParameterFloatIncValue<TestFloatValue> linear(&kParamPercent0To100, 0., 1.);
    linear.precision = 1;
    linear.setNormalized(0.5f);
    linear.increment();
    EXPECT_NEAR(kParamPercent0To100.toPlain(linear.getNormalized()), 50.1, 1e-4);
    linear.precision = 0;
    linear.decrement();
    EXPECT_NEAR(kParamPercent0To100.toPlain(linear.getNormalized()), 49.1, 1e-4);
}

TEST(ParamCtrl, HoldValueReportsOnlyWhenTheEditEnds) {
    ParameterHoldValue<TestFloatValue> v(&kParamPercentHold, 0., 100.);
    EXPECT_NE(v.getFlags() & kParameterValueHold, 0u);
    v.beginEdit();
    EXPECT_EQ(v.setValueText(u"10"), 0); // set, but its report is held back
    EXPECT_EQ(v.setValueText(u"20"), 0);
    EXPECT_EQ(v.reports, 0);
    EXPECT_NEAR(v.value, 20., 1e-5); // through the 32-bit normalized value
    v.endEdit();
    ASSERT_EQ(v.reports, 1);
    EXPECT_NEAR(v.reportedValues[0], 20., 1e-5);
    // Outside an edit every change is reported at once.
    EXPECT_EQ(v.setValueText(u"30"), 1);
    EXPECT_EQ(v.reports, 2);
}

//------------------------------------------------------------------------------------------------------
// The same over the toolkit's own value classes.

template <class V> struct Released {
    V* value;
    ~Released() { value->release(); }
    V* operator->() const { return value; }
};

TEST(ParamCtrl, FloatParameterValueOverTheToolkitFloatValue) {
    Released<ParameterValue<Korvane::UFloatDefValue>> v{
        new ParameterValue<Korvane::UFloatDefValue>(&kParamPercent0To100, 0., 100.)};
    v->setNormalized(0.5);
    Korvane::String text;
    v->appendValueText(text);
    EXPECT_EQ(std::u16string(text.text16()), u"50.0");
    EXPECT_EQ(v->setValueText(u"75"), 1);
    EXPECT_DOUBLE_EQ(v->getFloatValue(), 75.); // the value family's representation
    EXPECT_FLOAT_EQ(static_cast<float>(v->getNormalized()), 0.75f);
    EXPECT_EQ(v->setValueText(u"abc"), 0);
    EXPECT_DOUBLE_EQ(v->getFloatValue(), 75.);
    EXPECT_FALSE(v->isTypeOf("UValue", false));
    EXPECT_TRUE(v->isTypeOf("UValue", true));
    EXPECT_TRUE(v->isTypeOf("UFloatDefValue", true));
    EXPECT_TRUE(v->isTypeOf("Ombrix::ParameterValue", false));
    EXPECT_STREQ(v->className(), "UFloatDefValue"); // the class name stays the value class's
}

TEST(ParamCtrl, IntegerIncrementValueOverTheToolkitIntValue) {
    using Value = ParameterIncValue<ParameterValue<Korvane::UIntDefValue>>;
    Released<Value> v{new Value(&kParamMidiNote, 0, 127)};
    v->setValue(60);
    Korvane::String text;
    v->appendValueText(text);
    EXPECT_EQ(std::u16string(text.text16()), u"C  3");
    v->increment();
    EXPECT_EQ(v->getValue(), 61);
    v->setIncrement(12);
    v->decrement();
    EXPECT_EQ(v->getValue(), 49);
    EXPECT_EQ(v->setValueText(u"C4"), 1); // the type reads note names
    EXPECT_EQ(v->getValue(), 72);
    EXPECT_TRUE(v->isTypeOf("UIntValue", true));
}

TEST(ParamCtrl, FloatIncrementAndHoldValuesOverTheToolkitFloatValue) {
    ParameterTypeFloatExp type(20., 20000., u"Hz", u"%.0f", 0, 1.);
    using Inc = ParameterFloatIncValue<Korvane::UFloatDefValue>;
    Released<Inc> v{new Inc(&type, 20., 20000.)};
    v->setStep(1.);
    v->setNormalized(static_cast<float>(type.toNormalized(1000.)));
    v->increment();
    EXPECT_NEAR(type.toPlain(static_cast<float>(v->getNormalized())), 1001., 0.01);
    v->decrement();
    EXPECT_NEAR(type.toPlain(static_cast<float>(v->getNormalized())), 1000., 0.01);

    using Hold = ParameterHoldValue<Korvane::UFloatDefValue>;
    Released<Hold> hold{new Hold(&kParamPercentHold, 0., 100.)};
    EXPECT_NE(hold->getFlags() & kParameterValueHold, 0u);
    EXPECT_FALSE(hold->isEditing());
    EXPECT_EQ(hold->setValueText(u"40"), 1);
    EXPECT_NEAR(hold->getFloatValue(), 40., 1e-5); // through the 32-bit normalized value
}

TEST(ParamCtrl, SwitchListAndMenuValuesShowTheTypeTexts) {
    Released<ParameterValue<Korvane::UIntValue>> onOff{new ParameterValue<Korvane::UIntValue>(&kParamOffOn)};
    EXPECT_EQ(onOff->getMax(), 1);
    onOff->setValue(1);
    Korvane::String text;
    onOff->appendValueText(text);
    EXPECT_EQ(std::u16string(text.text16()), u"On");
    EXPECT_EQ(onOff->setValueText(u"Off"), 1);
    EXPECT_EQ(onOff->getValue(), 0);

    static const ParameterTypeStringList speeds(0, u"Off", u"Slow", u"Fast", nullptr);
    Released<ParameterValue<Korvane::UStringListValue>> list{new ParameterValue<Korvane::UStringListValue>(&speeds)};
    for (int32 i = 0; i < speeds.getEntryCount(); ++i)
        list->addText(speeds.getEntry(nullptr, i));
    list->setValue(2);
    text.remove();
    list->appendValueText(text);
    EXPECT_EQ(std::u16string(text.text16()), u"Fast");
    EXPECT_EQ(list->setValueText(u"Slow"), 1);
    EXPECT_EQ(list->getValue(), 1);

    Released<ParameterValue<Korvane::UMenuValue>> menu{new ParameterValue<Korvane::UMenuValue>(&speeds)};
    EXPECT_EQ(menu->getValue(), 0);
    EXPECT_TRUE(menu->isTypeOf("Ombrix::ParameterValue", false));
    EXPECT_TRUE(menu->isTypeOf("UMenuValue", true));
}

} // namespace
} // namespace Ombrix
