#include "base/time/position/ttime.h"

#include "base/core/attributes/fattributes.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/archive/binaryobjectarchive.h"
#include "base/time/tempo/tempotrack.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace Korvane {
namespace {

// A tempo track of its own at the given tempo.
IPtr<TempoTrack> makeTrack(float tempo) {
    IPtr<TempoTrack> track(new TempoTrack, false);
    track->setTempo(tempo);
    return track;
}

TimeDomain musical(TempoTrack* track, int32 kind = kTimeTicks) {
    return TimeDomain(static_cast<ITempoTrack*>(track), static_cast<ISignatureTrack*>(track), kind);
}

uint32 referencesOf(FObject* object) {
    uint32 count = object->addRef();
    object->release();
    return count - 1;
}

std::vector<uint8> readFixture(const char* name) {
    std::ifstream file(std::string(KR_TEST_DATA_DIR) + "/position/tests/data/" + name, std::ios::binary);
    return std::vector<uint8>(std::istreambuf_iterator<char>(file), {});
}

std::vector<uint8> writeTime(TTime& time) {
    FMemoryStream stream;
    {
        BinaryObjectArchive archive(&stream, true);
        EXPECT_TRUE(time.write(archive));
    }
    return std::vector<uint8>(stream.getData(), stream.getData() + stream.getSize());
}

bool readTime(TTime& time, std::vector<uint8> bytes) {
    FMemoryStream stream(bytes.data(), static_cast<int64>(bytes.size()));
    BinaryObjectArchive archive(&stream, false);
    return time.read(archive);
}

TEST(TimeDomainKinds, SetKindGivesPeriods) {
    struct Case {
        int32 kind;
        double rate;
        int32 expectedKind;
        double period;
    } cases[] = {
        {0, 48000.0, 1, 1.0},    {16, 0.0, 1, 1.0},
        {1, 0.0, 1, 1.0},        {10, 48000.0, 10, 1.0 / 48000},
        {3, 0.0, 3, 1.0 / 25},   {4, 0.0, 4, 1.0 / (30000.0 / 1001.0)},
        {7, 0.0, 7, 1.0 / 30},   {9, 0.0, 9, 1.0 / 96},
        {11, 0.0, 11, 1.0 / 60}, {12, 0.0, 12, 1.0 / (24000.0 / 1001.0)},
        {20, 5.0, 20, 1.0},
    };
    for (const Case& c : cases) {
        TimeDomain domain(c.kind, c.rate);
        EXPECT_EQ(domain.getKind(), c.expectedKind) << c.kind;
        EXPECT_EQ(domain.getPeriod(), c.period) << c.kind;
    }
}

TEST(TimeDomainKinds, KindGroupsAndRates) {
    const double rates[] = {
        24, 25, 30000.0 / 1001, 30, 30000.0 / 1001, 30, 24, 96, 0, 60, 24000.0 / 1001, 25000.0 / 1001, 60000.0 / 1001,
        60};
    for (int32 kind = 2; kind <= 15; ++kind)
        if (kind != 10) {
            EXPECT_EQ(frameRateOfKind(kind), rates[kind - 2]) << kind;
        }
    EXPECT_EQ(frameRateOfKind(10), 1.0);
    EXPECT_EQ(frameRateOfKind(0), 1.0);
    for (int32 kind = -1; kind < 70; ++kind) {
        EXPECT_EQ(isPulledDownKind(kind), kind == 4 || kind == 6 || kind == 12 || kind == 13 || kind == 14) << kind;
        EXPECT_EQ(isDropFrameKind(kind), kind == 6 || kind == 7);
        EXPECT_EQ(isMusicalKind(kind), kind == 0 || kind == 16);
        EXPECT_EQ(isFeetAndFramesKind(kind), kind == 8 || kind == 9);
    }
    EXPECT_EQ(ticksPerQuarter(), 480.0);
    EXPECT_EQ(userFrameRate(), 60);
}

TEST(TimeDomainKinds, DisplayNames) {
    EXPECT_EQ(std::u16string(timeDomainName(0)), u"Bars+Beats");
    EXPECT_EQ(std::u16string(timeDomainName(6)), u"29.97 dfps");
    EXPECT_EQ(std::u16string(timeDomainName(9)), u"Feet+Frames 35mm");
    EXPECT_EQ(std::u16string(timeDomainName(11)), u"60 fps (User)");
    EXPECT_EQ(std::u16string(timeDomainName(16)), u"");
    EXPECT_EQ(std::u16string(timeDomainName(-3)), u"");
}

TEST(TimeNumeric, Helpers) {
    EXPECT_EQ(roundToNearest(2.5), 3.0);
    EXPECT_EQ(roundToNearest(-2.5), -2.0);
    EXPECT_EQ(linearToDecibels(0.0), -1000.0);
    EXPECT_EQ(linearToDecibels(-1.0), -1000.0);
    EXPECT_NEAR(linearToDecibels(10.0), 20.0, 1e-12);
    EXPECT_NEAR(decibelsToLinear(-20.0), 0.1, 1e-12);
    EXPECT_EQ(nearerValue(1, 3, 2), 1.0);
    EXPECT_EQ(nearerValue(1, 3, 2.5), 3.0);
    EXPECT_EQ(nearerInteger(1, 3, 2), 1);
    EXPECT_EQ(nearerInteger(1, 3, 3), 3);
    double slope = 0;
    double intercept = 0;
    lineThroughPoints(1, 3, 3, 7, slope, intercept);
    EXPECT_EQ(slope, 2.0);
    EXPECT_EQ(intercept, 1.0);
}

TEST(TimeConversion, ZeroStaysZeroInEveryDomain) {
    IPtr<TempoTrack> track = makeTrack(120);
    std::vector<TimeDomain> domains = {TimeDomain(),     TimeDomain(10, 44100), TimeDomain(6, 0),
                                       TimeDomain(9, 0), musical(track.get()),  musical(track.get(), kTimeBars)};
    for (const TimeDomain& from : domains)
        for (const TimeDomain& to : domains)
            EXPECT_EQ(TimeDomain::convert(from, to, 0.0), 0.0);
}

TEST(TimeConversion, SecondsSamplesAndTicksRoundTrip) {
    for (float tempo : {60.0f, 97.0f, 120.0f, 180.0f}) {
        IPtr<TempoTrack> track = makeTrack(tempo);
        TimeDomain ticks = musical(track.get());
        for (double rate : {22050.0, 44100.0, 48000.0, 96000.0, 192000.0}) {
            TimeDomain samples(kTimeSamples, rate);
            for (double seconds : {0.001, 1.0, 2.5, 61.25, 3600.0}) {
                TTime time(secondsTimeDomain(), seconds);
                double inSamples = time.valueIn(samples);
                EXPECT_NEAR(inSamples, seconds * rate, 1e-6 * rate * seconds);
                double inTicks = TimeDomain::convert(samples, ticks, inSamples);
                EXPECT_NEAR(inTicks, seconds * 480.0 * tempo / 60.0, 1e-6 * seconds * tempo);
                double back = TimeDomain::convert(ticks, secondsTimeDomain(), inTicks);
                EXPECT_NEAR(back, seconds, 1e-9 * seconds) << tempo << " " << rate;
            }
        }
    }
}

TEST(TimeConversion, FramesAndSecondsCompareExactly) {
    TTime frames(3, 0, 3);
    EXPECT_TRUE(frames.isEqual(TTime(3, 0, 3)));
    TTime second(secondsTimeDomain(), 1.0);
    TTime twentyFive(kTime25fps, 0, 25);
    EXPECT_TRUE(second.isEqual(twentyFive));
    EXPECT_TRUE(twentyFive.isEqual(second));
    // No tolerance: a value one step off is not equal.
    TTime almost(secondsTimeDomain(), std::nextafter(1.0, 2.0));
    EXPECT_FALSE(almost.isEqual(twentyFive));
    EXPECT_TRUE(almost.isGreater(twentyFive));
    EXPECT_TRUE(almost.isNotEqual(twentyFive));
    EXPECT_TRUE(twentyFive.isLess(almost));
    EXPECT_TRUE(twentyFive.isLessOrEqual(second));
    EXPECT_TRUE(twentyFive.isGreaterOrEqual(second));
}

TEST(TimeConversion, ArithmeticAcrossDomains) {
    TTime frames(kTime25fps, 0, 50);           // 2 s
    TTime samples(kTimeSamples, 48000, 24000); // 0.5 s
    EXPECT_EQ(frames.plus(samples), 62.5);
    EXPECT_EQ(frames.minus(samples), 37.5);
    EXPECT_EQ(frames.value, 50.0);
    EXPECT_EQ(frames.add(samples), 62.5);
    EXPECT_EQ(frames.subtract(TTime(secondsTimeDomain(), 1.0)), 37.5);
    EXPECT_EQ(samples.assign(frames), 72000.0);
    EXPECT_EQ(samples.domain.getKind(), kTimeSamples);
    TTime other(TimeDomain(kTimeSamples, 96000), frames);
    EXPECT_EQ(other.value, 144000.0);
    frames.setDomain(TimeDomain(kTimeSamples, 44100));
    EXPECT_EQ(frames.domain.getKind(), kTimeSamples);
    EXPECT_NEAR(frames.value, 1.5 * 44100, 1e-6);
}

TEST(TimeConversion, BarsRoundForSecondsAndTruncateForTicks) {
    IPtr<TempoTrack> track = makeTrack(120);
    TimeDomain bars = musical(track.get(), kTimeBars);
    TimeDomain ticks = musical(track.get());
    EXPECT_EQ(bars.getKind(), kTimeBars);
    EXPECT_EQ(TimeDomain::convert(bars, ticks, 2.6), 3840.0);
    EXPECT_EQ(TimeDomain::convert(bars, secondsTimeDomain(), 2.6), 6.0);   // bar 3 = 5760 ticks = 6 s
    EXPECT_EQ(TimeDomain::convert(bars, secondsTimeDomain(), -2.5), -6.0); // ties away from zero
    EXPECT_EQ(TimeDomain::convert(ticks, bars, 5000.0), 2.0);
    EXPECT_EQ(TimeDomain::convert(secondsTimeDomain(), bars, 2.6), 1.0); // 2496 ticks
    EXPECT_EQ(TimeDomain::convert(secondsTimeDomain(), ticks, 1.0), 960.0);
    // Bars to bars keep their value even on other tracks.
    IPtr<TempoTrack> other = makeTrack(60);
    EXPECT_EQ(TimeDomain::convert(bars, musical(other.get(), kTimeBars), 7.25), 7.25);
    // Ticks move between tempo tracks through seconds.
    EXPECT_EQ(TimeDomain::convert(ticks, musical(other.get()), 960.0), 480.0);
    EXPECT_TRUE(TTime(ticks, 960.0).isEqual(TTime(musical(other.get()), 480.0)));
}

TEST(TimeDomainTracks, ReferencesFollowCopiesAndKinds) {
    IPtr<TempoTrack> track = makeTrack(120);
    IPtr<TempoTrack> other = makeTrack(90);
    EXPECT_EQ(referencesOf(track.get()), 1u);
    {
        TimeDomain domain = musical(track.get());
        EXPECT_EQ(referencesOf(track.get()), 3u);
        TimeDomain copy(domain);
        EXPECT_EQ(referencesOf(track.get()), 5u);
        EXPECT_FALSE(copy.differs(domain));
        copy = copy;
        EXPECT_EQ(referencesOf(track.get()), 5u);
        copy = musical(other.get());
        EXPECT_EQ(referencesOf(track.get()), 3u);
        EXPECT_TRUE(copy.differs(domain));
        domain.setKind(kTimeSamples, 48000);
        EXPECT_EQ(referencesOf(track.get()), 1u);
        domain = copy;
        EXPECT_EQ(referencesOf(other.get()), 5u);
        domain = TimeDomain();
        EXPECT_EQ(referencesOf(other.get()), 3u);
    }
    EXPECT_EQ(referencesOf(track.get()), 1u);
    EXPECT_EQ(referencesOf(other.get()), 1u);
    // A musical domain needs both tracks.
    TimeDomain half(static_cast<ITempoTrack*>(track.get()), nullptr, kTimeTicks);
    EXPECT_EQ(half.getKind(), kTimeSeconds);
    EXPECT_EQ(referencesOf(track.get()), 1u);
}

TEST(TimeStoredForm, WritesTheFixtureBytes) {
    TTime frames(kTime25fps, 0, 12.5);
    EXPECT_EQ(writeTime(frames), readFixture("ttime_25fps.bin"));
    TTime samples(kTimeSamples, 48000, -96000);
    EXPECT_EQ(writeTime(samples), readFixture("ttime_48k.bin"));
}

TEST(TimeStoredForm, ReadsTheFixtures) {
    TTime time;
    ASSERT_TRUE(readTime(time, readFixture("ttime_25fps.bin")));
    EXPECT_EQ(time.value, 12.5);
    EXPECT_EQ(time.domain.getKind(), kTime25fps);
    EXPECT_EQ(time.domain.getPeriod(), 1.0 / 25);
    ASSERT_TRUE(readTime(time, readFixture("ttime_48k.bin")));
    EXPECT_EQ(time.value, -96000.0);
    EXPECT_EQ(time.domain.getKind(), kTimeSamples);
    EXPECT_EQ(time.domain.getPeriod(), 1.0 / 48000);
}

TEST(TimeStoredForm, TruncatedRecordIsRefused) {
    std::vector<uint8> bytes = readFixture("ttime_25fps.bin");
    ASSERT_EQ(bytes.size(), 20u);
    for (size_t length = 0; length < bytes.size(); ++length) {
        TTime time(kTimeSamples, 44100, 7.0);
        EXPECT_FALSE(readTime(time, std::vector<uint8>(bytes.begin(), bytes.begin() + length))) << length;
        EXPECT_EQ(time.value, 7.0);
        EXPECT_EQ(time.domain.getKind(), kTimeSamples);
    }
}

TEST(TimeStoredForm, MusicalDomainTravelsWithItsTracks) {
    IPtr<TempoTrack> track = makeTrack(120);
    TTime time(musical(track.get()), 1234.0);
    FMemoryStream stream;
    {
        BinaryObjectArchive archive(&stream, true);
        ASSERT_TRUE(archive.writeObject(&time));
    }
    stream.seek(0, 0, nullptr);
    BinaryObjectArchive reader(&stream, false);
    IPtr<CmObject> object(reader.readObject("TTime"), false);
    ASSERT_TRUE(object);
    auto* read = static_cast<TTime*>(object.get());
    EXPECT_EQ(read->value, 1234.0);
    EXPECT_EQ(read->domain.getKind(), kTimeTicks);
    ASSERT_NE(read->domain.getTempoTrack(), nullptr);
    ASSERT_NE(read->domain.getSignatureTrack(), nullptr);
    EXPECT_EQ(read->valueIn(secondsTimeDomain()), 1234.0 / 960.0);
}

TEST(TimeStoredForm, AttributesRoundTrip) {
    FAttributes attributes;
    TTime frames(kTime2997dfps, 0, 1800.5);
    ASSERT_TRUE(frames.storeAttributes(attributes));
    FAttributes* domain = attributes.getAttributes("Domain");
    ASSERT_NE(domain, nullptr);
    int32 type = 0;
    EXPECT_TRUE(domain->getInt32("Type", type));
    EXPECT_EQ(type, kTime2997dfps);
    TTime restored;
    ASSERT_TRUE(restored.restoreAttributes(attributes));
    EXPECT_EQ(restored.value, 1800.5);
    EXPECT_EQ(restored.domain.getKind(), kTime2997dfps);
    EXPECT_EQ(restored.domain.getPeriod(), 1001.0 / 30000.0);

    IPtr<TempoTrack> track = makeTrack(100);
    FAttributes musicalAttributes;
    TTime ticks(musical(track.get(), kTimeBars), 3.0);
    ASSERT_TRUE(ticks.storeAttributes(musicalAttributes));
    EXPECT_EQ(referencesOf(track.get()), 5u); // the domain's two and the stored list's two
    TTime back;
    ASSERT_TRUE(back.restoreAttributes(musicalAttributes));
    EXPECT_EQ(back.domain.getKind(), kTimeBars);
    EXPECT_EQ(back.domain.getTempoTrack(), static_cast<ITempoTrack*>(track.get()));
    EXPECT_EQ(back.value, 3.0);
}

TEST(TimeStoredForm, RestoreWithoutDomainOrTracksFails) {
    FAttributes empty;
    empty.setFloat("Time", 4.0);
    TTime time(kTimeSamples, 48000, 1.0);
    EXPECT_FALSE(time.restoreAttributes(empty));
    EXPECT_EQ(time.domain.getKind(), kTimeSamples);
    EXPECT_EQ(time.value, 4.0);

    // Musical type, no tracks anywhere, no class registered under the interface identifiers.
    IPtr<TempoTrack> track = makeTrack(120);
    setEditStorageOptions(1);
    FAttributes withoutTracks;
    TTime ticks(musical(track.get()), 10.0);
    ASSERT_TRUE(ticks.storeAttributes(withoutTracks));
    setEditStorageOptions(0);
    EXPECT_EQ(withoutTracks.getAttributes("Domain")->getObjectOfType("Tempo Track"), nullptr);
    TTime back(kTimeSamples, 48000, 0.0);
    EXPECT_FALSE(back.restoreAttributes(withoutTracks));
    EXPECT_EQ(back.domain.getKind(), kTimeSeconds);
    EXPECT_EQ(back.domain.getPeriod(), 1.0);
}

TEST(TimeStoredForm, CloneAndClassRecord) {
    TTime time(kTime24fps, 0, 48.0);
    IPtr<CmObject> copy(time.clone(), false);
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->isA("TTime"));
    EXPECT_TRUE(static_cast<TTime*>(copy.get())->isEqual(time));
    EXPECT_FALSE(copy->equals(&time)); // identity, not position
    int64 c[7];
    time.getComponents(c[0], c[1], c[2], c[3], c[4], c[5], c[6]);
    EXPECT_EQ(c[3], 2); // seconds
    EXPECT_EQ(c[4], 0); // frames
}

} // namespace
} // namespace Korvane
