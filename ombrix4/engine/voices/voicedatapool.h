// Owns every voice of one instrument instance. The audio threads take voices from a lock-free free stack and
// give them back without allocating or locking; the voices themselves are made and freed only by the
// instance's idle pass, which builds a new voice list whenever the voice count changes and hands it to the
// audio thread through an exchange slot. A list always holds the voice count plus 32 voices, so that new
// notes can start while voices ended by the load limiter still fade out.
//
// The stacks are index stacks with a change tag (no address tricks): every voice has a fixed index in the
// pool's voice table, and the stack links live in a table of their own beside it, so a stale pop never
// reads through a voice that the idle pass has freed.
#pragma once

#include "base/core/lockfree/exchangeslot.h"
#include "base/core/lockfree/taggedindexstack.h"
#include "base/core/object/fobject.h"
#include "base/core/thread/flock.h"
#include "ombrix4/engine/voices/voicestartinfo.h"

#include <atomic>
#include <memory>
#include <vector>

namespace Ombrix {

class Voice;
class VoiceManager;

class VoiceDataPool : public Korvane::FObject {
public:
    static constexpr int32 kExtraVoices = 32;
    // The highest voice count a pool takes (the voice table is sized for it at construction).
    static constexpr int32 kMaxVoiceCount = 4096;

    // Module-wide per-voice data size: 1024 bytes at load, only ever raised by the zone types.
    static void registerVoiceDataSize(const char* typeName, int32 size);
    static int32 getVoiceDataSize();

    explicit VoiceDataPool(int32 voiceCount = 128);
    ~VoiceDataPool() override;
    VoiceDataPool(const VoiceDataPool&) = delete;
    VoiceDataPool& operator=(const VoiceDataPool&) = delete;

    // Configuration (the instance document's thread).
    bool setVoiceCount(int32 count);
    void addVoiceManager(VoiceManager* manager);
    void removeVoiceManager(VoiceManager* manager);

    // Counts (any thread).
    int32 getVoiceCount() const;
    int32 getCurrentVoiceCount() const;
    int32 getVoicesInUse() const;
    int32 countVoicesInUse() const;
    int32 countStoppingVoices() const;
    int32 getFreeVoiceCount() const { return freeCount.load(std::memory_order_acquire); }
    int32 getParkedVoiceCount() const { return parkedCount.load(std::memory_order_acquire); }
    void setPeakInUse(int32 value) { peakInUse.store(value, std::memory_order_relaxed); }
    int32 getPeakInUse() const { return peakInUse.load(std::memory_order_relaxed); }

    // Audio thread.
    Voice* takeVoice();
    void returnVoice(Voice* voice);
    Voice* stealVoice();
    void applyPendingChanges();

    // Idle pass and other non-audio threads.
    void onIdle();
    // Voice objects the pool holds, in any list or none yet freed (idle side; for diagnostics).
    int32 countVoiceObjects() const { return capacity - static_cast<int32>(freeIndices.size()); }
    int32 serviceVoices();

    // A voice list: references to voices, in order.
    struct List {
        std::vector<Voice*> voices;
        ~List();
    };

private:
    struct ListDisposer {
        void operator()(List* list) const { delete list; }
    };

    int32 target() const { return voiceCount.load(std::memory_order_relaxed) + kExtraVoices; }
    int32 listSize(const List* list) const { return list ? static_cast<int32>(list->voices.size()) : 0; }
    void updateVoiceList();
    void balanceFreeVoices();
    // Frees the voices that the audio thread's list no longer holds (idle side, under the lock, only while
    // no list is on its way to the audio thread).
    void collectRemovedVoices();
    uint32 allocateIndex(Voice* voice);
    auto links() {
        return [this](uint32 index) -> std::atomic<uint32>& { return linkTable[index]; };
    }

    Korvane::ExchangeSlot<List, ListDisposer> lists;
    List* currentList = nullptr;
    Korvane::TaggedIndexStack freeStack;
    std::atomic<int32> freeCount{0};
    Korvane::TaggedIndexStack parkedStack;
    std::atomic<int32> parkedCount{0};
    std::vector<VoiceManager*> managers;
    std::atomic<int32> peakInUse{0};
    std::atomic<int32> voiceCount;
    Korvane::FLock lock{"FLock"};

    // The voice table: every voice the pool made, at its index; the table holds a reference to it.
    int32 capacity = 0;
    std::unique_ptr<std::atomic<Voice*>[]> voiceTable;
    std::unique_ptr<std::atomic<uint32>[]> linkTable;
    std::vector<uint32> freeIndices; // idle side
    std::vector<uint8_t> marks;      // idle side, one per index
    bool listsChanged = false;       // idle side: a list was posted since the last collection
};

} // namespace Ombrix
