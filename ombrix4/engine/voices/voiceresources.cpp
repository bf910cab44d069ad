#include "ombrix4/engine/voices/voiceresources.h"

#include "ombrix4/engine/voices/voice.h"
#include "ombrix4/engine/voices/voicedatapool.h"

#include <algorithm>
#include <cmath>

namespace Ombrix {

AllocDataPool::AllocDataPool() : records(new NoteRecord[kRecordCount]) {}

NoteRecord* AllocDataPool::take() {
    if (handedOut.load(std::memory_order_acquire) >= kRecordCount) return nullptr;
    const int32 index = handedOut.fetch_add(1, std::memory_order_acq_rel);
    if (index >= kRecordCount) return nullptr;
    NoteRecord* r = &records[static_cast<size_t>(index)];
    r->groupCount = 0;
    r->prev = r->next = nullptr;
    return r;
}

VoiceResourceLimiter::VoiceResourceLimiter(VoiceDataPool* pool) : pool(pool) {
    if (pool) pool->addRef();
}

VoiceResourceLimiter::~VoiceResourceLimiter() {
    if (pool) pool->release();
}

void VoiceResourceLimiter::setLoadThreshold(float fraction) {
    loadThreshold = fraction;
    scaledThreshold = std::pow(fraction, 0.7f);
}

void VoiceResourceLimiter::checkLoad(float load, int32 processMode) {
    if (!pool) return;
    int32 n = pool->countVoicesInUse();
    int32 target = n;
    if (n > 0 && load > loadThreshold && loadThreshold < 1.0 && processMode == 0) {
        const float excess = static_cast<float>(static_cast<double>(load) - loadThreshold);
        const int32 k = static_cast<int32>(excess / (load / static_cast<float>(n)) * 0.9f + 2.0f);
        const int32 m = static_cast<int32>(8.0f * scaledThreshold);
        if (k > 0 && n > m) {
            const int32 c = std::min(k, static_cast<int32>(shedFactor));
            shedFactor = shedFactor <= 0.0f ? 1.0f : std::min(shedFactor * 1.3f, 64.0f);
            target = std::max(m, n - c);
        }
    } else {
        shedFactor = 0.0f;
    }
    target = std::min(target, pool->getCurrentVoiceCount());
    if (n > target) n -= pool->countStoppingVoices();
    while (n > target) {
        Voice* v = pool->stealVoice();
        if (!v) break;
        v->stop(true);
        --n;
    }
}

} // namespace Ombrix
