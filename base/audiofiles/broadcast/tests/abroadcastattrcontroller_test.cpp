#include "base/audiofiles/broadcast/abroadcastattrcontroller.h"
#include "base/audiofiles/file/audiofilekeys.h"
#include "base/audiofiles/mediaattributes/pattributes.h"
#include "base/core/object/iptr.h"
#include "base/core/text/fstring.h"
#include "base/core/values/cmdate.h"
#include "base/core/values/cmtime.h"
#include "base/io/registry/fregistry.h"
#include "base/platform/values/uintvalue.h"
#include "base/platform/values/ustringvalue.h"
#include "base/time/transport/durezidadad.h"
#include "base/time/values/ttimevalue.h"

#include <gtest/gtest.h>

#include <string>

namespace Korvane {
namespace {

namespace Keys = AudioFileKeys;

std::u16string textOf(KrMedia::PAttributes& set, const char8* key) {
    const char16* text = set.getString16(key);
    return text ? std::u16string(text) : std::u16string(u"<none>");
}

int64 intOf(KrMedia::PAttributes& set, const char8* key) {
    int64 value = -1;
    set.getInt(key, value);
    return value;
}

std::u16string wide(const String& text) {
    String copy(text);
    copy.toWideString();
    return copy.text16() ? std::u16string(copy.text16()) : std::u16string();
}

class BroadcastController : public ::testing::Test {
protected:
    void SetUp() override {
        ABroadcastAttrController::startup();
        set = new KrMedia::PAttributes;
    }
    void TearDown() override {
        set->release();
        if (sharedTransport()) transportShutdown();
    }
    // A value of the tag whose text is the given text.
    static IPtr<UStringValue> valueOf(int32 tag, const char16* text) {
        IPtr<UStringValue> value(new UStringValue(text), false);
        value->setOwner(nullptr, tag);
        return value;
    }
    KrMedia::PAttributes* set = nullptr;
};

TEST_F(BroadcastController, ReferenceTakesTheTimeOfDay) {
    set->setString16(Keys::kBWFOrigRef, ABroadcastAttrController::kDefaultReference, 0);
    ABroadcastAttrController controller(set);
    CmTime time(9, 5, 7);
    ASSERT_EQ(time.hour(), 9);
    controller.updateReferenceTime(time);
    EXPECT_EQ(textOf(*set, Keys::kBWFOrigRef), u"CCOOONNNNNNNNNNNN090507RRRRRRRRR");
    int32 flags = -1;
    set->getAttributeFlags(Keys::kBWFOrigRef, flags);
    EXPECT_EQ(flags, 2);
    // A reference of another length keeps its text.
    set->setString16(Keys::kBWFOrigRef, u"SHORT123", 0);
    controller.updateReferenceTime(time);
    EXPECT_EQ(textOf(*set, Keys::kBWFOrigRef), u"SHORT123");
}

TEST_F(BroadcastController, NewRecordingGetsTheDefaults) {
    FRegistryBackup::setApplicationName(u"Quillet");
    ABroadcastAttrController::startup();
    IPtr<ABroadcastAttrController> controller(new ABroadcastAttrController(nullptr), false);
    FRegistryBackup::setApplicationName(u"Korvane");
    ABroadcastAttrController::startup();
    ASSERT_NE(controller->getAttributes(), nullptr);
    auto* created = static_cast<KrMedia::PAttributes*>(CmObject::fromUnknown(controller->getAttributes()));
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(textOf(*created, Keys::kBWFDescription), u"Quillet");
    EXPECT_EQ(textOf(*created, Keys::kAuthor), u"Quillet");
    std::u16string reference = textOf(*created, Keys::kBWFOrigRef);
    ASSERT_EQ(reference.size(), 32u);
    int64 seconds = intOf(*created, Keys::kRecordDate);
    ASSERT_GT(seconds, 0);
    CmTime recorded(static_cast<uint32>(seconds));
    char16 expected[7];
    const int32 parts[3] = {recorded.hour(), recorded.minute(), recorded.second()};
    for (int i = 0; i < 3; ++i) {
        expected[2 * i] = static_cast<char16>(u'0' + parts[i] / 10);
        expected[2 * i + 1] = static_cast<char16>(u'0' + parts[i] % 10);
    }
    expected[6] = 0;
    EXPECT_EQ(reference.substr(0, 17), u"CCOOONNNNNNNNNNNN");
    EXPECT_EQ(reference.substr(17, 6), std::u16string(expected));
    EXPECT_EQ(reference.substr(23), u"RRRRRRRRR");
    CmDate today;
    today.setToday();
    EXPECT_LE(recorded.date().getDayNumber() - today.getDayNumber() + 1, 2u); // today (or a midnight passed)
}

TEST_F(BroadcastController, ValuesEditTheirFields) {
    set->setString16(Keys::kBWFOrigRef, ABroadcastAttrController::kDefaultReference, 2);
    ABroadcastAttrController controller(set);
    IPtr<UStringValue> shown(new UStringValue, false);
    controller.setReferenceValue(shown.get());
    controller.update(valueOf(0, u"Take one").get(), 1);
    controller.update(valueOf(1, u"Someone").get(), 1);
    EXPECT_EQ(textOf(*set, Keys::kBWFDescription), u"Take one");
    EXPECT_EQ(textOf(*set, Keys::kAuthor), u"Someone");

    CmDate date(24, 12, 2025);
    String dateText;
    ASSERT_TRUE(date.formatText(dateText, 0));
    controller.update(valueOf(3, wide(dateText).c_str()).get(), 1);
    CmTime moment(static_cast<uint32>(intOf(*set, Keys::kRecordDate)));
    EXPECT_EQ(moment.date().getDayNumber(), date.getDayNumber());
    EXPECT_EQ(moment.hour(), 0);

    CmTime time(14, 30, 15);
    String timeText;
    ASSERT_TRUE(time.formatText(timeText, true));
    controller.update(valueOf(4, wide(timeText).c_str()).get(), 1);
    moment.setSeconds(static_cast<uint32>(intOf(*set, Keys::kRecordDate)));
    EXPECT_EQ(moment.date().getDayNumber(), date.getDayNumber());
    EXPECT_EQ(moment.hour(), 14);
    EXPECT_EQ(moment.minute(), 30);
    EXPECT_EQ(moment.second(), 15);
    EXPECT_EQ(textOf(*set, Keys::kBWFOrigRef), u"CCOOONNNNNNNNNNNN143015RRRRRRRRR");
    EXPECT_EQ(wide(shown->getText()), u"CCOOONNNNNNNNNNNN143015RRRRRRRRR");

    // Texts that are no date or time change nothing.
    int64 before = intOf(*set, Keys::kRecordDate);
    controller.update(valueOf(3, u"no date").get(), 1);
    controller.update(valueOf(4, u"no time").get(), 1);
    EXPECT_EQ(intOf(*set, Keys::kRecordDate), before);

    controller.update(valueOf(2, u"MY-REF").get(), 1);
    EXPECT_EQ(textOf(*set, Keys::kBWFOrigRef), u"MY-REF");
    // Objects that are no values are ignored.
    IPtr<CmObject> other(new CmObject, false);
    controller.update(other.get(), 1);
    EXPECT_EQ(textOf(*set, Keys::kBWFOrigRef), u"MY-REF");
}

TEST_F(BroadcastController, TimecodeBecomesTheOriginTime) {
    ABroadcastAttrController controller(set);
    IPtr<TTimeValue> value(new TTimeValue(TTime(TimeDomain(kTimeSeconds, 1.0), 10.0), false), false);
    value->setOwner(nullptr, 5);
    controller.update(value.get(), 1);
    double origin = -1;
    EXPECT_TRUE(set->getFloat(Keys::kOriginTime, origin));
    EXPECT_EQ(origin, 10.0);

    ASSERT_TRUE(transportStartup());
    sharedTransport()->setSampleRate(48000.0);
    controller.update(value.get(), 1); // no file rate: 44100
    set->getFloat(Keys::kOriginTime, origin);
    EXPECT_DOUBLE_EQ(origin, 480000.0 / 44100.0);
    set->setFloat(Keys::kSampleRate, 48000.0, 0);
    controller.update(value.get(), 1);
    set->getFloat(Keys::kOriginTime, origin);
    EXPECT_EQ(origin, 10.0);
}

TEST_F(BroadcastController, TimeConversions) {
    ASSERT_EQ(sharedTransport(), nullptr);
    EXPECT_EQ(transportToFileSeconds(44100, 90000.0), 3600.0);
    EXPECT_EQ(transportToFileSeconds(44100, -10.0), 86390.0);
    EXPECT_EQ(fileToTransportSeconds(44100, 90000.0), 90000.0);
    ASSERT_TRUE(transportStartup());
    // A transport without a rate converts nothing.
    EXPECT_EQ(transportToFileSeconds(44100, 90000.0), 3600.0);
    EXPECT_EQ(fileToTransportSeconds(44100, 2.0), 2.0);
    sharedTransport()->setSampleRate(48000.0);
    EXPECT_EQ(transportToFileSeconds(48000, 90000.0), 3600.0);
    EXPECT_EQ(transportToFileSeconds(0, 90000.0), 3600.0);
    EXPECT_EQ(transportToFileSeconds(44100, 1.0), 48000.0 / 44100.0);
    EXPECT_EQ(transportToFileSeconds(44100, 90000.0), 90000.0 * 48000.0 / 44100.0);
    EXPECT_EQ(fileToTransportSeconds(44100, 1.0), 44100.0 / 48000.0);
    EXPECT_EQ(fileToTransportSeconds(96000, 0.00001), 1.0 / 48000.0); // 0.96 samples round to 1
    EXPECT_EQ(fileToTransportSeconds(48000, 5.0), 5.0);
}

TEST_F(BroadcastController, CopySharesTheSetAndClassRecord) {
    ABroadcastAttrController controller(set);
    IPtr<CmObject> copy(controller.clone(), false);
    ASSERT_TRUE(copy->isTypeOf("ABroadcastAttrController", false));
    EXPECT_EQ(static_cast<ABroadcastAttrController*>(copy.get())->getAttributes(), controller.getAttributes());
    EXPECT_STREQ(controller.getMetaClass()->getClassName(), "ABroadcastAttrController");
}

} // namespace
} // namespace Korvane
