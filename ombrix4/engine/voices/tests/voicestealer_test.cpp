#include "ombrix4/engine/voices/tests/voicetestsupport.h"
#include "ombrix4/engine/voices/voicestealer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace Ombrix::VoiceTest {
namespace {

constexpr int32 H = kVoicePlaying;  // held
constexpr int32 R = kVoiceReleased; // released
constexpr int32 S = kVoiceStarted;  // started, not yet sounding

struct V {
    int32 key;
    int64 start;
    int32 state = H;
    float amp = 1.0f;
    int32 priority = kPriorityNormal;
    int32 group = -1;
    int32 noteId = 0; // 0: a note of its own
    bool retriggerAtStart = false;
    bool otherZone = false;
};

struct Req {
    int32 key;
    int64 start;
    int32 group = -1;
    bool retriggered = false;
    bool ownerOnly = false;
};

// Voices started in list order (oldest first in the list), each with a processor so that its amplitude is set.
class Fixture {
public:
    explicit Fixture(const std::vector<V>& rows) {
        int32 id = 1000;
        for (const V& s : rows) {
            Voice* v = new Voice(1024);
            VoiceStartInfo info = makeRequest(s.otherZone ? &other : &zone, s.key, s.start, s.noteId ? s.noteId : ++id);
            EXPECT_TRUE(v->start(info));
            v->info.state = s.state;
            v->info.priority = s.priority;
            v->info.voiceGroup = s.group;
            v->info.retriggerAtStart = s.retriggerAtStart ? 1 : 0;
            v->getVoiceProcessor()->amplitude = s.amp;
            list.append(v->workLink);
            voices.push_back(v);
        }
    }
    ~Fixture() {
        for (Voice* v : voices) {
            list.remove(v->workLink);
            v->finish();
            v->release();
        }
    }
    int32 indexOf(const Voice* v) const {
        for (size_t i = 0; i < voices.size(); ++i)
            if (voices[i] == v) return static_cast<int32>(i);
        return -1;
    }
    VoiceStartInfo request(const Req& r) {
        VoiceStartInfo info = makeRequest(&zone, r.key, r.start, 1);
        info.voiceGroup = r.group;
        info.isRetriggeredNote = r.retriggered ? 1 : 0;
        return info;
    }

