// The zone processor as the engine core sees it: a module with a key and velocity range that a zone manager
// keeps in its key map and activates when a note for it arrives. The zone kinds themselves (sample and
// synthesizer zones with their voices) derive from it.
#pragma once

#include "ombrix4/engine/core/moduleprocessor.h"
#include "ombrix4/engine/voices/voicelist.h"

namespace Ombrix {

class VoiceProcessor;
struct VoiceStartInfo;

class ZoneProcessor : public ModuleProcessor {
public:
    ZoneProcessor() = default;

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

    bool registered = false;
    ZoneProcessor* deferredNext = nullptr; // the zone manager's second link

protected:
    int32 lowKey = 0, highKey = 127;
    int32 lowVelocity = 0, highVelocity = 127;
    VoiceList voices;
};

} // namespace Ombrix
