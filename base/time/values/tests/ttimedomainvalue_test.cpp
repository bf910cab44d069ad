#include "base/core/object/classfactory.h"
#include "base/core/object/iptr.h"
#include "base/time/tempo/tempotrack.h"
#include "base/time/values/tests/timevaluetesthelpers.h"
#include "base/time/values/timevaluestartup.h"
#include "base/time/values/tprerollvalue.h"
#include "base/time/values/ttempovalue.h"
#include "base/time/values/ttimevalue.h"

namespace Korvane::TimeValueTest {
namespace {

using CountingDomain = Counting<TTimeDomainValue>;
using CountingFormat = Counting<TTimeFormatValue>;
using TimeValueFormat = Fixture;

TEST_F(TimeValueFormat, DomainValueChoosesSecondsOrSamples) {
    IPtr<CountingDomain> value(new CountingDomain(kTimeSeconds, 1.0), false);
    EXPECT_EQ(value->getFlags(), 0x202u);
    EXPECT_EQ(value->getMin(), 0);
    EXPECT_EQ(value->getMax(), 1);
    value->setMax(7);
    EXPECT_EQ(value->getMax(), 1);
    value->setValue(1);
    EXPECT_EQ(value->getDomain().getKind(), kTimeSamples);
    EXPECT_EQ(value->getDomain().getPeriod(), 1.0 / 48000.0);
    EXPECT_EQ(value->getValue(), 1);
    EXPECT_EQ(value->changes, 1);
    value->setValue(5); // clamped to 1: unchanged
    EXPECT_EQ(value->changes, 1);
    value->setValue(-1);
    EXPECT_EQ(value->getDomain().getKind(), kTimeSeconds);
    EXPECT_EQ(text(*value), u"Seconds");

    TTimeDomainValue frames(kTime25fps, 1.0);
    EXPECT_EQ(frames.getValue(), 0); // not a choice
    EXPECT_EQ(text(frames), u"25 fps");
}

TEST_F(TimeValueFormat, DomainValueTypedText) {
    IPtr<TTimeDomainValue> value(new TTimeDomainValue(kTimeSamples, 48000.0), false);
    IPtr<Watcher> owner(new Watcher, false);
    value->setOwner(owner.get(), 1);
    EXPECT_TRUE(value->setValueText(u"Seconds"));
    EXPECT_EQ(value->getDomain().getKind(), kTimeSeconds);
    EXPECT_EQ(owner->count(1), 1);
    EXPECT_TRUE(value->setValueText(u"Samples"));
    EXPECT_EQ(value->getDomain().getKind(), kTimeSamples);
    EXPECT_FALSE(value->setValueText(u"samples")); // case matters
    EXPECT_EQ(value->getDomain().getKind(), kTimeSamples);
    // A kind that is no choice selects index 0; so does the empty name of the bars kind.
    EXPECT_TRUE(value->setValueText(u"25 fps"));
    EXPECT_EQ(value->getDomain().getKind(), kTimeSeconds);
    value->setValue(1);
    EXPECT_TRUE(value->setValueText(u""));
    EXPECT_EQ(value->getDomain().getKind(), kTimeSeconds);
    value->setOwner(nullptr, 0);
}

TEST_F(TimeValueFormat, FormatClassesAndFrameRates) {
    IPtr<TempoTrack> track(new TempoTrack, false);
    struct Case {
        int32 kind;
        int32 formatClass;
    } cases[] = {{kTimeTicks, 0}, {kTimeSeconds, 1},  {kTime24fps, 2},    {kTime30dfps, 2}, {kTimeUserFps, 2},
                 {kTime60fps, 2}, {kTimeFeet16mm, 3}, {kTimeFeet35mm, 3}, {kTimeSamples, 4}};
    for (const Case& c : cases) {
        TTimeDomainValue value(kTimeSeconds, 1.0);
        value.setKindFromProject(c.kind);
        EXPECT_EQ(value.getFormatClass(), c.formatClass) << c.kind;
        bool musical = c.kind == kTimeTicks;
        EXPECT_EQ(value.getTempoTrack() != nullptr, musical) << c.kind;
        EXPECT_EQ(value.getSignatureTrack() != nullptr, musical) << c.kind;
    }

    struct Rate {
        int32 kind;
        int32 whole;
        double rate;
        int32 flags;
    } rates[] = {{kTime2997dfps, 30, 29.97002997002997, 3},
                 {kTime30dfps, 30, 30.0, 2},
                 {kTime2398fps, 24, 23.976023976023978, 1}};
    for (const Rate& r : rates) {
        TTimeDomainValue value(r.kind, 1.0);
        FrameRateInfo info;
        EXPECT_EQ(value.getFrameRateInfo(info), 0);
        EXPECT_EQ(info.wholeRate, r.whole);
        EXPECT_DOUBLE_EQ(info.rate, r.rate);
        EXPECT_EQ(info.flags, r.flags);
    }
    TTimeDomainValue seconds(kTimeSeconds, 1.0);
    FrameRateInfo untouched{7, 7.0, 7};
    EXPECT_EQ(seconds.getFrameRateInfo(untouched), 1);
    EXPECT_EQ(untouched.wholeRate, 7);
    int32 gauge = -1;
    EXPECT_EQ(seconds.getFilmGauge(gauge), 1);
    EXPECT_EQ(gauge, -1);
    EXPECT_EQ(TTimeDomainValue(kTimeFeet16mm, 1.0).getFilmGauge(gauge), 0);
    EXPECT_EQ(gauge, 0);
    EXPECT_EQ(TTimeDomainValue(kTimeFeet35mm, 1.0).getFilmGauge(gauge), 0);
    EXPECT_EQ(gauge, 1);
}

TEST_F(TimeValueFormat, FormatValueFollowsTheProject) {
    IPtr<CountingFormat> value(new CountingFormat(kTime30fps, 1.0), false);
    EXPECT_EQ(text(*value), u"Timecode");
    EXPECT_EQ(value->getMax(), 1);
    EXPECT_EQ(value->getValue(), 0); // the project-rate entry is no choice here
    // The project runs at 25 fps: the timecode domain follows without a report.
    const TimeDomain& domain = value->getDomain();
    EXPECT_EQ(domain.getKind(), kTime25fps);
    EXPECT_EQ(domain.getPeriod(), 1.0 / 25.0);
    EXPECT_EQ(value->changes, 0);

    value->setValue(1);
    EXPECT_EQ(value->getDomain().getKind(), kTimeSamples);
    sharedTransport()->setSampleRate(44100.0);
    EXPECT_EQ(value->getDomain().getPeriod(), 1.0 / 44100.0);

    // No sample rate stored yet: the samples domain is kept as it is.
    sharedTransport()->setSampleRate(0.0);
    EXPECT_EQ(value->getDomain().getPeriod(), 1.0 / 44100.0);
    IPtr<TTimeDomainValue> seconds(new TTimeDomainValue(kTimeSeconds, 1.0), false);
    seconds->setValue(1);
    EXPECT_EQ(seconds->getDomain().getKind(), kTimeSeconds);

    TTimeFormatValue user(kTimeUserFps, 1.0);
    EXPECT_EQ(text(user), std::u16string(timeDomainName(kTimeUserFps)));
    EXPECT_EQ(user.getDomain().getKind(), kTimeUserFps);

    EXPECT_TRUE(value->isTypeOf("TTimeDomainValue", true));
}

TEST_F(TimeValueFormat, FormatValueTypedText) {
    IPtr<TTimeFormatValue> value(new TTimeFormatValue(kTimeSeconds, 1.0), false);
    EXPECT_TRUE(value->setValueText(u"Samples"));
    EXPECT_EQ(value->getValue(), 1);
    EXPECT_FALSE(value->setValueText(u"Timecode")); // no timecode choice
    EXPECT_FALSE(value->setValueText(u"seconds"));
    EXPECT_FALSE(value->setValueText(u""));
    EXPECT_EQ(value->getValue(), 1);
    EXPECT_TRUE(value->setValueText(u"Seconds"));
    EXPECT_EQ(value->getValue(), 0);
}

TEST_F(TimeValueFormat, TempoValue) {
    IPtr<TTempoValue> tempo(new TTempoValue, false);
    EXPECT_EQ(tempo->getFloatValue(), 120.0);
    EXPECT_EQ(tempo->getPrecision(), 3);
    EXPECT_EQ(tempo->getStep(), 1.0);
    EXPECT_TRUE(tempo->isStepwise());
    EXPECT_EQ(text(*tempo), u"120.000");
    tempo->setFloatValue(400.0);
    EXPECT_EQ(tempo->getFloatValue(), 300.0);
    tempo->setFloatValue(0.5);
    EXPECT_EQ(tempo->getFloatValue(), 1.0);
    IPtr<CmObject> copy(tempo->clone(), false);
    EXPECT_STREQ(copy->className(), "TTempoValue");
    EXPECT_TRUE(copy->isTypeOf("UFloatValue", true));
}

TEST_F(TimeValueFormat, SignatureSnapsInTheEditsDirection) {
    struct Case {
        int32 fromDenominator;
        int32 numerator;
        int32 denominator;
        int32 expectNumerator;
        int32 expectDenominator;
    } cases[] = {
        {4, 4, 3, 4, 2}, {4, 4, 5, 4, 8},   {8, 4, 5, 4, 4},    {4, 4, 0, 4, 2},    {4, 4, 100, 4, 64},
        {4, 0, 4, 1, 4}, {4, 70, 4, 64, 4}, {4, -3, 16, 1, 16}, {32, 7, 40, 7, 64}, {4, 3, 1, 3, 2},
    };
    for (const Case& c : cases) {
        TSignatureValue signature;
        signature.setRational(4, c.fromDenominator);
        signature.setRational(c.numerator, c.denominator);
        EXPECT_EQ(signature.getNumerator(), c.expectNumerator) << c.numerator << "/" << c.denominator;
        EXPECT_EQ(signature.getDenominator(), c.expectDenominator) << c.numerator << "/" << c.denominator;
    }
    TSignatureValue signature;
    EXPECT_EQ(text(signature), u"4/4");
    signature.setString(u"6/8");
    EXPECT_EQ(text(signature), u"6/8");
}

// Logs the change messages of a signature value.
class LoggingSignature : public TSignatureValue {
public:
    void changed(int32 message) override {
        messages.push_back(message);
        TSignatureValue::changed(message);
    }
    std::vector<int32> messages;
};

TEST_F(TimeValueFormat, SignatureResetBracketsOnlyMarkedValues) {
    IPtr<LoggingSignature> signature(new LoggingSignature, false);
    signature->setRational(3, 8);
    signature->messages.clear();
    EXPECT_TRUE(signature->reset());
    EXPECT_EQ(signature->getNumerator(), 4);
    EXPECT_EQ(signature->getDenominator(), 4);
    EXPECT_EQ(signature->messages, std::vector<int32>{1});

    signature->setRational(3, 8);
    signature->setMark(true);
    signature->messages.clear();
    EXPECT_TRUE(signature->reset());
    EXPECT_FALSE(signature->isEditing());
    EXPECT_EQ(signature->messages, (std::vector<int32>{4, 1, 4})); // edit begins, value, edit ends
    EXPECT_EQ(signature->getDenominator(), 4);
}

TEST_F(TimeValueFormat, RationalValue) {
    URationalValue value;
    EXPECT_EQ(value.getFlags(), 0x202u);
    EXPECT_EQ(text(value), u"1/1");
    value.setRational(-3, 4);
    EXPECT_EQ(text(value), u"-3/4");
    value.setRational(3, -4);
    EXPECT_EQ(text(value), u"-3/4");
    value.setRational(-3, -4);
    EXPECT_EQ(text(value), u"3/4");
    value.setString(u"5");
    EXPECT_EQ(text(value), u"5/1");
    value.setString(u"3/0");
    EXPECT_EQ(text(value), u"3/1");
    value.setString(u"abc");
    EXPECT_EQ(text(value), u"1/1");
    value.setValue((7 << 16) | 8);
    EXPECT_EQ(value.getNumerator(), 7);
    EXPECT_EQ(value.getDenominator(), 8);
    EXPECT_EQ(value.getValue(), (7 << 16) | 8);
    value.setOptions(URationalValue::kPositiveOnly);
    value.setRational(-3, 4);
    EXPECT_EQ(text(value), u"1/4");
    value.setRational(3, -4);
    EXPECT_EQ(text(value), u"3/1");
    value.increment();
    EXPECT_EQ(text(value), u"4/1");
}

// ---- Start-up and class records

struct PreferenceLog {
    std::u16string title;
    std::string section;
    std::string key;
    std::u16string category;
    TimeValueAppServices::PreferenceHandler handler = nullptr;
    std::vector<std::string> redrawn;
    std::vector<std::string> features;
};
PreferenceLog preferenceLog;

bool addPreference(const char16* title, const char8* section, const char8* key, const char16* category,
                   TimeValueAppServices::PreferenceHandler handler) {
    preferenceLog.title = title;
    preferenceLog.section = section;
    preferenceLog.key = key;
    preferenceLog.category = category;
    preferenceLog.handler = handler;
    return true;
}

void redraw(const char8* exceptClass) {
    preferenceLog.redrawn.push_back(exceptClass);
}

bool featureOff(const char8* name) {
    preferenceLog.features.push_back(name);
    return false;
}

class TimeValueStartup : public Fixture {
protected:
    void TearDown() override {
        setTimeValueAppServices(TimeValueAppServices());
        preferenceLog = PreferenceLog();
        Fixture::TearDown();
    }
};

TEST_F(TimeValueStartup, WithoutAPreferenceManagerNothingIsAdded) {
    EXPECT_TRUE(timeValueStartup());
    EXPECT_EQ(preferenceLog.handler, nullptr);
}

TEST_F(TimeValueStartup, SubframesPreference) {
    TimeValueAppServices services;
    services.addOnOffPreference = &addPreference;
    services.redrawWindowsExcept = &redraw;
    setTimeValueAppServices(services);
    ASSERT_TRUE(timeValueStartup());
    EXPECT_EQ(preferenceLog.title, u"Show Timecode Subframes");
    EXPECT_EQ(preferenceLog.section, "TTimeValue");
    EXPECT_EQ(preferenceLog.key, "Show Timecode Subframes");
    EXPECT_EQ(preferenceLog.category, u"Transport");
    ASSERT_NE(preferenceLog.handler, nullptr);

    // Asked for its state: the preference shows option bit 0.
    UValue preference;
    preference.setValue(1);
    preferenceLog.handler(preference, false);
    EXPECT_EQ(preference.getValue(), 0);
    EXPECT_TRUE(preferenceLog.redrawn.empty());

    // The user switches it on: the option is set and every window but modal dialogs redraws.
    TTimeValue frames(TimeDomain(kTime25fps, 1.0), false);
    frames.setValueClamped(25.5);
    EXPECT_EQ(text(frames), u"0:00:01:00");
    preference.setValue(1);
    preferenceLog.handler(preference, true);
    EXPECT_EQ(getTimeDisplayOptions(), 3);
    ASSERT_EQ(preferenceLog.redrawn.size(), 1u);
    EXPECT_EQ(preferenceLog.redrawn[0], "UModalDialog");
    EXPECT_EQ(text(frames), u"0:00:01:00.40");
    preferenceLog.handler(preference, true); // no change: no redraw
    EXPECT_EQ(preferenceLog.redrawn.size(), 1u);
    preference.setValue(0);
    preferenceLog.handler(preference, true);
    EXPECT_EQ(getTimeDisplayOptions(), 2);
    EXPECT_EQ(preferenceLog.redrawn.size(), 2u);
}

TEST_F(TimeValueStartup, DomainChoicesAskForTheHdtvFeature) {
    TimeValueAppServices services;
    services.isFeatureOff = &featureOff;
    setTimeValueAppServices(services);
    ASSERT_TRUE(timeDomainValueStartup());
    ASSERT_EQ(preferenceLog.features.size(), 1u);
    EXPECT_EQ(preferenceLog.features[0], "HDTV_FRAMERATES");
    ASSERT_EQ(countTimeDomainChoices(), 2);
    EXPECT_EQ(timeDomainChoice(0), kTimeSeconds);
    EXPECT_EQ(timeDomainChoice(1), kTimeSamples);
}

TEST_F(TimeValueStartup, MadeByClassIdentifierInSecondsAndAnsweringTheirInterfaces) {
    ClassFactory* factory = ClassFactory::instance();
    ASSERT_NE(factory, nullptr);
    IPtr<FObject> seconds(factory->createInstanceByName("TTimeValue"), false);
    EXPECT_EQ(static_cast<TTimeValue*>(seconds.get())->getTime().domain.getKind(), kTimeSeconds);

    struct ById {
        const FUID* id;
        const char* className;
        const FUID* face;
    } byId[] = {{&kTimeValueClassId, "TTimeValue", &ITimeValue::iid},
                {&kTimeValueInterfaceClassId, "TTimeValue", &ITimeValue::iid},
                {&kPrerollValueClassId, "TPrerollValue", &ITimeValue::iid},
                {&kTimeFormatValueClassId, "TTimeFormatValue", &ITimeFormat::iid}};
    for (const ById& b : byId) {
        IPtr<FObject> made(factory->createInstance(b.id->toTUID()), false);
        ASSERT_NE(made.get(), nullptr) << b.className;
        void* face = nullptr;
        ASSERT_EQ(made->queryInterface(b.face->toTUID(), &face), kResultOk);
        static_cast<FUnknown*>(face)->release();
    }
}

} // namespace
} // namespace Korvane::TimeValueTest
