#include "ombrix4/engine/voices/voicedatapool.h"

#include "ombrix4/engine/voices/voice.h"
#include "ombrix4/engine/voices/voicemanager.h"
#include "ombrix4/engine/voices/voicestealer.h"

#include <algorithm>

namespace Ombrix {

namespace {
std::atomic<int32> moduleVoiceDataSize{1024};
}

void VoiceDataPool::registerVoiceDataSize(const char*, int32 size) {
    int32 current = moduleVoiceDataSize.load(std::memory_order_relaxed);
    while (size > current && !moduleVoiceDataSize.compare_exchange_weak(current, size, std::memory_order_relaxed)) {
    }
}

int32 VoiceDataPool::getVoiceDataSize() {
    return moduleVoiceDataSize.load(std::memory_order_relaxed);
}

VoiceDataPool::List::~List() {
    for (Voice* v : voices)
        v->release();
}

VoiceDataPool::VoiceDataPool(int32 count) : voiceCount(std::clamp(count, 0, kMaxVoiceCount)) {
    capacity = 2 * (kMaxVoiceCount + kExtraVoices);
    voiceTable.reset(new std::atomic<Voice*>[static_cast<size_t>(capacity)]);
    linkTable.reset(new std::atomic<uint32>[static_cast<size_t>(capacity)]);
    freeIndices.reserve(static_cast<size_t>(capacity));
    for (int32 i = capacity - 1; i >= 0; --i) {
        voiceTable[static_cast<size_t>(i)].store(nullptr, std::memory_order_relaxed);
        linkTable[static_cast<size_t>(i)].store(Korvane::TaggedIndexStack::kNoIndex, std::memory_order_relaxed);
        freeIndices.push_back(static_cast<uint32>(i));
    }
    marks.assign(static_cast<size_t>(capacity), 0);
    managers.reserve(16);
    updateVoiceList();
    lists.take();
    currentList = lists.get();
    balanceFreeVoices();
}

VoiceDataPool::~VoiceDataPool() {
    for (VoiceManager* m : managers)
        m->release();
    managers.clear();
    lists.clear();
    for (int32 i = 0; i < capacity; ++i)
        if (Voice* v = voiceTable[static_cast<size_t>(i)].exchange(nullptr)) v->release();
}

bool VoiceDataPool::setVoiceCount(int32 count) {
    voiceCount.store(std::clamp(count, 0, kMaxVoiceCount), std::memory_order_relaxed);
    return true;
}

void VoiceDataPool::addVoiceManager(VoiceManager* manager) {
    if (!manager) return;
    manager->addRef();
    managers.push_back(manager);
}

void VoiceDataPool::removeVoiceManager(VoiceManager* manager) {
    auto it = std::find(managers.begin(), managers.end(), manager);
    if (it == managers.end()) return;
    managers.erase(it);
    manager->release();
}

int32 VoiceDataPool::getVoiceCount() const {
    return listSize(lists.latest()) - kExtraVoices;
}

int32 VoiceDataPool::getCurrentVoiceCount() const {
    return listSize(lists.get()) - kExtraVoices;
}

int32 VoiceDataPool::getVoicesInUse() const {
    return listSize(lists.latest()) - getFreeVoiceCount() - getParkedVoiceCount();
}

int32 VoiceDataPool::countVoicesInUse() const {
    return listSize(lists.get()) - getFreeVoiceCount() - getParkedVoiceCount();
}

int32 VoiceDataPool::countStoppingVoices() const {
    const List* list = lists.get();
    if (!list) return 0;
    int32 n = 0;
    for (const Voice* v : list->voices)
        if (v->info.state != kVoiceFinished && v->info.stopping) ++n;
    return n;
}

Voice* VoiceDataPool::takeVoice() {
    const uint32 index = freeStack.pop(links());
    if (index == Korvane::TaggedIndexStack::kNoIndex) return nullptr;
    freeCount.fetch_sub(1, std::memory_order_acq_rel);
    Voice* voice = voiceTable[index].load(std::memory_order_acquire);
    voice->info.stopping = 0;
    voice->resumed = 0;
    const int32 inUse = listSize(currentList) - freeCount.load(std::memory_order_acquire);
    int32 peak = peakInUse.load(std::memory_order_relaxed);
    while (inUse > peak && !peakInUse.compare_exchange_weak(peak, inUse, std::memory_order_relaxed)) {
    }
    return voice;
}

void VoiceDataPool::returnVoice(Voice* voice) {
    if (!voice) return;
    freeStack.push(voice->poolIndex, links());
    freeCount.fetch_add(1, std::memory_order_acq_rel);
}

Voice* VoiceDataPool::stealVoice() {
    VoiceStartInfo request;
    request.key = 128; // above every held key
    for (VoiceManager* m : managers)
        m->applyProtection(getVoiceProtector(0), request, true);
    Voice* candidate = nullptr;
    for (VoiceManager* m : managers)
        candidate = m->findVictim(candidate, getVoiceStealer(8), request);
    for (VoiceManager* m : managers)
        m->clearProtection(true);
    if (candidate) return candidate;
    for (VoiceManager* m : managers)
        candidate = m->findVictim(candidate, getVoiceStealer(8), request);
    return candidate;
}

void VoiceDataPool::applyPendingChanges() {
    lists.take();
    currentList = lists.get();
    balanceFreeVoices();
}

void VoiceDataPool::balanceFreeVoices() {
    List* list = currentList;
    if (!list) return;
    const int32 size = listSize(list);
    const int32 t = target();
    if (t < size) {
        for (int32 moved = 0; moved < size - t; ++moved) {
            const uint32 index = freeStack.pop(links());
            if (index == Korvane::TaggedIndexStack::kNoIndex) break;
            freeCount.fetch_sub(1, std::memory_order_acq_rel);
            parkedStack.push(index, links());
            parkedCount.fetch_add(1, std::memory_order_acq_rel);
        }
        for (VoiceManager* m : managers)
            m->clearGlideVoices();
    }
    for (int32 i = size - 1; i >= 0; --i) {
        Voice* v = list->voices[static_cast<size_t>(i)];
        if (v->pooled) break;
        v->pooled = 1;
        freeStack.push(v->poolIndex, links());
        freeCount.fetch_add(1, std::memory_order_acq_rel);
    }
}

uint32 VoiceDataPool::allocateIndex(Voice* voice) {
    if (freeIndices.empty()) return Korvane::TaggedIndexStack::kNoIndex;
    const uint32 index = freeIndices.back();
    freeIndices.pop_back();
    voice->poolIndex = index;
    voiceTable[index].store(voice, std::memory_order_release);
    return index;
}

void VoiceDataPool::updateVoiceList() {
    const int32 t = target();
    const List* newest = lists.latest();
    if (newest && listSize(newest) == t && parkedStack.isEmpty()) return;
    auto list = std::make_unique<List>();
    list->voices.reserve(static_cast<size_t>(std::max(t, listSize(newest))));
    if (newest)
        for (Voice* v : newest->voices) {
            v->addRef();
            list->voices.push_back(v);
        }
    for (;;) {
        const uint32 index = parkedStack.pop(links());
        if (index == Korvane::TaggedIndexStack::kNoIndex) break;
        parkedCount.fetch_sub(1, std::memory_order_acq_rel);
        Voice* voice = voiceTable[index].load(std::memory_order_acquire);
        for (VoiceManager* m : managers)
            m->forgetVoice(voice);
        auto it = std::find(list->voices.begin(), list->voices.end(), voice);
        if (it != list->voices.end()) {
            list->voices.erase(it);
            voice->release();
        }
    }
    const int32 size = VoiceDataPool::getVoiceDataSize();
    while (listSize(list.get()) < t) {
        auto* voice = new Voice(size);
        if (allocateIndex(voice) == Korvane::TaggedIndexStack::kNoIndex) {
            voice->release(); // the table is full: the list stays shorter
            break;
        }
        voice->addRef(); // the table keeps the creation reference, the list this one
        list->voices.push_back(voice);
    }
    Korvane::LockGuard guard(lock);
    lists.post(list.release());
    listsChanged = true;
}

void VoiceDataPool::collectRemovedVoices() {
    if (!listsChanged) return;
    const List* current = lists.get();
    // Only while nothing is on its way to the audio thread: then what it uses is the newest list.
    if (lists.latest() != current) return;
    std::fill(marks.begin(), marks.end(), 0);
    if (current)
        for (const Voice* v : current->voices)
            marks[v->poolIndex] = 1;
    for (int32 i = 0; i < capacity; ++i) {
        if (marks[static_cast<size_t>(i)]) continue;
        Voice* v = voiceTable[static_cast<size_t>(i)].exchange(nullptr, std::memory_order_acq_rel);
        if (!v) continue;
        freeIndices.push_back(static_cast<uint32>(i));
        v->release();
    }
    listsChanged = false;
}

void VoiceDataPool::onIdle() {
    updateVoiceList();
    Korvane::LockGuard guard(lock);
    if (const List* newest = lists.latest())
        for (Voice* v : newest->voices)
            v->runIdleHook();
    lists.disposeRetired();
    collectRemovedVoices();
}

int32 VoiceDataPool::serviceVoices() {
    Korvane::LockGuard guard(lock);
    int32 result = 0;
    if (const List* newest = lists.latest())
        for (Voice* v : newest->voices) {
            result = std::max(result, v->serviceStream());
            if (result == 2) break;
        }
    return result;
}

} // namespace Ombrix
