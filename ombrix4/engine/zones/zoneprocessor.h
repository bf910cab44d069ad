// The zone processor as the engine core sees it: a module with a key and velocity range that a zone manager
// keeps in its key map and activates when a note for it arrives. The zone kinds themselves (sample and
// synthesizer zones with their voices) derive from it.
#pragma once

#include "base/plugininterface/interfaces/ieventlist.h"
#include "ombrix4/engine/core/moduleprocessor.h"
#include "ombrix4/engine/voices/voicelist.h"

namespace Ombrix {

class Voice;
class VoiceManager;
class VoiceProcessor;
struct VoiceStartInfo;

// Through this the zone's send-gains component pushes its values into the zone.
class ISendGainsComponentUser {
public:
    virtual ~ISendGainsComponentUser() = default;
    virtual void setSendGain(int32 index, float gain) = 0;
    virtual void setSendUseSlotGain(int32 index, bool on) = 0;
};

// One aux send of a zone: its gain and pan and the values the last mix reached (the ramp state).
struct ZoneSend {
    float gain = 0.0f;
    float currentGain = 0.0f;
    bool useSlotGain = true;
    float pan = 0.0f;
    float currentPan = 0.0f;
};

// Where a voice's velocity lies inside a velocity range (0..1): velocity is 0..1, the range 0..127.
float velocityPosition(int32 low, int32 high, float velocity);

class ZoneProcessor : public ModuleProcessor, public ISendGainsComponentUser {
public:
    static constexpr int32 kNumSends = 4;
    // How releaseVoices releases: every held voice of the key, or only voices marked for re-trigger.
    static constexpr int32 kReleaseHeld = 4;
    static constexpr int32 kReleaseRetriggered = 6;

    ZoneProcessor() = default;
    // Every voice still in the list is set to the finished state and unlinked, so that none refers to it.
    ~ZoneProcessor() override;

    // Given a zone manager, the zone registers with it (and unregisters from the one it had).
    int32 setZoneManager(ZoneManager* manager) override;
    // A key range change while the zone has a manager re-registers it.
    void setKeyRange(int32 low, int32 high);
    void setVelocityRange(int32 low, int32 high);
    int32 getLowKey() const { return lowKey; }
    int32 getHighKey() const { return highKey; }
    int32 getLowVelocity() const { return lowVelocity; }
    int32 getHighVelocity() const { return highVelocity; }

    // Whether a trigger of this velocity (0..127; flagged: the event carries flag 0x4000) may start the zone.
    virtual bool acceptsTrigger(int32 velocity, bool flagged);
    // Whether the zone must run after the block's variation groups (false for the plain zone).
    virtual bool needsDeferredProcessing(EngineProcessData& data);
    // Bytes of a voice data block for this zone's voice processor.
    virtual int32 getVoiceDataSize() const { return 56; }
    // Builds the zone's voice processor in a voice's data block; null when the zone has none (the base).
    virtual VoiceProcessor* buildVoiceProcessor(void* block, const VoiceStartInfo& info);

    // The zone's voices, newest first (kept by the voice processors).
    VoiceList& getVoiceList() { return voices; }

    // Sets every voice of the zone to the finished state.
    virtual void stopAllVoices();
    // Bits 22..27 of an identifier in 0x10000000..0x1FFFFFFF: a row of the zone's modulation matrix (bits
    // 0..21 its parameter); all other identifiers go to the module.
    void setParameter(uint32 id, double value) override;
    virtual void setModulationRowParameter(int32 row, uint32 id, double value);
    // Starts the note's voices (max(1, voicesPerNote)) through the data's voice manager: nothing without a
    // manager, outside the key range, or when the velocity is refused. Tuning in cents, velocity 0..1.
    virtual void startVoice(int32 key, float tuning, float velocity, bool trigger, int32 noteId, int32 flags,
                            EngineProcessData& data, int32 offset);
    // Note-ons (0, 1007) start voices with the event's pitch, tuning, velocity and note id; re-trigger events
    // (1010) with their own key, velocity and note id as trigger starts. Then the pedal-catch mark of the
    // key's voices is cleared. Other events do nothing.
    virtual void startVoiceForEvent(const Korvane::Qev::Event& event, EngineProcessData& data);
    // Releases the key's held voices (nothing without a voice manager in the data).
    virtual void releaseKey(int32 key, float tuning, float releaseVelocity, int32 noteId, EngineProcessData& data,
                            int32 offset, int32 mode);

    // ISendGainsComponentUser. The send table is created only for a value that differs from the defaults
    // (gain 0, slot gain followed).
    void setSendGain(int32 index, float gain) override;
    void setSendUseSlotGain(int32 index, bool on) override;
    // The send table (null while every send has the defaults).
    const ZoneSend* getSends() const { return sends; }

    // Releases the voices of the key (every key for -1) in state 0 or 1, in list order: all of them
    // (kReleaseHeld) or only those marked for re-trigger (kReleaseRetriggered, which needs a manager).
    void releaseVoices(int32 key, float releaseVelocity, VoiceManager* manager, int32 mode);
    // Clears the pedal-catch mark of the key's voices.
    void clearPedalCatch(int32 key);
    // The first voice of the list other than the given one that is started or held; null when none.
    Voice* findOtherHeldVoice(Voice* voice);
    // Set when a voice starts while the zone had none: the next mix starts at its target gain and pan.
    bool needsMixRampReset() const { return resetMixRamp; }

    bool registered = false;
    ZoneProcessor* deferredNext = nullptr; // the zone manager's second link

protected:
    int32 lowKey = 0, highKey = 127;
    int32 lowVelocity = 0, highVelocity = 127;
    VoiceList voices;
    int32 voicesPerNote = 0; // below 1 counts as 1
    int32 voicePriority = 0;
    int32 voiceGroup = -1;
    int32 glideGroup = 0;
    bool resetMixRamp = true;
    ZoneSend* sends = nullptr; // kNumSends records, created on first need

private:
    ZoneSend* ensureSends();
};

} // namespace Ombrix
