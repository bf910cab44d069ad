#include "ombrix4/engine/voices/voicemanager.h"

#include "ombrix4/engine/voices/instancevoicemanager.h"
#include "ombrix4/engine/voices/voice.h"
#include "ombrix4/engine/voices/voiceresources.h"
#include "ombrix4/engine/voices/voicestealer.h"

#include <algorithm>

namespace Ombrix {

KR_IMPLEMENT_ABSTRACT_CMOBJECT(VoiceManager, CmObject)

namespace {

int32 glideGroupOf(const VoiceStartInfo& request) {
    return std::clamp(request.glideGroup, 0, VoiceManager::kGlideGroups - 1);
}

void decrement(int32& counter) {
    if (counter > 0) --counter;
}

// A bound on the steal loops: every pass stops at least one voice, so the loops end anyway; the bound keeps
// a voice that cannot be stopped from holding the thread.
constexpr int32 kMaxStealPasses = VoiceManager::kBlockVoiceBudget;

} // namespace

VoiceManager::VoiceManager(bool programLevel) : programLevel(programLevel) {
    children.reserve(128);
    groupIds.reserve(kMaxGroupIds);
    std::fill(std::begin(lastGlideKeys), std::end(lastGlideKeys), -1.0f);
}

VoiceManager::~VoiceManager() {
    VoiceManager::shutdown();
    if (root) root->release();
}

int32 VoiceManager::getNumVoices() {
    return activeCount + getNumFadingVoices();
}

int32 VoiceManager::getNumFadingVoices() {
    return fadingCount;
}

StealInfo VoiceManager::stealInfoOf(const VoiceStartInfo& request) {
    StealInfo s;
    s.startTime = request.startTime;
    s.noteId = request.noteId;
    s.key = request.key;
    s.velocity = request.velocity;
    s.isRetriggeredNote = request.isRetriggeredNote;
    s.stolen = 1;
    return s;
}

bool VoiceManager::recordsExhausted() {
    InstanceVoiceManager* r = getRoot();
    if (!r) return false;
    if (r->getVoicesThisBlock() >= kBlockVoiceBudget) return true;
    return r->getRecordPool() && r->getRecordPool()->getHandedOut() >= AllocDataPool::kRecordCount;
}

NoteRecord* VoiceManager::takeRecord() {
    InstanceVoiceManager* r = getRoot();
    return r && r->getRecordPool() ? r->getRecordPool()->take() : nullptr;
}

void VoiceManager::linkRecord(NoteRecord* record) {
    Bucket& b = buckets[record->noteId & (kBuckets - 1)];
    record->next = nullptr;
    record->prev = b.last;
    if (b.last)
        b.last->next = record;
    else
        b.first = record;
    b.last = record;
}

void VoiceManager::unlinkRecord(NoteRecord* record) {
    Bucket& b = buckets[record->noteId & (kBuckets - 1)];
    if (record->prev)
        record->prev->next = record->next;
    else
        b.first = record->next;
    if (record->next)
        record->next->prev = record->prev;
    else
        b.last = record->prev;
    record->prev = record->next = nullptr;
}

NoteRecord* VoiceManager::lookUpNote(VoiceStartInfo& request, bool& groupPending, bool alwaysPredecessor) {
    const int32 gg = glideGroupOf(request);
    const int32 g = request.voiceGroup;
    NoteRecord* found = nullptr;
    for (NoteRecord* r = buckets[request.noteId & (kBuckets - 1)].first; r; r = r->next) {
        if (r->noteId != request.noteId) continue;
        request.startPitch = r->startPitch;
        if (alwaysPredecessor || !request.predecessor) request.predecessor = r->firstVoice;
        if (request.glideStartKey < 0.0f) request.glideStartKey = r->glideKeys[gg];
        found = r;
        if (!groupPending) break;
        bool hasGroup = false;
        for (int32 i = 0; i < r->groupCount && !hasGroup; ++i) {
            const int32 index = r->groups[i];
            hasGroup =
                index >= 0 && index < static_cast<int32>(groupIds.size()) && groupIds[static_cast<size_t>(index)] == g;
        }
        if (hasGroup) {
            groupPending = false;
            break;
        }
    }
    return found;
}

void VoiceManager::countDownGroup(int32 group) {
    if (group < 0 || group >= kVoiceGroups) return;
    VoiceGroupEntry& e = voiceGroups[static_cast<size_t>(group)];
    decrement(e.count);
    decrement(groupNoteCount);
    if (e.exclusive >= 1 && e.exclusive <= kExclusiveGroups)
        decrement(exclusiveCounts[static_cast<size_t>(e.exclusive)]);
}

Voice* VoiceManager::allocateVoice(VoiceStartInfo& request, bool ignoreLimits, bool adopt) {
    // 1. The block's budget.
    if (recordsExhausted()) return nullptr;
    const int32 g = request.voiceGroup;
    const int32 gg = glideGroupOf(request);
    const int32 key = request.key;
    const bool keyInRange = key >= 0 && key < 128;
    const bool groupInRange = g >= 0 && g < kVoiceGroups;
    const StealInfo steal = stealInfoOf(request);

    // 2. Is the note counted here already (another voice of it in this block)?
    bool groupPending = voiceGroupsOn && groupInRange;
    NoteRecord* record = lookUpNote(request, groupPending, false);
    const bool newNote = record == nullptr;

    bool skipLimits = false;
    // 3. Key polyphony.
    if (keyPolyphony >= 0 && keyInRange) {
        for (int32 pass = 0; keyCounts[static_cast<size_t>(key)] >= keyPolyphony; ++pass) {
            if (ignoreLimits) {
                skipLimits = true;
                break;
            }
            if (request.isRetriggeredNote) {
                if (!newNote) {
                    skipLimits = true;
                    break;
                }
            } else {
                if (isNoteStopped(request.noteId)) return nullptr;
                if (!newNote) {
                    skipLimits = true;
                    break;
                }
            }
            if (pass >= kMaxStealPasses) return nullptr;
            request.voiceGroup = -1;
            Voice* victim = findVictim(nullptr, getVoiceStealer(keyStealingMode), request);
            request.voiceGroup = g;
            if (!victim) return nullptr;
            stopNote(victim->info.noteId, -1, steal);
            if (keyPolyphony < 0) break;
        }
    }
    if (!skipLimits) {
        // 4. Exclusive groups: other groups of the same exclusive group hold notes.
        if (groupInRange) {
            const VoiceGroupEntry& e = voiceGroups[static_cast<size_t>(g)];
            if (e.exclusive >= 1 && e.exclusive <= kExclusiveGroups &&
                e.count != exclusiveCounts[static_cast<size_t>(e.exclusive)])
                cutExclusiveGroups(request, steal, nullptr);
        }
        // 5. Voice groups.
        if (voiceGroupsOn && groupInRange) {
            for (int32 pass = 0; voiceGroupsOn && voiceGroups[static_cast<size_t>(g)].count >=
                                                      voiceGroups[static_cast<size_t>(g)].polyphony;
                 ++pass) {
                if (ignoreLimits || !groupPending) {
                    if (!ignoreLimits && !request.isRetriggeredNote && isNoteStopped(request.noteId)) return nullptr;
                    skipLimits = true;
                    break;
                }
                if (!request.isRetriggeredNote && isNoteStopped(request.noteId)) return nullptr;
                if (pass >= kMaxStealPasses) return nullptr;
                Voice* victim =
                    findVictim(nullptr, getVoiceStealer(voiceGroups[static_cast<size_t>(g)].voiceMode), request);
                if (!victim) return nullptr;
                if (victim->info.state != kVoiceReleased || victim->info.isRetriggeredNote)
                    request.startPitch = victim->getPitch();
                stopNote(victim->info.noteId, victim->info.voiceGroup, steal);
            }
        }
    }
    // 6. Polyphony.
    if (!skipLimits && !ignoreLimits) {
        for (int32 pass = 0; noteCount >= currentLimit(); ++pass) {
            if (request.isRetriggeredNote) {
                if (!newNote) break;
            } else {
                if (isNoteStopped(request.noteId)) return nullptr;
                if (!newNote) break;
            }
            if (pass >= kMaxStealPasses) return nullptr;
            const int32 limit = currentLimit();
            request.voiceGroup = -1;
            if (VoiceProtector* protector = getVoiceProtector(0))
                protector->protectVoices(limit >= 2 ? protectedVoices : 0, voices, request);
            Voice* victim = findVictim(nullptr, getVoiceStealer(voiceMode), request);
            clearProtection(false);
            request.voiceGroup = g;
            if (!victim) return nullptr;
            if (victim->info.state != kVoiceReleased || victim->info.isRetriggeredNote)
                request.startPitch = victim->getPitch();
            stopNote(victim->info.noteId, -1, steal);
        }
    }

    // 7. Count the note (and its group) here.
    NoteRecord* made = nullptr;
    int32 groupIdIndex = -1;
    bool groupCounted = false;
    if (newNote) {
        made = takeRecord();
        if (made) {
            made->noteId = request.noteId;
            made->startPitch = request.startPitch;
            std::fill(std::begin(made->glideKeys), std::end(made->glideKeys), -1.0f);
            made->glideKeys[gg] = request.glideStartKey;
            made->groupCount = 0;
            made->firstVoice = request.predecessor;
            linkRecord(made);
            record = made;
        }
        ++noteCount;
        if (keyInRange) ++keyCounts[static_cast<size_t>(key)];
    }
    if (groupPending) {
        if (static_cast<int32>(groupIds.size()) < kMaxGroupIds) {
            groupIds.push_back(g);
            groupIdIndex = static_cast<int32>(groupIds.size()) - 1;
            if (record && record->groupCount < NoteRecord::kMaxGroups)
                record->groups[record->groupCount++] = groupIdIndex;
        }
        VoiceGroupEntry& e = voiceGroups[static_cast<size_t>(g)];
        ++e.count;
        ++groupNoteCount;
        if (e.exclusive >= 1 && e.exclusive <= kExclusiveGroups) ++exclusiveCounts[static_cast<size_t>(e.exclusive)];
        groupCounted = true;
        request.voiceGroup = -1; // the managers above do not count the group again
    }

    // 8. Ask the parent.
    Voice* voice = parent ? parent->allocateVoice(request, ignoreLimits, false) : nullptr;
    if (voice && (voice->info.stopping || voice->resumed)) decrement(fadingCount);

    // 9. Adopt and count the voice.
    if (voice) {
        if (adopt) {
            VoiceManager* old = voice->getOwner();
            if (old && voice->ownerLink.isLinked()) old->voices.remove(voice->ownerLink);
            voices.append(voice->ownerLink);
            voice->setOwner(this);
            request.fadeOutTime = static_cast<int32>(noteFadeOut);
            request.triggerMode = triggerMode;
            request.retriggerAtStart = retrigger ? 1 : 0;
            request.stopping = 0;
        }
        ++startedCount;
        ++activeCount;
        ++totalStarts;
        trackGlide(request, record);
    }
    // 10.
    request.voiceGroup = g;
    request.playRelease = playRelease ? 1 : 0;
    // 11. Nothing above gave a voice: what was counted here is undone.
    if (!voice && parent) {
        if (made) {
            unlinkRecord(made);
        }
        if (newNote) {
            decrement(noteCount);
            if (keyInRange) decrement(keyCounts[static_cast<size_t>(key)]);
        }
        if (groupIdIndex >= 0) {
            groupIds.pop_back();
            if (record && record->groupCount > 0 && record->groups[record->groupCount - 1] == groupIdIndex)
                --record->groupCount;
        }
        if (groupCounted) countDownGroup(g);
    }
    // 12.
    if (voice && (programLevel || independentTrunk)) lastGlideVoices[gg] = voice;
    return voice;
}

void VoiceManager::trackGlide(VoiceStartInfo& request, NoteRecord* record) {
    if (!((programLevel && request.glideStartKey < 0.0f) || independentTrunk)) return;
    const int32 gg = glideGroupOf(request);
    Voice* prev = lastGlideVoices[gg];
    request.glideStartKey = prev ? prev->getPitch() : lastGlideKeys[gg];
    request.legatoMark = prev && prev->info.state != kVoicePlaying && !prev->info.released ? 1 : 0;
    lastGlideKeys[gg] = static_cast<float>(request.key);
    if (record) record->glideKeys[gg] = request.glideStartKey;
}

Voice* VoiceManager::startVoice(VoiceStartInfo& request, bool ignoreLimits) {
    return allocateVoice(request, ignoreLimits, true);
}

Voice* VoiceManager::moveVoiceToNote(Voice* voice, VoiceStartInfo& request, bool countDownOld, VoiceManager* from) {
    if (!voice) return voice;
    bool groupPending = voiceGroupsOn && request.voiceGroup >= 0 && request.voiceGroup < kVoiceGroups;
    NoteRecord* record = lookUpNote(request, groupPending, true);
    if (countDownOld) {
        bool other = false;
        voices.forEach([&](Voice* v) {
            if (v != voice && v->info.noteId == voice->info.noteId && v->info.startTime == voice->info.startTime)
                other = true;
        });
        if (other)
            countDownOld = false;
        else {
            countDownOld = !hasNoteVoice(voice->info.noteId, voice->info.startTime, false, from, true);
            const int32 oldKey = voice->info.key;
            if (countDownOld && oldKey >= 0 && oldKey < 128) decrement(keyCounts[static_cast<size_t>(oldKey)]);
        }
    }
    if (!record) {
        if (NoteRecord* made = takeRecord()) {
            const int32 gg = glideGroupOf(request);
            made->noteId = request.noteId;
            made->startPitch = request.startPitch;
            std::fill(std::begin(made->glideKeys), std::end(made->glideKeys), -1.0f);
            made->glideKeys[gg] = request.glideStartKey;
            made->groupCount = 0;
            made->firstVoice = request.predecessor;
            if (static_cast<int32>(groupIds.size()) < kMaxGroupIds) {
                groupIds.push_back(request.voiceGroup);
                made->groups[made->groupCount++] = static_cast<int32>(groupIds.size()) - 1;
            }
            linkRecord(made);
            record = made;
        }
        if (request.key >= 0 && request.key < 128) ++keyCounts[static_cast<size_t>(request.key)];
    }
    if (parent) parent->moveVoiceToNote(voice, request, countDownOld, this);
    trackGlide(request, record);
    if (programLevel || independentTrunk) lastGlideVoices[glideGroupOf(request)] = voice;
    return voice;
}

void VoiceManager::countOut(Voice* voice, bool& countDown, VoiceManager* from) {
    bool sameNote = false;
    bool sameGroup = false;
    voices.forEach([&](Voice* v) {
        if (v == voice || v->info.noteId != voice->info.noteId || v->info.startTime != voice->info.startTime) return;
        sameNote = true;
        if (v->info.voiceGroup == voice->info.voiceGroup) sameGroup = true;
    });
    if (sameGroup) {
        countDown = false;
        return;
    }
    const bool lastOfNote = !sameNote && !hasNoteVoice(voice->info.noteId, voice->info.startTime, false, from, true);
    if (lastOfNote) {
        decrement(noteCount);
        const int32 key = voice->info.key;
        if (key >= 0 && key < 128) decrement(keyCounts[static_cast<size_t>(key)]);
    }
    countDown = lastOfNote;
    if (voiceGroupsOn) countDownGroup(voice->info.voiceGroup);
}

int32 VoiceManager::voiceFinished(Voice* voice, bool unlink, bool countDown, VoiceManager* from) {
    if (!voice) return 0;
    // Only the owner is asked to unlink, so a linked owner link is in this manager's list.
    if (unlink && !voice->info.stopping && voice->ownerLink.isLinked()) voices.remove(voice->ownerLink);
    if (voice->info.stopping) {
        decrement(fadingCount);
    } else {
        decrement(activeCount);
        if (countDown) countOut(voice, countDown, from);
    }
    if (voiceGroupsOn) voice->info.voiceGroup = -1;
    return parent ? parent->voiceFinished(voice, false, countDown, this) : 0;
}

int32 VoiceManager::onVoiceFinished(Voice* voice) {
    return voiceFinished(voice, true, true, nullptr);
}

void VoiceManager::voiceStopped(Voice* voice, bool unlink, bool countDown, VoiceManager* from) {
    if (!voice) return;
    if (unlink && voice->ownerLink.isLinked()) voices.remove(voice->ownerLink);
    if (!voice->info.finished) {
        decrement(activeCount);
        if (countDown) countOut(voice, countDown, from);
        ++fadingCount;
    }
    if (voiceGroupsOn) voice->info.voiceGroup = -1;
    if (parent) parent->voiceStopped(voice, false, countDown, this);
}

void VoiceManager::onVoiceStopped(Voice* voice) {
    voiceStopped(voice, true, true, nullptr);
}

VoiceManager* VoiceManager::detach() {
    VoiceList work;
    voices.forEach([&](Voice* v) {
        if (!v->workLink.isLinked()) work.append(v->workLink);
    });
    work.forEach([&](Voice* v) {
        work.remove(v->workLink);
        v->stop(false);
    });
    addRef();
    for (VoiceManager* child : children) {
        child->setParent(parent, false);
        child->release(); // this manager's reference
    }
    children.clear();
    if (parent) {
        parent->removeChild(this);
        parent->release();
        parent = nullptr;
    }
    detached = true;
    release();
    return this;
}

VoiceManager* VoiceManager::shutdown() {
    for (VoiceManager* child : children) {
        child->shutdown();
        child->release();
    }
    children.clear();
    if (parent) {
        parent->release();
        parent = nullptr;
    }
    shutDown = true;
    return this;
}

InstanceVoiceManager* VoiceManager::getRoot() {
    if (!root && parent) {
        root = parent->getRoot();
        if (root) root->addRef();
    }
    return root;
}

bool VoiceManager::isNoteStopped(int32 noteId) {
    return parent ? parent->isNoteStopped(noteId) : false;
}

void VoiceManager::setParent(VoiceManager* p, bool leaveOld) {
    if (p == parent) return;
    addRef(); // kept while it moves
    if (parent && leaveOld) parent->removeChild(this);
    VoiceManager* old = parent;
    parent = p;
    if (p) {
        p->addRef();
        addRef(); // the parent's reference to its child
        p->children.push_back(this);
    }
    if (old) old->release();
    getRoot();
    release();
}

void VoiceManager::removeChild(VoiceManager* child) {
    auto it = std::find(children.begin(), children.end(), child);
    if (it == children.end()) return;
    children.erase(it);
    child->release();
}

bool VoiceManager::hasNoteVoice(int32 noteId, int64 startTime, bool searchOwn, VoiceManager* exclude,
                                bool searchChildren) {
    if (searchOwn) {
        bool found = false;
        voices.forEach([&](Voice* v) {
            if (v->info.noteId == noteId && (startTime < 0 || v->info.startTime == startTime)) found = true;
        });
        if (found) return true;
    }
    if (searchChildren)
        for (VoiceManager* child : children)
            if (child != exclude && !child->programLevel &&
                child->hasNoteVoice(noteId, startTime, true, nullptr, searchChildren))
                return true;
    return false;
}

void VoiceManager::stopNote(int32 noteId, int32 voiceGroup, const StealInfo& steal) {
    for (VoiceManager* child : children)
        if (child->activeCount > 0) child->stopNote(noteId, -1, steal);
    VoiceList work;
    voices.forEach([&](Voice* v) {
        if (v->info.noteId != noteId || v->workLink.isLinked()) return;
        if (voiceGroup >= 0 && v->info.voiceGroup != voiceGroup) return;
        work.append(v->workLink);
    });
    work.forEach([&](Voice* v) {
        work.remove(v->workLink);
        v->info.stealInfo = steal;
        v->stop(false);
    });
}

Voice* VoiceManager::findVictim(Voice* candidate, VoiceStealer* stealer, VoiceStartInfo& request) {
    if (!stealer) return candidate;
    for (VoiceManager* child : children)
        if (child->activeCount > 0) candidate = child->findVictim(candidate, stealer, request);
    if (!voices.isEmpty()) {
        Voice* found = nullptr;
        if (request.triggerMode == kTriggerResume || request.triggerMode == kTriggerLegato)
            found = stealer->findVoiceToSteal(voices, request, candidate, request.zone);
        if (!found) found = stealer->findVoiceToSteal(voices, request, candidate, nullptr);
        candidate = found;
    }
    request.predecessor = candidate;
    if (candidate && !candidate->info.released) request.predecessorHeld = 1;
    return candidate;
}

bool VoiceManager::cutExclusiveGroups(const VoiceStartInfo& request, const StealInfo& steal,
                                      const VoiceGroupEntry* table) {
    if (table && voiceGroupsOn) return true;
    const VoiceGroupEntry* t = table ? table : voiceGroups.data();
    for (VoiceManager* child : children)
        if (child->activeCount > 0) child->cutExclusiveGroups(request, steal, t);
    const int32 g = request.voiceGroup;
    if (g < 0 || g >= kVoiceGroups) return true;
    const int32 x = t[g].exclusive;
    if (x < 1 || x > kExclusiveGroups) return true;
    VoiceList work;
    voices.forEach([&](Voice* v) {
        const int32 a = v->info.voiceGroup;
        if (a < 0 || a >= kVoiceGroups || a == g || v->info.noteId == request.noteId) return;
        if (t[a].exclusive != x || v->workLink.isLinked()) return;
        work.append(v->workLink);
    });
    StealInfo cut = steal;
    cut.stolen = 0;
    work.forEach([&](Voice* v) {
        work.remove(v->workLink);
        v->info.stealInfo = cut;
        v->info.triggerMode = kTriggerNormal; // never resumed
        v->stop(false);
    });
    return true;
}

void VoiceManager::applyProtection(VoiceProtector* protector, const VoiceStartInfo& request, bool recurse) {
    if (recurse)
        for (VoiceManager* child : children)
            if (child->activeCount > 0) child->applyProtection(protector, request, true);
    if (protectedVoices > 0 && protector)
        protector->protectVoices(currentLimit() >= 2 ? protectedVoices : 0, voices, request);
}

void VoiceManager::clearProtection(bool recurse) {
    voices.forEach([](Voice* v) { v->info.protectedMark = 0; });
    if (recurse)
        for (VoiceManager* child : children)
            if (child->activeCount > 0) child->clearProtection(true);
}

bool VoiceManager::isMono(bool askParents, bool askChildren) {
    if (polyphony == 1) return true;
    if (askParents && parent && parent->isMono(true, false)) return true;
    if (askChildren)
        for (VoiceManager* child : children)
            if (child->isMono(false, true)) return true;
    return false;
}

bool VoiceManager::isRetrigger(bool askParents, bool askChildren) {
    if (retrigger) return true;
    if (askParents && parent && parent->isRetrigger(true, false)) return true;
    if (askChildren && parent)
        for (VoiceManager* child : children)
            if (child->isRetrigger(false, true)) return true;
    return false;
}

Voice* VoiceManager::applySustainMode(int32 key, float velocity) {
    return releaseVoices(nullptr, key, velocity, sustainMode, false);
}

Voice* VoiceManager::releaseAll(bool hard) {
    return releaseVoices(nullptr, -1, 0.0f, -1, hard);
}

Voice* VoiceManager::releaseVoices(Voice* keep, int32 key, float velocity, int32 mode, bool hard) {
    if (sustainMode != 5 && mode >= 0) mode = sustainMode;
    if (mode == 5 && programLevel) mode = 1;
    if (!voices.isEmpty()) keep = selectSustainVoice(keep, key, velocity, mode);
    for (VoiceManager* child : children)
        if (child->activeCount > 0 && child->sustainMode == 5)
            keep = child->releaseVoices(keep, key, velocity, mode, hard);
    if ((sustainMode != 5 || programLevel) && mode != 3)
        releaseKeyVoices(keep ? keep->info.noteId : -1, key, velocity, true, hard);
    for (VoiceManager* child : children)
        if (child->activeCount > 0 && child->sustainMode != 5) child->releaseVoices(nullptr, key, velocity, mode, hard);
    return keep;
}

Voice* VoiceManager::selectSustainVoice(Voice* keep, int32 key, float, int32 mode) {
    float best = keep ? keep->getAmplitude() : 0.0f;
    voices.forEach([&](Voice* v) {
        if (key != -1 && v->info.key != key) return;
        if (v->info.state != kVoiceStarted && v->info.state != kVoicePlaying) return;
        switch (mode) {
        case 0:
            if (v->getAmplitude() > best) {
                keep = v;
                best = v->getAmplitude();
            }
            break;
        case 1:
            keep = v;
            break;
        case 2:
            if (!keep) keep = v;
            break;
        default:
            break;
        }
    });
    return keep;
}

void VoiceManager::releaseKeyVoices(int32 exceptNoteId, int32 key, float velocity, bool onlyInheriting, bool hard) {
    VoiceList work;
    voices.forEach([&](Voice* v) {
        if (v->info.noteId == exceptNoteId || v->workLink.isLinked()) return;
        if (v->info.state != kVoiceStarted && v->info.state != kVoicePlaying) return;
        if (key != -1 && v->info.key != key) return;
        work.append(v->workLink);
    });
    work.forEach([&](Voice* v) {
        work.remove(v->workLink);
        v->release(velocity, hard);
    });
    for (VoiceManager* child : children)
        if (child->activeCount > 0 && (child->sustainMode == 5 || !onlyInheriting))
            child->releaseKeyVoices(exceptNoteId, key, velocity, onlyInheriting, hard);
}

Voice* VoiceManager::findVoice(int32 key, float velocity, int64 before, int32 required, int32 excluded,
                               bool searchChildren, bool searchProgram, VoiceManager* exclude, float minimumLevel) {
    for (VoiceLink* l = voices.last(); l != voices.listEnd(); l = l->prev) {
        Voice* v = l->voice;
        if (v->info.key != key) continue;
        if (before >= 0 && v->info.startTime >= before) continue;
        const int32 flags = v->info.eventFlags;
        if ((flags & required) != required || (flags & excluded) != 0) continue;
        if (minimumLevel > 0.0f && v->getLevel() < minimumLevel) continue;
        return v;
    }
    if (searchChildren)
        for (VoiceManager* child : children)
            if (child != exclude && child->activeCount > 0)
                if (Voice* v =
                        child->findVoice(key, velocity, before, required, excluded, true, false, exclude, minimumLevel))
                    return v;
    if (searchProgram && !programLevel) {
        VoiceManager* program = getProgramVoiceManager(this);
        Voice* v = program
                       ? program->findVoice(key, velocity, before, required, excluded, true, false, this, minimumLevel)
                       : nullptr;
        if (program) program->release();
        return v;
    }
    return nullptr;
}

VoiceManager* VoiceManager::getProgramVoiceManager(VoiceManager* manager) {
    VoiceManager* last = nullptr;
    for (VoiceManager* m = manager; m; m = m->parent) {
        if (m->programLevel) {
            m->addRef();
            return m;
        }
        last = m;
    }
    if (last) last->addRef();
    return last;
}

void VoiceManager::clearNoteRecords() {
    for (VoiceManager* child : children)
        if (child->startedCount > 0) child->clearNoteRecords();
    startedCount = 0;
    for (Bucket& b : buckets)
        b = Bucket{};
    groupIds.clear();
}

void VoiceManager::forgetVoice(Voice* voice) {
    if (programLevel || independentTrunk) {
        for (int32 g = 0; g < kGlideGroups; ++g) {
            if (lastGlideVoices[g] == voice) {
                lastGlideKeys[g] = voice->getPitch();
                lastGlideVoices[g] = nullptr;
            }
        }
    }
    for (VoiceManager* child : children)
        child->forgetVoice(voice);
}

void VoiceManager::clearGlideVoices() {
    std::fill(std::begin(lastGlideVoices), std::end(lastGlideVoices), nullptr);
}

void VoiceManager::setVoiceGroup(int32 index, const VoiceGroupEntry& entry) {
    if (index < 0 || index >= kVoiceGroups) return;
    VoiceGroupEntry& e = voiceGroups[static_cast<size_t>(index)];
    e.polyphony = entry.polyphony;
    e.exclusive = entry.exclusive;
    e.voiceMode = entry.voiceMode;
}

Voice* VoiceManager::getGlideVoice(int32 group) const {
    return group >= 0 && group < kGlideGroups ? lastGlideVoices[group] : nullptr;
}

float VoiceManager::getGlideKey(int32 group) const {
    return group >= 0 && group < kGlideGroups ? lastGlideKeys[group] : -1.0f;
}

} // namespace Ombrix
