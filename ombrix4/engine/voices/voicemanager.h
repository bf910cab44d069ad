// The voice accounting of one program or one layer. Voice managers form a tree inside a slot; the slot's
// root (InstanceVoiceManager) owns the voice objects. A start request climbs parent by parent to the root,
// each level applying its limits (polyphony, key polyphony, voice groups with exclusive groups, an outer
// limit from the slot) and counting the note on the way up; stopped and finished voices are counted out the
// same way. Counting is per note: every voice one note starts in a manager counts as one note.
//
// Everything here runs on the thread that processes the slot and neither allocates nor locks in ordinary
// use: note records come from the instance's record pool, lists are intrusive and tables are sized up front.
#pragma once

#include "base/core/object/cmobject.h"
#include "ombrix4/engine/voices/voicelist.h"
#include "ombrix4/engine/voices/voicestartinfo.h"

#include <array>
#include <vector>

namespace Ombrix {

class InstanceVoiceManager;
class VoiceProtector;
class VoiceStealer;

// One row of the voice-group table.
struct VoiceGroupEntry {
    int32 count = 0;       // notes counted in the group (run time only)
    int32 polyphony = 128; // notes allowed in the group
    int32 exclusive = -1;  // 1..32: the exclusive group it belongs to; else none
    int32 voiceMode = 0;   // stealing mode when the group is full (0..5)
};

// One counted note of the current block (from the instance's record pool; never outlives its block).
struct NoteRecord {
    static constexpr int32 kMaxGroups = 128;
    int32 noteId = 0;
    float startPitch = -1.0f;
    float glideKeys[32];
    int32 groups[kMaxGroups];
    int32 groupCount = 0;
    Voice* firstVoice = nullptr;
    NoteRecord* prev = nullptr;
    NoteRecord* next = nullptr;
};

class VoiceManager : public Korvane::CmObject {
public:
    KR_DECLARE_ABSTRACT_CMOBJECT(VoiceManager, CmObject)

    static constexpr int32 kGlideGroups = 32;
    static constexpr int32 kExclusiveGroups = 32;
    static constexpr int32 kVoiceGroups = 128;
    static constexpr int32 kBuckets = 16;
    static constexpr int32 kMaxGroupIds = 1024;
    static constexpr int32 kBlockVoiceBudget = 1024;

    explicit VoiceManager(bool programLevel = false);
    ~VoiceManager() override;
    VoiceManager(const VoiceManager&) = delete;
    VoiceManager& operator=(const VoiceManager&) = delete;

    virtual int32 getNumVoices();
    virtual int32 getNumFadingVoices();
    virtual Voice* allocateVoice(VoiceStartInfo& request, bool ignoreLimits, bool adopt);
    virtual Voice* startVoice(VoiceStartInfo& request, bool ignoreLimits);
    virtual Voice* moveVoiceToNote(Voice* voice, VoiceStartInfo& request, bool countDownOldNote, VoiceManager* from);
    virtual int32 voiceFinished(Voice* voice, bool unlink, bool countDown, VoiceManager* from);
    virtual int32 onVoiceFinished(Voice* voice);
    virtual void voiceStopped(Voice* voice, bool unlink, bool countDown, VoiceManager* from);
    virtual void onVoiceStopped(Voice* voice);
    virtual VoiceManager* detach();
    virtual VoiceManager* shutdown();
    virtual InstanceVoiceManager* getRoot();
    virtual bool isNoteStopped(int32 noteId);

    // Tree maintenance (off the audio thread, or on it for queued detaches).
    void setParent(VoiceManager* parent, bool leaveOld = true);
    void removeChild(VoiceManager* child);
    VoiceManager* getParent() const { return parent; }
    int32 getChildCount() const { return static_cast<int32>(children.size()); }
    VoiceManager* getChild(int32 i) const { return children[static_cast<size_t>(i)]; }

    bool hasNoteVoice(int32 noteId, int64 startTime, bool searchOwn, VoiceManager* exclude, bool searchChildren);
    void stopNote(int32 noteId, int32 voiceGroup, const StealInfo& steal);
    Voice* findVictim(Voice* candidate, VoiceStealer* stealer, VoiceStartInfo& request);
    bool cutExclusiveGroups(const VoiceStartInfo& request, const StealInfo& steal, const VoiceGroupEntry* table);
    void applyProtection(VoiceProtector* protector, const VoiceStartInfo& request, bool recurse);
    void clearProtection(bool recurse);
    bool isMono(bool askParents, bool askChildren);
    bool isRetrigger(bool askParents, bool askChildren);
    Voice* applySustainMode(int32 key, float velocity);
    Voice* releaseAll(bool hard);
    Voice* releaseVoices(Voice* keep, int32 key, float velocity, int32 mode, bool hard);
    Voice* selectSustainVoice(Voice* keep, int32 key, float velocity, int32 mode);
    void releaseKeyVoices(int32 exceptNoteId, int32 key, float velocity, bool onlyInheriting, bool hard);
    Voice* findVoice(int32 key, float velocity, int64 before, int32 required, int32 excluded, bool searchChildren,
                     bool searchProgram, VoiceManager* exclude, float minimumLevel);
    // The nearest program-level manager at or above manager, else the topmost (with a reference added).
    static VoiceManager* getProgramVoiceManager(VoiceManager* manager);
    void clearNoteRecords();
    // Stops remembering the voice as the last voice of its glide group and keeps its pitch instead.
    void forgetVoice(Voice* voice);
    // Forgets the last voice of every glide group.
    void clearGlideVoices();

