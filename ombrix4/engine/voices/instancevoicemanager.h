// The root of a slot's voice-manager tree: the only manager that hands out voice objects. It takes them from
// the instance's voice pool and gives them back when they end, keeps the voices that managers stopped while
// they still sound (so that a note in Resume or Legato mode can take one over), and owns the tree's per-block
// bookkeeping: the budget of starts per block, the reset of the note records, the voice managers waiting to
// be detached on the audio thread and the end of finished voices.
#pragma once

#include "ombrix4/engine/core/publishedarray.h"
#include "ombrix4/engine/voices/voicemanager.h"

namespace Ombrix {

class AllocDataPool;
class VoiceDataPool;
class VoiceResourceLimiter;

class InstanceVoiceManager : public VoiceManager {
public:
    InstanceVoiceManager(VoiceDataPool* voicePool, AllocDataPool* recordPool, VoiceResourceLimiter* limiter);
    ~InstanceVoiceManager() override;

    Voice* allocateVoice(VoiceStartInfo& request, bool ignoreLimits, bool adopt) override;
    int32 voiceFinished(Voice* voice, bool unlink, bool countDown, VoiceManager* from) override;
    void voiceStopped(Voice* voice, bool unlink, bool countDown, VoiceManager* from) override;
    VoiceManager* shutdown() override;
    InstanceVoiceManager* getRoot() override { return this; }
    bool isNoteStopped(int32 noteId) override;

    // Slot's pre-process pass: detaches the queued managers and opens the block's start budget.
    void beginBlock();
    // Slot's post-process pass, after every slot of the instance processed the block.
    void endOfBlock();
    // Idle side: frees what the audio thread let go of the pending-detach list.
    void purgeDetachList();
    // A manager whose component went: detached by the audio thread at the next block (at once after shutdown).
    void queueDetach(VoiceManager* manager);
    void finishVoices(bool all);

    int32 getVoicesThisBlock() const { return voicesThisBlock; }
    AllocDataPool* getRecordPool() const { return recordPool; }
    VoiceDataPool* getVoicePool() const { return voicePool; }
    VoiceList& getStoppedVoices() { return stoppedVoices; }

private:
    void collectFinished(VoiceManager* manager, VoiceList& into, bool all);

    VoiceResourceLimiter* limiter;
    VoiceDataPool* voicePool;
    AllocDataPool* recordPool;
    VoiceList stoppedVoices;
    int32 voicesThisBlock = 0;
    PublishedArray<VoiceManager> pendingDetach;
};

// Detaches a manager at once when it has no root, else queues it with its root.
void releaseVoiceManager(VoiceManager* manager);

} // namespace Ombrix
