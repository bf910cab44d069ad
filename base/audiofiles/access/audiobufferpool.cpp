#include "base/audiofiles/access/audiobufferpool.h"

#include "base/audiofiles/access/audiobuffer.h"

#include <new>

namespace Korvane {

namespace {

// Room for the spares of a pool with a small limit (and their shells) from the start.
constexpr int32 kInitialSlots = 16;

} // namespace

AudioBufferPool::AudioBufferPool(int32 limit) : spares(kInitialSlots), shells(kInitialSlots), limit(limit) {
    spares.setOwnership(true);
    shells.setOwnership(true);
}

AudioBufferPool::~AudioBufferPool() {
    LockGuard guard(lock);
    spares.removeAll();
    shells.removeAll();
}

AudioBuffer* AudioBufferPool::takeShell() {
    const int32 last = shells.count() - 1;
    if (last < 0) return new (std::nothrow) AudioBuffer;
    auto* shell = static_cast<AudioBuffer*>(shells.at(last));
    shell->addRef(); // taking it out gives the array's reference back
    shells.removeAt(last);
    return shell;
}

void AudioBufferPool::keepShell(AudioBuffer* shell) {
    if (!shells.append(shell)) shell->release();
}

void AudioBufferPool::acquire(AudioBuffer& buffer, uint32 size) {
    if (size == 0) return;
    if (!buffer.hasMemory()) {
        LockGuard guard(lock);
        for (int32 i = spares.count() - 1; i >= 0; --i) {
            auto* spare = static_cast<AudioBuffer*>(spares.at(i));
            if (spare && spare->getCapacity() >= size) {
                buffer.takeMemory(*spare);
                spare->addRef();
                spares.removeAt(i);
                keepShell(spare);
                return;
            }
        }
    }
    buffer.ensureCapacity(size);
}

void AudioBufferPool::release(AudioBuffer& buffer) {
    if (!buffer.hasMemory()) return;
    LockGuard guard(lock);
    AudioBuffer* spare = takeShell();
    if (!spare) {
        buffer.freeMemory();
        return;
    }
    spare->takeMemory(buffer);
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
        auto* dropped = static_cast<AudioBuffer*>(spares.at(smallest));
        dropped->addRef();
        spares.removeAt(smallest);
        dropped->freeMemory();
        keepShell(dropped);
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
