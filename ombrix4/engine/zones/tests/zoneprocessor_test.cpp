#include "ombrix4/engine/events/eventlist.h"
#include "ombrix4/engine/voices/tests/voicetree.h"
#include "ombrix4/engine/voices/voice.h"
#include "ombrix4/engine/zones/zoneprocessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

namespace Ombrix::VoiceTest {
namespace {

// A zone whose voices per note, priority and groups the test sets, and which records modulation-row values.
class UnisonZone : public TestZone {
public:
    UnisonZone(int32 low, int32 high, int32 perNote) : TestZone(256, low, high) { voicesPerNote = perNote; }
    void setModulationRowParameter(int32 row, uint32 id, double value) override {
        lastRow = row;
        lastRowId = id;
        lastRowValue = value;
    }
    using ZoneProcessor::glideGroup;
    using ZoneProcessor::voiceGroup;
    using ZoneProcessor::voicePriority;
    int32 lastRow = -1;
    uint32 lastRowId = 0;
    double lastRowValue = 0.0;
};

// A zone whose voices run the plain voice processor, which keeps nothing of the zone's.
class PlainZone : public ZoneProcessor {
public:
    int32 process(EngineProcessData&) override { return 0; }
    int32 getVoiceDataSize() const override { return 256; }
    VoiceProcessor* buildVoiceProcessor(void* block, const VoiceStartInfo& info) override {
        return new (block) VoiceProcessor(info);
    }
};

std::vector<Voice*> zoneVoices(ZoneProcessor& zone) {
    std::vector<Voice*> out;
    VoiceList& list = zone.getVoiceList();
    for (VoiceLink* l = list.first(); l != list.listEnd(); l = l->next)
        out.push_back(l->voice);
    return out;
}

struct Fixture {
    Tree tree{64};
    EngineProcessData data;
    Fixture() { data.voiceManager = tree.program; }
    ~Fixture() {
        for (int32 i = 0; i < 2; ++i)
            tree.endBlock();
    }
    void finishAll(ZoneProcessor& zone) {
        for (Voice* v : zoneVoices(zone))
            v->finish();
    }
};

TEST(ZoneProcessor, VelocityPositionCoversTheRangeAndItsSinglePointForm) {
    struct Case {
        int32 low, high;
        float velocity, expected;
    } cases[] = {
        {0, 127, 1.0f, 1.0f},
        {0, 127, 0.0f, 0.0f},
        {27, 127, 77.0f / 127.0f, 0.5f},
        {40, 80, 10.0f / 127.0f, 0.0f},
        {40, 80, 100.0f / 127.0f, 1.0f},
        {64, 64, 64.0f / 127.0f, 1.0f},
        {64, 64, 63.0f / 127.0f, 0.0f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(velocityPosition(c.low, c.high, c.velocity), c.expected, 1e-5f) << c.low << " " << c.high;
}

TEST(ZoneProcessor, ANoteStartsVoicesPerNoteVoicesWithFilledRecords) {
    Fixture f;
    UnisonZone zone(60, 60, 3);
    zone.voicePriority = 2;
    zone.voiceGroup = 5;
    zone.glideGroup = 7;
    zone.startVoice(60, 1200.0f, 0.5f, false, 42, 0x14003, f.data, 0);
    std::vector<Voice*> voices = zoneVoices(zone);
    ASSERT_EQ(voices.size(), 3u);
    std::vector<int32> indices;
    for (Voice* v : voices) {
        const VoiceStartInfo& info = v->info;
        indices.push_back(info.unisonIndex);
        EXPECT_EQ(info.key, 60);
        EXPECT_EQ(info.noteId, 42);
        EXPECT_EQ(info.eventFlags, 0x4003);
        EXPECT_FLOAT_EQ(info.tuneRatio, 2.0f);
        EXPECT_FLOAT_EQ(info.velocity, 0.5f);
        EXPECT_EQ(info.priority, 2);
        EXPECT_EQ(info.voiceGroup, 5);
        EXPECT_EQ(info.glideGroup, 7);
        EXPECT_EQ(info.zone, &zone);
        EXPECT_EQ(info.isRetriggeredNote, 0);
        EXPECT_EQ(info.zoneLowKey, 60);
    }
    std::sort(indices.begin(), indices.end());
    EXPECT_EQ(indices, (std::vector<int32>{0, 1, 2}));
    EXPECT_EQ(zone.log.built, 3);
    f.finishAll(zone);
}

TEST(ZoneProcessor, NoVoiceStartsOutsideTheRangesOrWithoutAManager) {
    Fixture f;
    UnisonZone zone(60, 72, 0);
    zone.setVelocityRange(10, 100);
    zone.startVoice(59, 0.0f, 0.5f, false, 1, 0, f.data, 0);
    zone.startVoice(73, 0.0f, 0.5f, false, 1, 0, f.data, 0);
    zone.startVoice(64, 0.0f, 9.0f / 127.0f, false, 1, 0, f.data, 0);
    zone.startVoice(64, 0.0f, 1.0f, false, 1, 0, f.data, 0);
    EngineProcessData noManager;
    zone.startVoice(64, 0.0f, 0.5f, false, 1, 0, noManager, 0);
    EXPECT_EQ(zone.getVoiceList().size(), 0);
    // 0.004 x 127 + 0.5 rounds down to 1: inside a range starting at 1.
    zone.setVelocityRange(1, 127);
    zone.startVoice(64, 0.0f, 0.004f, true, 1, 0, f.data, 0);
    ASSERT_EQ(zone.getVoiceList().size(), 1);
    EXPECT_EQ(zoneVoices(zone)[0]->info.isRetriggeredNote, 1);
    EXPECT_FLOAT_EQ(zoneVoices(zone)[0]->info.tuneRatio, 1.0f);
    f.finishAll(zone);
}

TEST(ZoneProcessor, ReleaseKeyReleasesHeldVoicesOfTheKeyOnly) {
    Fixture f;
    UnisonZone zone(0, 127, 1);
    zone.startVoice(60, 0.0f, 0.5f, false, 1, 0, f.data, 0);
    zone.startVoice(62, 0.0f, 0.5f, false, 2, 0, f.data, 0);
    std::vector<Voice*> voices = zoneVoices(zone);
    ASSERT_EQ(voices.size(), 2u);
    Voice* v60 = voices[0]->getKey() == 60 ? voices[0] : voices[1];
    Voice* v62 = v60 == voices[0] ? voices[1] : voices[0];
    v62->setState(kVoicePlaying);
    EXPECT_EQ(zone.findOtherHeldVoice(v60), v62);
    zone.releaseKey(60, 0.0f, 0.25f, 1, f.data, 0, ZoneProcessor::kReleaseHeld);
    EXPECT_EQ(v60->getState(), kVoiceReleasedBeforeStart); // released before it was first rendered
    EXPECT_FLOAT_EQ(v60->getReleaseVelocity(), 0.25f);
    EXPECT_EQ(v62->getState(), kVoicePlaying);
    EXPECT_EQ(zone.findOtherHeldVoice(v62), nullptr);
    // Only re-trigger-marked voices go in the re-trigger mode.
    zone.releaseKey(62, 0.0f, 0.0f, 2, f.data, 0, ZoneProcessor::kReleaseRetriggered);
    EXPECT_EQ(v62->getState(), kVoicePlaying);
    v62->info.retriggerAtStart = 1;
    zone.releaseKey(62, 0.0f, 0.0f, 2, f.data, 0, ZoneProcessor::kReleaseRetriggered);
    EXPECT_EQ(v62->getState(), kVoiceReleased);
    // A pedal brings a released voice back (pedal-catch mark), a new note on the key clears the mark.
    v62->setState(kVoicePlaying);
    EXPECT_EQ(v62->info.rePressed, 1);
    zone.clearPedalCatch(62);
    EXPECT_EQ(v62->info.rePressed, 0);
    zone.stopAllVoices();
    for (Voice* v : zoneVoices(zone))
        EXPECT_EQ(v->getState(), kVoiceFinished);
    f.finishAll(zone);
}

TEST(ZoneProcessor, NoteOnAndRetriggerEventsStartVoicesAndClearThePedalCatch) {
    Fixture f;
    UnisonZone zone(0, 127, 1);
    Event on;
    std::memset(&on, 0, sizeof on);
    on.type = kEventEngineNoteOn;
    on.flags = 0x4000;
    on.noteOn.pitch = 64;
    on.noteOn.tuning = -1200.0f;
    on.noteOn.velocity = 1.0f;
    on.noteOn.noteId = 9;
    zone.startVoiceForEvent(on, f.data);
    ASSERT_EQ(zone.getVoiceList().size(), 1);
    Voice* first = zoneVoices(zone)[0];
    EXPECT_EQ(first->getKey(), 64);
    EXPECT_EQ(first->info.noteId, 9);
    EXPECT_FLOAT_EQ(first->info.tuneRatio, 0.5f);
    EXPECT_EQ(first->info.isRetriggeredNote, 0);
    first->info.rePressed = 1;

    // A re-trigger event carries its note id, velocity and key behind the header.
    Event again;
    std::memset(&again, 0, sizeof again);
    again.type = kEventRetrigger;
    const int32 noteId = 11;
    const float velocity = 0.25f;
    const int16_t key = 64;
    std::memcpy(reinterpret_cast<unsigned char*>(&again) + 28, &noteId, sizeof noteId);
    std::memcpy(reinterpret_cast<unsigned char*>(&again) + 32, &velocity, sizeof velocity);
    std::memcpy(reinterpret_cast<unsigned char*>(&again) + 36, &key, sizeof key);
    zone.startVoiceForEvent(again, f.data);
    ASSERT_EQ(zone.getVoiceList().size(), 2);
    Voice* second = zoneVoices(zone)[0] == first ? zoneVoices(zone)[1] : zoneVoices(zone)[0];
    EXPECT_EQ(second->getKey(), 64);
    EXPECT_EQ(second->info.noteId, 11);
    EXPECT_FLOAT_EQ(second->getVelocity(), 0.25f);
    EXPECT_EQ(second->info.isRetriggeredNote, 1);
    EXPECT_EQ(first->info.rePressed, 0);

    Event other;
    std::memset(&other, 0, sizeof other);
    other.type = kEventController;
    zone.startVoiceForEvent(other, f.data);
    EXPECT_EQ(zone.getVoiceList().size(), 2);
    f.finishAll(zone);
}

TEST(ZoneProcessor, SendTableIsCreatedOnlyForValuesOtherThanTheDefaults) {
    UnisonZone zone(0, 127, 1);
    zone.setSendGain(0, 0.0f);
    zone.setSendUseSlotGain(1, true);
    zone.setSendGain(4, 1.0f);
    zone.setSendGain(-1, 1.0f);
    EXPECT_EQ(zone.getSends(), nullptr);
    zone.setSendUseSlotGain(2, false);
    ASSERT_NE(zone.getSends(), nullptr);
    EXPECT_FALSE(zone.getSends()[2].useSlotGain);
    EXPECT_TRUE(zone.getSends()[0].useSlotGain);
    zone.setSendGain(3, 0.5f);
    zone.setSendGain(3, 0.0f);
    EXPECT_FLOAT_EQ(zone.getSends()[3].gain, 0.0f);
    ISendGainsComponentUser& user = zone;
    user.setSendGain(1, 0.75f);
    EXPECT_FLOAT_EQ(zone.getSends()[1].gain, 0.75f);
}

TEST(ZoneProcessor, ModulationRowIdentifiersReachTheRowOperation) {
    UnisonZone zone(0, 127, 1);
    const uint32 id = 0x10000000u + 5u * (1u << 22) + 0x123u;
    zone.setParameter(id, 0.25);
    EXPECT_EQ(zone.lastRow, 5);
    EXPECT_EQ(zone.lastRowId, 0x123u);
    EXPECT_DOUBLE_EQ(zone.lastRowValue, 0.25);
    zone.setParameter(0x1FFFFFFFu, 1.0);
    EXPECT_EQ(zone.lastRow, 63);
    EXPECT_EQ(zone.lastRowId, 0x3FFFFFu);
}

TEST(ZoneProcessor, DestroyingTheZoneFinishesAndUnlinksItsVoices) {
    Fixture f;
    Voice* kept = nullptr;
    {
        PlainZone zone;
        zone.startVoice(60, 0.0f, 0.5f, false, 1, 0, f.data, 0);
        ASSERT_EQ(zone.getVoiceList().size(), 1);
        kept = zoneVoices(zone)[0];
    }
    EXPECT_EQ(kept->getState(), kVoiceFinished);
    EXPECT_FALSE(kept->zoneLink.isLinked());
    kept->finish();
}

} // namespace
} // namespace Ombrix::VoiceTest
