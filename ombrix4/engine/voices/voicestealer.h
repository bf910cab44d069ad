// The voice-stealing strategies and the low-notes protector. A strategy looks at a voice list and the note
// that asks for room and answers the voice to end, or none; the protector marks the voices a strategy must
// not take. One shared, stateless object per strategy and one shared protector serve every voice manager;
// they are made when the module loads, so the audio thread never creates one.
#pragma once

#include "base/core/object/cmobject.h"
#include "ombrix4/engine/voices/voicelist.h"
#include "ombrix4/engine/voices/voicestartinfo.h"

namespace Ombrix {

class VoiceStealer : public Korvane::CmObject {
public:
    KR_DECLARE_ABSTRACT_CMOBJECT(VoiceStealer, CmObject)

    static constexpr int32 kModeCount = 9;

    VoiceStealer() = default;
    // Walks the list oldest first and answers the voice to end, or null. candidate: a voice an earlier call
    // chose (or null); owner: when set, only that zone's voices are looked at.
    virtual Voice* findVoiceToSteal(VoiceList& voices, const VoiceStartInfo& request, Voice* candidate,
                                    ZoneProcessor* owner) = 0;

    int32 getMode() const { return mode; }

protected:
    int32 mode = 10;
};

#define OMBRIX_DECLARE_STEALER(Name)                                                                                   \
    class Name : public VoiceStealer {                                                                                 \
    public:                                                                                                            \
        Name();                                                                                                        \
        Voice* findVoiceToSteal(VoiceList& voices, const VoiceStartInfo& request, Voice* candidate,                    \
                                ZoneProcessor* owner) override;                                                        \
    };

// Mode 0 "Last Note Priority": the voice that started first.
OMBRIX_DECLARE_STEALER(VoiceStealerFIFO)
// Mode 1 "First Note Priority": the voice that started last, only when not older than the new note.
OMBRIX_DECLARE_STEALER(VoiceStealerLIFO)
// Mode 2 "Low Note Priority": the held voice with the highest key.
OMBRIX_DECLARE_STEALER(VoiceStealerLowestKeyPrio)
// Mode 3 "High Note Priority": the held voice with the lowest key.
OMBRIX_DECLARE_STEALER(VoiceStealerHighestKeyPrio)
// Mode 4 "Steal Lowest Amplitude": the quietest voice.
OMBRIX_DECLARE_STEALER(VoiceStealerLowestAmp)
// Mode 5 "Steal Released Notes": the oldest released voice.
OMBRIX_DECLARE_STEALER(VoiceStealerReleasedNotes)
// Mode 6: the oldest voice on the new note's key.
OMBRIX_DECLARE_STEALER(VoiceStealerKeyPolyphony)
// Mode 7: the quietest voice on the new note's key.
OMBRIX_DECLARE_STEALER(VoiceStealerKeyPolyphonyLowAmp)
// Mode 8: the voice with the lowest zone priority, never one set to Hold.
OMBRIX_DECLARE_STEALER(VoiceStealerVoicePriority)

#undef OMBRIX_DECLARE_STEALER

class VoiceProtector : public Korvane::CmObject {
public:
    KR_DECLARE_ABSTRACT_CMOBJECT(VoiceProtector, CmObject)

    VoiceProtector() = default;
    // Marks voices of the list as protected and clears the mark of all others; count 0 does nothing.
    virtual void protectVoices(int32 count, VoiceList& voices, const VoiceStartInfo& request) = 0;
};

// Protects the voices of the lowest held keys (only the newest note event of each key).
class VoiceProtectorLowNotes : public VoiceProtector {
public:
    static constexpr int32 kMaxKeys = 128;
    void protectVoices(int32 count, VoiceList& voices, const VoiceStartInfo& request) override;
};

// The shared strategy of a mode 0..8 (null for another mode) and the shared protector (index 0; null for
// another index).
VoiceStealer* getVoiceStealer(int32 mode);
VoiceProtector* getVoiceProtector(int32 index);
// Makes every shared strategy and the protector (run once when the module loads).
void createVoiceStealers();

} // namespace Ombrix
