// Test doubles for the voice tests: a zone whose voice processor records what the voice asks of it and can
// refuse states, and helpers that make voices with known start records.
#pragma once

#include "ombrix4/engine/voices/voice.h"
#include "ombrix4/engine/voices/voiceprocessor.h"
#include "ombrix4/engine/zones/zoneprocessor.h"

#include <new>

namespace Ombrix::VoiceTest {

struct ProcessorLog {
    int32 built = 0;
    int32 restarts = 0;
    int32 destroyed = 0;
    int32 hardReleases = 0;
    int32 idleHooks = 0;
    int32 lastOffered = -1;
};

class TestVoiceProcessor : public VoiceProcessor {
public:
    TestVoiceProcessor(const VoiceStartInfo& info, ProcessorLog& log, const bool& refuse, int32 stream)
        : VoiceProcessor(info), log(log), refuse(refuse), stream(stream) {
        ++log.built;
    }
    ~TestVoiceProcessor() override { ++log.destroyed; }
    void restart(const VoiceStartInfo& info) override {
        ++log.restarts;
        VoiceProcessor::restart(info);
    }
    bool setState(int32 state) override {
        log.lastOffered = state;
        return !refuse;
    }
    void release(float, bool hard) override {
        if (hard) ++log.hardReleases;
    }
    void idleHook() override { ++log.idleHooks; }
    int32 serviceStream() override { return stream; }
    float getPitchOffset() override { return 0.5f; }

    ProcessorLog& log;
    const bool& refuse;
    int32 stream;
};

class TestZone : public ZoneProcessor {
public:
    explicit TestZone(int32 dataSize = 256, int32 low = 0, int32 high = 127) : dataSize(dataSize) {
        lowKey = low;
        highKey = high;
    }
    int32 process(EngineProcessData&) override { return 0; }
    int32 getVoiceDataSize() const override { return dataSize; }
    VoiceProcessor* buildVoiceProcessor(void* block, const VoiceStartInfo& info) override {
        return new (block) TestVoiceProcessor(info, log, refuseStates, stream);
    }

    int32 dataSize;
    ProcessorLog log;
    bool refuseStates = false;
    int32 stream = 0;
};

// A start record for a zone with the given key, start time, note id and state.
inline VoiceStartInfo makeRequest(ZoneProcessor* zone, int32 key, int64 startTime, int32 noteId = 1,
                                  int32 state = kVoiceStarted) {
    VoiceStartInfo info;
    info.zone = zone;
    info.key = key;
    info.startTime = startTime;
    info.noteId = noteId;
    info.state = state;
    info.velocity = 0.5f;
    return info;
}

} // namespace Ombrix::VoiceTest
