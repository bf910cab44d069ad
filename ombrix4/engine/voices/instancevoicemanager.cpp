#include "ombrix4/engine/voices/instancevoicemanager.h"

#include "ombrix4/engine/voices/voice.h"
#include "ombrix4/engine/voices/voicedatapool.h"
#include "ombrix4/engine/voices/voiceresources.h"

namespace Ombrix {

InstanceVoiceManager::InstanceVoiceManager(VoiceDataPool* voicePool, AllocDataPool* recordPool,
                                           VoiceResourceLimiter* limiter)
    : VoiceManager(false), limiter(limiter), voicePool(voicePool), recordPool(recordPool) {
    if (limiter) limiter->addRef();
    if (voicePool) voicePool->addRef();
    if (recordPool) recordPool->addRef();
}

InstanceVoiceManager::~InstanceVoiceManager() {
    VoiceManager::shutdown();
    if (recordPool) recordPool->release();
    if (voicePool) voicePool->release();
    if (limiter) limiter->release();
}

Voice* InstanceVoiceManager::allocateVoice(VoiceStartInfo& request, bool ignoreLimits, bool adopt) {
    // The hard-steal time travels in the record's first reserved word.
    if (limiter) request.reserved1 = static_cast<int32>(limiter->hardStealTime);
    if (!voicePool || voicePool->getFreeVoiceCount() == 0) {
        ++voicesThisBlock;
        return nullptr;
    }
    // The root's own limits are open; the base applies the rest and counts the note here.
    polyphony = 9999;
    outerLimit = 9999;
    VoiceManager::allocateVoice(request, ignoreLimits, adopt);
    ++voicesThisBlock;

    Voice* voice = nullptr;
    if (request.triggerMode == kTriggerResume || request.triggerMode == kTriggerLegato) {
        for (VoiceLink* l = stoppedVoices.first(); l != stoppedVoices.listEnd(); l = l->next) {
            Voice* v = l->voice;
            if (v->info.zone != request.zone || v->info.triggerMode != request.triggerMode) continue;
            if (request.triggerMode == kTriggerLegato && v->info.released && !request.isRetriggeredNote) continue;
            voice = v;
            break;
        }
        if (voice) {
            stoppedVoices.remove(voice->stoppedLink);
            request.startPitch = static_cast<float>(voice->info.key);
            if (fadingCount > 0) --fadingCount;
            voice->resumed = 1;
        }
    }
    if (!voice) voice = voicePool->takeVoice();
    if (!voice) return nullptr;
    if (adopt) {
        if (voice->ownerLink.isLinked() && voice->getOwner()) voice->getOwner()->getVoices().remove(voice->ownerLink);
        voices.append(voice->ownerLink);
        request.fadeOutTime = static_cast<int32>(noteFadeOut);
        request.triggerMode = triggerMode;
        request.retriggerAtStart = retrigger ? 1 : 0;
    }
    voice->setOwner(this);
    voice->setState(kVoiceAllocated);
    voice->info.stopping = 0;
    ++startedCount;
    ++activeCount;
    ++totalStarts;
    return voice;
}

int32 InstanceVoiceManager::voiceFinished(Voice* voice, bool unlink, bool countDown, VoiceManager* from) {
    if (!voice) return 0;
    if (voice->stoppedLink.isLinked()) stoppedVoices.remove(voice->stoppedLink);
    VoiceManager::voiceFinished(voice, unlink, countDown, from);
    if (voicePool) voicePool->returnVoice(voice);
    return 0;
}

void InstanceVoiceManager::voiceStopped(Voice* voice, bool unlink, bool countDown, VoiceManager* from) {
    if (!voice) return;
    VoiceManager::voiceStopped(voice, unlink, countDown, from);
    if (!voice->stoppedLink.isLinked()) stoppedVoices.append(voice->stoppedLink);
}

bool InstanceVoiceManager::isNoteStopped(int32 noteId) {
    for (VoiceLink* l = stoppedVoices.first(); l != stoppedVoices.listEnd(); l = l->next)
        if (l->voice->info.noteId == noteId) return true;
    return false;
}

VoiceManager* InstanceVoiceManager::shutdown() {
    finishVoices(true);
    for (int32 i = 0; i < pendingDetach.getCount(); ++i)
        if (VoiceManager* m = pendingDetach.getLatest(i))
            if (!m->isDetached()) m->detach();
    while (pendingDetach.getCount() > 0)
        pendingDetach.removeAt(0);
    // The slot no longer processes this tree: the emptied list is taken over and the old one freed here, so
    // that no queued manager keeps its reference to this root.
    pendingDetach.takePosted();
    pendingDetach.disposeRetired();
    return VoiceManager::shutdown();
}

void InstanceVoiceManager::beginBlock() {
    pendingDetach.takePosted();
    for (int32 i = 0; i < pendingDetach.getProcessingCount(); ++i)
        if (VoiceManager* m = pendingDetach.getProcessing(i))
            if (!m->isDetached()) m->detach();
    voicesThisBlock = 0;
}

void InstanceVoiceManager::endOfBlock() {
    finishVoices(false);
    clearNoteRecords();
    if (recordPool) recordPool->reset();
}

void InstanceVoiceManager::purgeDetachList() {
    pendingDetach.disposeRetired();
    for (int32 i = pendingDetach.getCount() - 1; i >= 0; --i)
        if (VoiceManager* m = pendingDetach.getLatest(i))
            if (m->isDetached()) pendingDetach.removeAt(i);
}

void InstanceVoiceManager::queueDetach(VoiceManager* manager) {
    if (!manager) return;
    if (isShutDown())
        manager->detach();
    else
        pendingDetach.insertAt(0, manager);
}

void InstanceVoiceManager::collectFinished(VoiceManager* manager, VoiceList& into, bool all) {
    manager->getVoices().forEach([&](Voice* v) {
        if ((all || v->info.state == kVoiceFinished) && !v->workLink.isLinked()) into.append(v->workLink);
    });
    for (int32 i = 0; i < manager->getChildCount(); ++i)
        collectFinished(manager->getChild(i), into, all);
}

void InstanceVoiceManager::finishVoices(bool all) {
    VoiceList work;
    collectFinished(this, work, all);
    int32 n = getNumVoices();
    for (VoiceLink* l = stoppedVoices.first(); l != stoppedVoices.listEnd();) {
        VoiceLink* next = l->next;
        Voice* v = l->voice;
        if (all || v->info.state == kVoiceFinished) {
            stoppedVoices.remove(v->stoppedLink);
            if (!v->workLink.isLinked()) work.append(v->workLink);
            --n;
        } else if (voicePool && voicePool->getCurrentVoiceCount() < n && v->info.state == kVoiceFadingOut) {
            v->kill();
            --n;
        }
        l = next;
    }
    work.forEach([&](Voice* v) {
        work.remove(v->workLink);
        forgetVoice(v);
        v->finish();
    });
}

void releaseVoiceManager(VoiceManager* manager) {
    if (!manager) return;
    if (InstanceVoiceManager* root = manager->getRoot())
        root->queueDetach(manager);
    else
        manager->detach();
}

} // namespace Ombrix
