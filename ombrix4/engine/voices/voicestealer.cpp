#include "ombrix4/engine/voices/voicestealer.h"

#include "ombrix4/engine/voices/voice.h"

#include <memory>

namespace Ombrix {

KR_IMPLEMENT_ABSTRACT_CMOBJECT(VoiceStealer, CmObject)
KR_IMPLEMENT_ABSTRACT_CMOBJECT(VoiceProtector, CmObject)

namespace {

bool isReleased(const Voice* v) {
    return v->info.state == kVoiceReleased;
}

// The filter every mode shares: the owner zone and the protection mark.
bool passesCommon(const Voice* v, ZoneProcessor* owner) {
    if (owner && v->info.zone != owner) return false;
    return v->info.protectedMark == 0;
}

bool passesGroup(const Voice* v, const VoiceStartInfo& request) {
    return request.voiceGroup < 0 || request.voiceGroup == v->info.voiceGroup;
}

bool passesKey(const Voice* v, const VoiceStartInfo& request) {
    return request.key < 0 || v->info.key == request.key;
}

// One walk, oldest first: the first voice that passes becomes the candidate when none was given; every
// further one replaces it when replaces(v, c) says so.
template <class Filter, class Replaces>
Voice* walk(VoiceList& voices, Voice* candidate, Filter&& passes, Replaces&& replaces) {
    voices.forEach([&](Voice* v) {
        if (!passes(v)) return;
        if (!candidate)
            candidate = v;
        else if (v != candidate && replaces(v, candidate))
            candidate = v;
    });
    return candidate;
}

bool retriggerFlag(const VoiceStartInfo& request, const Voice* v) {
    return request.isRetriggeredNote != 0 || v->info.retriggerAtStart != 0;
}

// Modes 2 and 3: released voices first (oldest of them), then the held voice whose key wins.
template <class KeyWins>
Voice* keyPriorityWalk(VoiceList& voices, const VoiceStartInfo& request, Voice* candidate, ZoneProcessor* owner,
                       KeyWins&& keyWins) {
    return walk(
        voices, candidate, [&](Voice* v) { return passesCommon(v, owner) && passesGroup(v, request); },
        [&](Voice* v, Voice* c) {
            if (isReleased(v)) return !isReleased(c) || v->info.startTime < c->info.startTime;
            if (isReleased(c)) return false;
            return keyWins(v->info.key, c->info.key);
        });
}

} // namespace

VoiceStealerFIFO::VoiceStealerFIFO() {
    mode = 0;
}
Voice* VoiceStealerFIFO::findVoiceToSteal(VoiceList& voices, const VoiceStartInfo& request, Voice* candidate,
                                          ZoneProcessor* owner) {
    Voice* c = walk(
        voices, candidate, [&](Voice* v) { return passesCommon(v, owner) && passesGroup(v, request); },
        [&](Voice* v, Voice* c) {
            if (v->info.startTime < c->info.startTime) return true;
            return retriggerFlag(request, v) && v->info.startTime == c->info.startTime;
        });
    if (!c) return nullptr;
    if (isReleased(c) || c->info.startTime < request.startTime) return c;
    if (retriggerFlag(request, c) && c->info.startTime == request.startTime) return c;
    return nullptr;
}

VoiceStealerLIFO::VoiceStealerLIFO() {
    mode = 1;
}
Voice* VoiceStealerLIFO::findVoiceToSteal(VoiceList& voices, const VoiceStartInfo& request, Voice* candidate,
                                          ZoneProcessor* owner) {
    Voice* c = walk(
        voices, candidate, [&](Voice* v) { return passesCommon(v, owner) && passesGroup(v, request); },
        [&](Voice* v, Voice* c) {
            if (isReleased(v)) return !isReleased(c) || v->info.startTime < c->info.startTime;
            if (isReleased(c) || !retriggerFlag(request, v)) return v->info.startTime > c->info.startTime;
            return v->info.startTime >= c->info.startTime;
        });
    if (!c) return nullptr;
    if (isReleased(c) || c->info.startTime > request.startTime) return c;
    if (retriggerFlag(request, c) && c->info.startTime == request.startTime) return c;
    return nullptr;
}

VoiceStealerLowestKeyPrio::VoiceStealerLowestKeyPrio() {
    mode = 2;
}
Voice* VoiceStealerLowestKeyPrio::findVoiceToSteal(VoiceList& voices, const VoiceStartInfo& request, Voice* candidate,
                                                   ZoneProcessor* owner) {
    Voice* c = keyPriorityWalk(voices, request, candidate, owner, [](int32 v, int32 c) { return v > c; });
    if (!c) return nullptr;
    return isReleased(c) || c->info.key >= request.key ? c : nullptr;
}

VoiceStealerHighestKeyPrio::VoiceStealerHighestKeyPrio() {
    mode = 3;
}
Voice* VoiceStealerHighestKeyPrio::findVoiceToSteal(VoiceList& voices, const VoiceStartInfo& request, Voice* candidate,
                                                    ZoneProcessor* owner) {
    Voice* c = keyPriorityWalk(voices, request, candidate, owner, [](int32 v, int32 c) { return v < c; });
    if (!c) return nullptr;
    return isReleased(c) || c->info.key <= request.key ? c : nullptr;
}

VoiceStealerLowestAmp::VoiceStealerLowestAmp() {
    mode = 4;
}
Voice* VoiceStealerLowestAmp::findVoiceToSteal(VoiceList& voices, const VoiceStartInfo& request, Voice* candidate,
                                               ZoneProcessor* owner) {
    return walk(
        voices, candidate, [&](Voice* v) { return passesCommon(v, owner) && passesGroup(v, request); },
        [&](Voice* v, Voice* c) { return v->getAmplitude() < c->getAmplitude(); });
}

VoiceStealerReleasedNotes::VoiceStealerReleasedNotes() {
    mode = 5;
}
Voice* VoiceStealerReleasedNotes::findVoiceToSteal(VoiceList& voices, const VoiceStartInfo& request, Voice* candidate,
                                                   ZoneProcessor* owner) {
    Voice* c = walk(
        voices, candidate, [&](Voice* v) { return passesCommon(v, owner) && passesGroup(v, request); },
        [&](Voice* v, Voice* c) {
            if (isReleased(v) && !isReleased(c)) return true;
            if (v->info.state != c->info.state) return false;
            return v->info.startTime < c->info.startTime;
        });
    if (!c || c->info.startTime > request.startTime) return nullptr;
    return c;
}

VoiceStealerKeyPolyphony::VoiceStealerKeyPolyphony() {
    mode = 6;
}
Voice* VoiceStealerKeyPolyphony::findVoiceToSteal(VoiceList& voices, const VoiceStartInfo& request, Voice* candidate,
                                                  ZoneProcessor* owner) {
    Voice* c = walk(
        voices, candidate, [&](Voice* v) { return passesCommon(v, owner) && passesKey(v, request); },
        [&](Voice* v, Voice* c) { return v->info.startTime < c->info.startTime; });
    if (!c || c->info.startTime >= request.startTime) return nullptr;
    return c;
}

VoiceStealerKeyPolyphonyLowAmp::VoiceStealerKeyPolyphonyLowAmp() {
    mode = 7;
}
Voice* VoiceStealerKeyPolyphonyLowAmp::findVoiceToSteal(VoiceList& voices, const VoiceStartInfo& request,
                                                        Voice* candidate, ZoneProcessor* owner) {
    Voice* c = walk(
        voices, candidate, [&](Voice* v) { return passesCommon(v, owner) && passesKey(v, request); },
        [&](Voice* v, Voice* c) {
            if (c->info.startTime == request.startTime) return true;
            return v->getAmplitude() < c->getAmplitude();
        });
    if (!c || c->info.startTime >= request.startTime) return nullptr;
    return c;
}

VoiceStealerVoicePriority::VoiceStealerVoicePriority() {
    mode = 8;
}
Voice* VoiceStealerVoicePriority::findVoiceToSteal(VoiceList& voices, const VoiceStartInfo&, Voice* candidate,
                                                   ZoneProcessor* owner) {
    return walk(
        voices, candidate, [&](Voice* v) { return passesCommon(v, owner) && v->info.priority != kPriorityHold; },
        [&](Voice* v, Voice* c) {
            if (v->info.priority != c->info.priority) return v->info.priority < c->info.priority;
            return v->info.startTime <= c->info.startTime;
        });
}

void VoiceProtectorLowNotes::protectVoices(int32 count, VoiceList& voices, const VoiceStartInfo& request) {
    if (count <= 0) return;
    if (count > kMaxKeys) count = kMaxKeys;
    int32 keys[kMaxKeys];
    Voice* remembered[kMaxKeys];
    int32 collected = 0;
    int32 highest = 0; // position of the highest collected key
    auto indexOf = [&](int32 key) {
        for (int32 i = 0; i < collected; ++i)
            if (keys[i] == key) return i;
        return -1;
    };
    auto findHighest = [&] {
        highest = 0;
        for (int32 i = 1; i < collected; ++i)
            if (keys[i] > keys[highest]) highest = i;
    };
    voices.forEach([&](Voice* v) {
        const int32 key = v->info.key;
        if (indexOf(key) >= 0) return;
        if (collected < count) {
            keys[collected++] = key;
            findHighest();
        } else if (key < keys[highest]) {
            keys[highest] = key;
            findHighest();
        }
    });
    for (int32 i = 0; i < collected; ++i)
        remembered[i] = nullptr;
    const int32 highestKey = collected > 0 ? keys[highest] : 0;
    voices.forEach([&](Voice* v) {
        v->info.protectedMark = 0;
        const int32 i = indexOf(v->info.key);
        if (i < 0) return;
        if (v->info.key == highestKey && request.key <= highestKey) return;
        if (remembered[i] && remembered[i]->info.noteId != v->info.noteId) remembered[i]->info.protectedMark = 0;
        v->info.protectedMark = 1;
        remembered[i] = v;
    });
}

namespace {

std::unique_ptr<VoiceStealer> stealers[VoiceStealer::kModeCount];
std::unique_ptr<VoiceProtector> protector;

struct StealerInitialiser {
    StealerInitialiser() { createVoiceStealers(); }
};
const StealerInitialiser stealerInitialiser;

} // namespace

VoiceStealer* getVoiceStealer(int32 mode) {
    if (mode < 0 || mode >= VoiceStealer::kModeCount) return nullptr;
    std::unique_ptr<VoiceStealer>& slot = stealers[mode];
    if (!slot) {
        switch (mode) {
        case 0:
            slot.reset(new VoiceStealerFIFO);
            break;
        case 1:
            slot.reset(new VoiceStealerLIFO);
            break;
        case 2:
            slot.reset(new VoiceStealerLowestKeyPrio);
            break;
        case 3:
            slot.reset(new VoiceStealerHighestKeyPrio);
            break;
        case 4:
            slot.reset(new VoiceStealerLowestAmp);
            break;
        case 5:
            slot.reset(new VoiceStealerReleasedNotes);
            break;
        case 6:
            slot.reset(new VoiceStealerKeyPolyphony);
            break;
        case 7:
            slot.reset(new VoiceStealerKeyPolyphonyLowAmp);
            break;
        default:
            slot.reset(new VoiceStealerVoicePriority);
            break;
        }
    }
    return slot.get();
}

VoiceProtector* getVoiceProtector(int32 index) {
    if (index != 0) return nullptr;
    if (!protector) protector.reset(new VoiceProtectorLowNotes);
    return protector.get();
}

void createVoiceStealers() {
    for (int32 mode = 0; mode < VoiceStealer::kModeCount; ++mode)
        getVoiceStealer(mode);
    getVoiceProtector(0);
}

} // namespace Ombrix