    // Settings (from the voice-manager component's parameters).
    void setPolyphony(int32 n) { polyphony = n; }
    int32 getPolyphony() const { return polyphony; }
    void setOuterLimit(int32 n) { outerLimit = n; }
    void setKeyPolyphony(int32 n) { keyPolyphony = n; }
    void setVoiceMode(int32 mode) { voiceMode = mode; }
    void setLowAmplitudeKeyStealing(bool on) { keyStealingMode = on ? 7 : 6; }
    void setTriggerMode(int32 mode) { triggerMode = mode; }
    void setProtectedVoices(int32 n) { protectedVoices = n < 0 ? 0 : (n > 128 ? 128 : n); }
    int32 getProtectedVoices() const { return protectedVoices; }
    void setVoiceGroupsOn(bool on) { voiceGroupsOn = on; }
    void setVoiceGroup(int32 index, const VoiceGroupEntry& entry);
    const VoiceGroupEntry& getVoiceGroup(int32 index) const { return voiceGroups[static_cast<size_t>(index)]; }
    void setRetrigger(bool on) { retrigger = on; }
    void setIndependentTrunk(bool on) { independentTrunk = on; }
    void setPlayRelease(bool on) { playRelease = on; }
    void setNoteFadeOut(double ms) { noteFadeOut = ms; }
    void setSustainMode(int32 mode) { sustainMode = mode; }
    int32 getSustainMode() const { return sustainMode; }

    // Read-outs.
    int32 getActiveCount() const { return activeCount; }
    int32 getStartedCount() const { return startedCount; }
    int32 getNoteCount() const { return noteCount; }
    int32 getKeyCount(int32 key) const { return key >= 0 && key < 128 ? keyCounts[static_cast<size_t>(key)] : 0; }
    int32 getGroupNoteCount() const { return groupNoteCount; }
    int32 getExclusiveCount(int32 x) const { return x >= 1 && x <= 32 ? exclusiveCounts[static_cast<size_t>(x)] : 0; }
    Korvane::uint64 getTotalStarts() const { return totalStarts; }
    bool isProgramLevel() const { return programLevel; }
    bool isDetached() const { return detached; }
    bool isShutDown() const { return shutDown; }
    VoiceList& getVoices() { return voices; }
    Voice* getGlideVoice(int32 group) const;
    float getGlideKey(int32 group) const;

protected:
    struct Bucket {
        NoteRecord* first = nullptr;
        NoteRecord* last = nullptr;
    };

    int32 currentLimit() const { return outerLimit > 0 && outerLimit < polyphony ? outerLimit : polyphony; }
    // Takes a record from the root's pool (null when the block's records are used up or there is no root).
    NoteRecord* takeRecord();
    bool recordsExhausted();
    void linkRecord(NoteRecord* record);
    void unlinkRecord(NoteRecord* record);
    NoteRecord* lookUpNote(VoiceStartInfo& request, bool& groupPending, bool alwaysPredecessor);
    // Counts a voice's note (and group) out here unless another voice of it stays; countDown tells the
    // managers above whether the note ended here.
    void countOut(Voice* voice, bool& countDown, VoiceManager* from);
    void countDownGroup(int32 group);
    void trackGlide(VoiceStartInfo& request, NoteRecord* record);
    static StealInfo stealInfoOf(const VoiceStartInfo& request);

    InstanceVoiceManager* root = nullptr;
    VoiceManager* parent = nullptr;
    std::vector<VoiceManager*> children;
    VoiceList voices;
    int32 activeCount = 0;
    int32 startedCount = 0;
    int32 fadingCount = 0;
    int32 voiceMode = 0;
    int32 keyStealingMode = 6;
    int32 triggerMode = 0;
    int32 protectedVoices = 0;
    Korvane::uint64 totalStarts = 0;
    Bucket buckets[kBuckets];
    std::vector<int32> groupIds;
    int32 noteCount = 0;
    int32 groupNoteCount = 0;
    std::array<int32, kExclusiveGroups + 1> exclusiveCounts{}; // index 1..32
    std::array<int32, 128> keyCounts{};
    int32 polyphony = 128;
    int32 outerLimit = 128;
    int32 keyPolyphony = -1;
    float lastGlideKeys[kGlideGroups];
    Voice* lastGlideVoices[kGlideGroups] = {};
    std::array<VoiceGroupEntry, kVoiceGroups> voiceGroups{};
    bool programLevel = false;
    bool voiceGroupsOn = false;
    bool retrigger = false;
    bool detached = false;
    bool shutDown = false;
    bool independentTrunk = false;
    bool playRelease = false;
    double noteFadeOut = 100.0;
    int32 sustainMode = 0;
};

} // namespace Ombrix
