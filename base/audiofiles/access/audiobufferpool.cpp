#include "base/audiofiles/access/audiobufferpool.h"

#include "base/audiofiles/access/audiobuffer.h"

#include <new>

namespace Korvane {

AudioBufferPool::AudioBufferPool(int32 limit) : limit(limit) {
    spares.setOwnership(true);
}

AudioBufferPool::~AudioBufferPool() {
    LockGuard guard(lock);
    spares.removeAll();
}

void AudioBufferPool::acquire(AudioBuffer& buffer, uint32 size) {
    if (size == 0) return;
    if (!buffer.hasMemory()) {
        LockGuard guard(lock);
        for (int32 i = spares.count() - 1; i >= 0; --i) {
            auto* spare = static_cast<AudioBuffer*>(spares.at(i));
            if (spare && spare->getCapacity() >= size) {
                buffer.takeMemory(*spare);
                spares.removeAt(i);
                return;
            }
        }
    }
    buffer.ensureCapacity(size);
}

void AudioBufferPool::release(AudioBuffer& buffer) {
    if (!buffer.hasMemory()) return;
    auto* spare = new (std::nothrow) AudioBuffer;
    if (!spare) {
        buffer.freeMemory();
        return;
    }
    spare->takeMemory(buffer);
    LockGuard guard(lock);
    if (!spares.append(spare)) {
        spare->release();
        return;
    }
    if (limit > 0 && spares.count() > limit) {
        int32 smallest = 0;
        for (int32 i = 1; i < spares.count(); ++i) {
            if (static_cast<AudioBuffer*>(spares.at(i))->getCapacity() <
                static_cast<AudioBuffer*>(spares.at(smallest))->getCapacity())
                smallest = i;
        }
        spares.removeAt(smallest);
    }
}

void AudioBufferPool::trim(int32 count) {
    if (count < 0) return;
    LockGuard guard(lock);
    while (spares.count() > count)
        spares.removeAt(spares.count() - 1);
}

int32 AudioBufferPool::spareCount() const {
    LockGuard guard(lock);
    return spares.count();
}

uint32 AudioBufferPool::spareCapacity(int32 index) const {
    LockGuard guard(lock);
    auto* spare = static_cast<AudioBuffer*>(spares.at(index));
    return spare ? spare->getCapacity() : 0;
}

AudioBufferPool& AudioBufferPool::blockPool() {
    // Made on first use and emptied at exit; block buffers released after that find it still there.
    static AudioBufferPool pool(-1);
    return pool;
}

} // namespace Korvane
