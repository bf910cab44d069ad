// The instance-wide voice resources: the pool of note records that every voice manager of the instance counts
// notes with (reset at the end of every block), and the limiter that ends voices while the engine's load
// stays above the instance's maximum.
#pragma once

#include "base/core/object/fobject.h"
#include "ombrix4/engine/voices/voicemanager.h"

#include <atomic>
#include <memory>

namespace Ombrix {

class VoiceDataPool;

class AllocDataPool : public Korvane::FObject {
public:
    static constexpr int32 kRecordCount = 2048;

    AllocDataPool();
    AllocDataPool(const AllocDataPool&) = delete;
    AllocDataPool& operator=(const AllocDataPool&) = delete;

    // A record with its groups emptied, or null when the block's records are used up. Any thread.
    NoteRecord* take();
    int32 getHandedOut() const { return handedOut.load(std::memory_order_acquire); }
    // After every slot has processed the block.
    void reset() { handedOut.store(0, std::memory_order_release); }

private:
    std::unique_ptr<NoteRecord[]> records;
    std::atomic<int32> handedOut{0};
};

class VoiceResourceLimiter : public Korvane::FObject {
public:
    explicit VoiceResourceLimiter(VoiceDataPool* pool);
    ~VoiceResourceLimiter() override;
    VoiceResourceLimiter(const VoiceResourceLimiter&) = delete;
    VoiceResourceLimiter& operator=(const VoiceResourceLimiter&) = delete;

    // The instance's maximum load as a fraction.
    void setLoadThreshold(float fraction);
    // Once per block, before the slots run: ends voices while the load is above the threshold (real time only).
    void checkLoad(float load, int32 processMode);

    float getShedFactor() const { return shedFactor; }
    void setShedFactor(float f) { shedFactor = f; }
    float getScaledThreshold() const { return scaledThreshold; }

    // The instance's "Hard Steal Time" in milliseconds, copied into every voice request.
    double hardStealTime = 10.0;

private:
    float shedFactor = 1.0f;
    float scaledThreshold = 0.0f;
    double loadThreshold = 0.9;
    VoiceDataPool* pool = nullptr;
};

} // namespace Ombrix