    TestZone zone;
    TestZone other;
    VoiceList list;
    std::vector<Voice*> voices;
};

struct Case {
    const char* name;
    int32 mode;
    std::vector<V> voices;
    Req request;
    int32 expected; // index in the list, -1 for none
};

TEST(VoiceStealer, EachModeChoosesTheVictimItsRuleNames) {
    const Case cases[] = {
        // Mode 0, "Last Note Priority": the oldest voice.
        {"fifo oldest", 0, {{60, 20}, {62, 10}, {64, 30}}, {70, 100}, 1},
        {"fifo equal start keeps the first", 0, {{60, 10}, {62, 10}}, {70, 100}, 0},
        {"fifo equal start re-triggered takes the last", 0, {{60, 10}, {62, 10}}, {70, 100, -1, true}, 1},
        {"fifo held voice at the request's sample refused", 0, {{60, 100}}, {70, 100}, -1},
        {"fifo released voice at the request's sample taken", 0, {{60, 100, R}}, {70, 100}, 0},
        {"fifo re-triggered takes a voice at its sample", 0, {{60, 100}}, {70, 100, -1, true}, 0},
        {"fifo voice group filters", 0, {{60, 10, H, 1, 1, 2}, {62, 20, H, 1, 1, 3}}, {70, 100, 3}, 1},
        // Mode 1, "First Note Priority".
        {"lifo held voices all older: refused", 1, {{60, 10}, {62, 20}}, {70, 100}, -1},
        {"lifo held voice started after the request", 1, {{60, 10}, {62, 120}}, {70, 100}, 1},
        {"lifo trailing released voices: the oldest of them", 1, {{60, 10}, {62, 20, R}, {64, 30, R}}, {70, 100}, 1},
        {"lifo released then newer held: refused", 1, {{60, 10, R}, {62, 20}}, {70, 100}, -1},
        {"lifo re-triggered takes a voice at its sample", 1, {{60, 10}, {62, 100}}, {70, 100, -1, true}, 1},
        // Mode 2, "Low Note Priority": the held voice with the highest key.
        {"low note priority new note above all: refused", 2, {{60, 10}, {64, 20}}, {67, 100}, -1},
        {"low note priority new note between", 2, {{60, 10}, {64, 20}}, {62, 100}, 1},
        {"low note priority released first", 2, {{60, 10, R}, {64, 20}}, {67, 100}, 0},
        // Mode 3, "High Note Priority": the held voice with the lowest key.
        {"high note priority new note below all: refused", 3, {{60, 10}, {64, 20}}, {55, 100}, -1},
        {"high note priority new note between", 3, {{60, 10}, {64, 20}}, {62, 100}, 0},
        {"high note priority oldest released first", 3, {{60, 10}, {64, 30, R}, {66, 20, R}}, {55, 100}, 2},
        // Mode 4, "Steal Lowest Amplitude".
        {"lowest amplitude", 4, {{60, 10, H, 0.8f}, {62, 20, H, 0.1f}, {64, 30, H, 0.5f}}, {70, 100}, 1},
        {"lowest amplitude equal keeps the first", 4, {{60, 10, H, 0.2f}, {62, 20, H, 0.2f}}, {70, 100}, 0},
        {"lowest amplitude new voice after the request still taken", 4, {{60, 200, H, 0.2f}}, {70, 100}, 0},
        // Mode 5, "Steal Released Notes".
        {"released notes oldest released", 5, {{60, 10}, {62, 30, R}, {64, 20, R}}, {70, 100}, 2},
        {"released notes held only, other state not compared", 5, {{60, 10, S}, {62, 5}, {64, 20, S}}, {70, 100}, 0},
        {"released notes candidate after the request: refused", 5, {{60, 130}, {62, 140}}, {70, 100}, -1},
        // Mode 6: the oldest voice on the key.
        {"key polyphony oldest on the key", 6, {{60, 1}, {62, 8}, {62, 5}, {62, 20}}, {62, 100}, 2},
        {"key polyphony not before the request: refused", 6, {{62, 100}}, {62, 100}, -1},
        {"key polyphony ignores voice groups", 6, {{62, 10, H, 1, 1, 4}}, {62, 100, 3}, 0},
        // Mode 7: the quietest voice on the key.
        {"key polyphony low amplitude", 7, {{62, 10, H, 0.9f}, {60, 5, H, 0.0f}, {62, 20, H, 0.3f}}, {62, 100}, 2},
        {"key polyphony low amplitude first at the request's sample is replaced",
         7,
         {{62, 100, H, 0.1f}, {62, 50, H, 0.9f}},
         {62, 100},
         1},
        // Mode 8: lowest priority, never Hold; among equals the last-walked oldest.
        {"voice priority lowest",
         8,
         {{60, 10, H, 1, kPriorityHigh}, {62, 20, H, 1, kPriorityLow}, {64, 5, H, 1, kPriorityNormal}},
         {128, 0},
         1},
        {"voice priority equal takes the oldest, last walked",
         8,
         {{60, 10, H, 1, kPriorityNormal}, {62, 10, H, 1, kPriorityNormal}, {64, 20, H, 1, kPriorityNormal}},
         {128, 0},
         1},
        {"voice priority all hold: none",
         8,
         {{60, 10, H, 1, kPriorityHold}, {62, 20, H, 1, kPriorityHold}},
         {128, 0},
         -1},
    };
    for (const Case& c : cases) {
        Fixture f(c.voices);
        VoiceStartInfo request = f.request(c.request);
        VoiceStealer* stealer = getVoiceStealer(c.mode);
        ASSERT_NE(stealer, nullptr);
        EXPECT_EQ(stealer->getMode(), c.mode);
        Voice* victim = stealer->findVoiceToSteal(f.list, request, nullptr, nullptr);
        EXPECT_EQ(f.indexOf(victim), c.expected) << c.name;
    }
}

TEST(VoiceStealer, ProtectedVoicesAndOtherZonesArePassedOver) {
    for (int32 mode = 0; mode < VoiceStealer::kModeCount; ++mode) {
        Fixture f({{62, 10}, {62, 20, R}, {62, 30, H, 1, kPriorityNormal, -1, 0, false, true}});
        f.voices[0]->info.protectedMark = 1;
        VoiceStartInfo request = f.request({62, 100});
        Voice* free = getVoiceStealer(mode)->findVoiceToSteal(f.list, request, nullptr, nullptr);
        EXPECT_NE(free, f.voices[0]) << mode;
        Voice* own = getVoiceStealer(mode)->findVoiceToSteal(f.list, request, nullptr, &f.zone);
        EXPECT_EQ(own, f.voices[1]) << mode;
    }
}

TEST(VoiceStealer, ACandidateFromAnEarlierListIsCompared) {
    Fixture earlier({{60, 5}});
    Fixture f({{62, 10}, {64, 20}});
    VoiceStartInfo request = f.request({70, 100});
    EXPECT_EQ(getVoiceStealer(0)->findVoiceToSteal(f.list, request, earlier.voices[0], nullptr), earlier.voices[0]);
    EXPECT_EQ(getVoiceStealer(0)->findVoiceToSteal(f.list, request, nullptr, nullptr), f.voices[0]);
}

TEST(VoiceStealer, ANotANumberAmplitudeNeverReplaces) {
    Fixture f({{60, 10, H, 0.5f}, {62, 20, H, std::numeric_limits<float>::quiet_NaN()}});
    VoiceStartInfo request = f.request({70, 100});
    EXPECT_EQ(getVoiceStealer(4)->findVoiceToSteal(f.list, request, nullptr, nullptr), f.voices[0]);
}

TEST(VoiceStealer, TheSharedObjectsExistForEveryMode) {
    for (int32 mode = 0; mode < VoiceStealer::kModeCount; ++mode)
        EXPECT_EQ(getVoiceStealer(mode), getVoiceStealer(mode));
    EXPECT_EQ(getVoiceStealer(9), nullptr);
    EXPECT_NE(getVoiceProtector(0), nullptr);
    EXPECT_EQ(getVoiceProtector(1), nullptr);
}

struct ProtectCase {
    const char* name;
    int32 count;
    std::vector<V> voices;
    int32 requestKey;
    std::string expectedMarks; // one character per voice: 1 protected, 0 not
};

TEST(VoiceProtector, TheLowestKeysOfTheNewestNoteAreProtected) {
    const ProtectCase cases[] = {
        {"two lowest, new note above", 2, {{60, 10}, {40, 20}, {50, 30}}, 70, "011"},
        {"new note below the highest protected key", 2, {{60, 10}, {40, 20}, {50, 30}}, 45, "010"},
        {"new note on the highest protected key", 2, {{60, 10}, {40, 20}, {50, 30}}, 50, "010"},
        {"key 128 keeps the highest protected", 2, {{60, 10}, {40, 20}, {50, 30}}, 128, "011"},
        {"only the newest note of a key", 1, {{40, 10}, {40, 20}, {60, 30}}, 70, "010"},
        {"all voices of one note together", 1, {{40, 10, H, 1, 1, -1, 77}, {40, 10, H, 1, 1, -1, 77}}, 70, "11"},
        {"lower key found later replaces the highest", 2, {{60, 10}, {50, 20}, {40, 30}, {45, 40}}, 70, "0011"},
    };
    for (const ProtectCase& c : cases) {
        Fixture f(c.voices);
        VoiceStartInfo request = f.request({c.requestKey, 100});
        getVoiceProtector(0)->protectVoices(c.count, f.list, request);
        std::string marks;
        for (Voice* v : f.voices)
            marks += v->info.protectedMark ? '1' : '0';
        EXPECT_EQ(marks, c.expectedMarks) << c.name;
    }
}

TEST(VoiceProtector, CountZeroLeavesEarlierMarks) {
    Fixture f({{60, 10}, {40, 20}});
    f.voices[0]->info.protectedMark = 1;
    VoiceStartInfo request = f.request({70, 100});
    getVoiceProtector(0)->protectVoices(0, f.list, request);
    EXPECT_EQ(f.voices[0]->info.protectedMark, 1);
    EXPECT_EQ(f.voices[1]->info.protectedMark, 0);
}

} // namespace
} // namespace Ombrix::VoiceTest
