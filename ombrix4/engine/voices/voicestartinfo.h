// The request a zone fills to start one voice of a note, completed by the voice managers before a voice is
// chosen; every voice keeps a copy of the record it was last started with, whose state and flag bytes are
// then the voice's own.
#pragma once

#include "base/core/object/ftypes.h"

#include <cstdint>

namespace Ombrix {

using Korvane::int32;
using Korvane::int64;
using Korvane::uint32;

class Voice;
class ZoneProcessor;
struct EngineProcessData;

// What a voice stopped to make room is told about the note that took its place.
struct StealInfo {
    int64 startTime = 0;
    int32 noteId = -1;
    int32 key = -1;
    float velocity = 0.0f;
    uint8_t isRetriggeredNote = 0;
    uint8_t stolen = 1; // 0 when the voice was cut by an exclusive group
};

// Voice states.
enum VoiceState : int32 {
    kVoiceStarted = 0, // not yet sounding
    kVoicePlaying = 1,
    kVoiceReleased = 2,
    kVoiceFinished = 3, // free
    kVoiceAllocated = 4,
    kVoiceFadingOut = 5, // stopped
    kVoiceKilled = 6,
    kVoiceReleasedBeforeStart = 7,
};

enum VoiceTriggerMode : int32 { kTriggerNormal = 0, kTriggerResume = 1, kTriggerLegato = 2 };
enum VoicePriority : int32 { kPriorityLow = 0, kPriorityNormal = 1, kPriorityHigh = 2, kPriorityHold = 3 };

struct VoiceStartInfo {
    int32 zoneLowKey = 0;
    int32 zoneHighKey = 0;
    int32 zoneLowVelocity = 0;
    int32 zoneHighVelocity = 0;
    int32 eventFlags = 0;
    int64 startTime = 0;
    int32 noteId = 0;
    int32 hostNoteId = -1;
    void* zoneData = nullptr;
    float velocity = 0.0f;
    int32 reserved1 = -1;
    float velocityPosition = 0.0f;
    float releaseVelocity = 0.0f;
    float tuneRatio = 1.0f;
    int32 key = 0;
    float startPitch = -1.0f;
    float glideStartKey = -1.0f;
    int32 state = kVoiceFinished;
    int32 triggerMode = kTriggerNormal;
    int32 priority = kPriorityLow;
    StealInfo stealInfo;
    int32 reserved2 = 2;
    int32 voiceGroup = -1;
    int32 glideGroup = 0;
    int32 unisonIndex = 0;
    int32 fadeOutTime = 100;
    int32 rootValue = 10;
    EngineProcessData* processData = nullptr;
    ZoneProcessor* zone = nullptr;
    Voice* voice = nullptr;
    Voice* predecessor = nullptr;
    void* noteExpressions = nullptr;
    int32 reserved3 = 0;
    uint8_t stopping = 0;
    uint8_t finished = 0;
    uint8_t released = 0;
    uint8_t legatoMark = 0;
    uint8_t protectedMark = 0;
    uint8_t rePressed = 0;
    uint8_t isRetriggeredNote = 0;
    uint8_t retriggerAtStart = 0;
    uint8_t predecessorHeld = 0;
    uint8_t playRelease = 0;
};

} // namespace Ombrix
