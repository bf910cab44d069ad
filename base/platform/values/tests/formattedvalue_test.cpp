#include "base/core/object/classfactory.h"
#include "base/core/object/iptr.h"
#include "base/core/text/fstring.h"
#include "base/core/values/cmtime.h"
#include "base/core/values/formattedvalue.h"
#include "base/os/system/osclock.h"
#include "base/platform/values/uformatedvalue.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace Korvane {
namespace {

class UtcZone {
public:
    UtcZone() {
        const char* before = Os::timeZoneSetting();
        hadZone = before != nullptr;
        if (before) previous = before;
        Os::setTimeZone("UTC0");
        CmTime::loadZoneSettings();
    }
    ~UtcZone() {
        Os::setTimeZone(hadZone ? previous.c_str() : nullptr);
        CmTime::loadZoneSettings();
    }

private:
    std::string previous;
    bool hadZone = false;
};

std::string shown(const UValue& value) {
    String text("old content");
    value.toString(text);
    return text.text8();
}

TEST(ValuesFormattedUValue, ClassesAndRanges) {
    UFormatedValue rate(kValueSampleRate, 8000, 192000);
    EXPECT_STREQ(rate.className(), "UFormatedValue");
    for (const char8* base : {"UIntValue", "UValue", "CmObject", "FObject"})
        EXPECT_TRUE(rate.isTypeOf(base, true)) << base;
    EXPECT_FALSE(rate.isTypeOf("UIntValue", false));
    EXPECT_EQ(rate.getValueKind(), 2);
    EXPECT_EQ(rate.getValue(), 8000);
    rate.setValue(500000);
    EXPECT_EQ(rate.getValue(), 192000);

    // Kind 5 takes the whole signed 32-bit range, whatever range is given.
    UFormatedValue moment(kValueDateTime, 0, 10);
    EXPECT_EQ(moment.getMin(), INT32_MIN);
    EXPECT_EQ(moment.getMax(), INT32_MAX);
    for (int32 v : {INT32_MIN, -1, 0, 11, INT32_MAX}) {
        moment.setValue(v);
        EXPECT_EQ(moment.getValue(), v);
    }

    IPtr<CmObject> copy(rate.clone(), false);
    ASSERT_TRUE(copy->isA("UFormatedValue"));
    auto* copied = static_cast<UFormatedValue*>(copy.get());
    EXPECT_EQ(copied->getKind(), kValueSampleRate);
    EXPECT_EQ(copied->getValue(), 192000);
    EXPECT_EQ(copied->getMin(), 8000);

    IPtr<FObject> plain(ClassFactory::instance()->createInstanceByName("UIntValue"), false);
    ASSERT_NE(plain.get(), nullptr);
    EXPECT_EQ(static_cast<UIntValue*>(plain.get())->getMax(), 1);
}

TEST(ValuesFormattedUValue, ValueTextByKind) {
    struct Case {
        int32 kind;
        int32 value;
        const char8* text;
    };
    const Case cases[] = {
        {kValueSampleRate, 44100, "44.100 kHz"},
        {kValueChannels, 2, "Stereo"},
        {kValueChannels, 1, "Mono"},
        {kValueBitDepth, 32, "32 bit float"},
        {kValueBitDepth, 16, "16 bit"},
        {kValueBitRate, 320000, "320 kBit/s"},
        {kValueSize, 1536, "1.50 KB"},
        {kValueDuration, 90061, "1 day 1 hour"},
        {kValueHex, 255, "FF"},
        {kValuePlainNumber, -42, "-42"},
        {8, 5, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        UFormatedValue value(c.kind, INT32_MIN, INT32_MAX);
        value.setValue(c.value);
        // The value's text replaces the string's content, names included.
        EXPECT_EQ(shown(value), c.text);
    }
}

TEST(ValuesFormattedUValue, MomentsAsTexts) {
    UtcZone zone;
    CmTime moment(CmDate(6, 4, 2021), 15, 4, 5);
    ASSERT_GT(moment.getSeconds(), uint32(INT32_MAX)); // held as a negative 32-bit value
    UFormatedValue value(kValueDateTime, 0, 0);
    value.setTime(moment);
    EXPECT_EQ(value.getValue(), static_cast<int32>(moment.getSeconds()));
    EXPECT_EQ(shown(value), "4/6/2021 3:04:05 PM");
    CmTime back;
    ASSERT_TRUE(value.getTime(back));
    EXPECT_EQ(back.getSeconds(), moment.getSeconds());

    value.setValue(0);
    value.fromText(u"4/6/2021 3:04:05 PM");
    EXPECT_EQ(static_cast<uint32>(value.getValue()), moment.getSeconds());
    value.setString(u"7/1/2021");
    EXPECT_EQ(static_cast<uint32>(value.getValue()), CmTime(CmDate(1, 7, 2021), 0, 0, 0).getSeconds());
    // A text that is no moment leaves the value.
    value.fromText(u"whenever");
    EXPECT_EQ(static_cast<uint32>(value.getValue()), CmTime(CmDate(1, 7, 2021), 0, 0, 0).getSeconds());

    // Other kinds have no time.
    UFormatedValue size(kValueSize, 0, 1000);
    CmTime untouched(9u);
    EXPECT_FALSE(size.getTime(untouched));
    EXPECT_EQ(untouched.getSeconds(), 9u);
}

TEST(ValuesFormattedUValue, TextEntryOfOtherKinds) {
    struct Case {
        const char16* text;
        int32 result;
    };
    // Range 0..10 at 4.
    const Case cases[] = {
        {u"3+", 7},  {u"3-", 1}, {u"2*", 8},  {u"0/", 4},   {u"2/", 2},
        {u"12", 10}, {u"-3", 0}, {u"6,5", 6}, {u"none", 0}, {u"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(String(c.text).text8());
        UFormatedValue value(kValueBitDepth, 0, 10);
        value.setValue(4);
        value.fromText(c.text);
        EXPECT_EQ(value.getValue(), c.result);
    }
}

TEST(ValuesFormattedUValue, BaseValueIsOnOrOff) {
    UValue value;
    EXPECT_EQ(value.getValue(), 0);
    EXPECT_EQ(shown(value), "Off");
    value.setString(u"On");
    EXPECT_EQ(value.getValue(), 1);
    EXPECT_EQ(shown(value), "On");
    value.setString(u"on");
    EXPECT_EQ(value.getValue(), 0);
    value.setValue(5);
    EXPECT_EQ(value.getValue(), 1);
    EXPECT_EQ(value.constrain(7), 1);
    EXPECT_EQ(value.constrain(-7), 0);
}

TEST(ValuesFormattedUValue, RangeChanges) {
    UIntValue value(0, 10);
    value.setValue(5);
    value.setMin(20);
    EXPECT_EQ(value.getMin(), 20);
    EXPECT_EQ(value.getMax(), 20);
    EXPECT_EQ(value.getValue(), 20);
    UIntValue other(0, 10);
    other.setValue(5);
    other.setMax(-5);
    EXPECT_EQ(other.getMin(), 0);
    EXPECT_EQ(other.getMax(), -5);
    EXPECT_EQ(other.getValue(), -5);
    EXPECT_EQ(shown(other), "-5");
}

} // namespace
} // namespace Korvane
