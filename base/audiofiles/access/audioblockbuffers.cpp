#include "base/audiofiles/access/audioblockbuffers.h"

#include "base/audiofiles/access/audiobufferpool.h"
#include "base/core/streams/fstream.h"

#include <atomic>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(AudioBlockBuffer, CmIDLink)
KR_IMPLEMENT_CMOBJECT(AudioBlockBuffers, CmIDLink)

namespace {

constexpr uint32 kLargestBlockSize = 0x50000;
constexpr uint32 kBlockSizeStep = 10240;

// Caches made so far in the process: successive files get staggered block sizes.
std::atomic<uint32> cachesMade{0};

struct Directory {
    FLock lock{"FLock"};
    CmIDLinkedList caches; // owning; most recently acquired first

    Directory() { caches.setOwnership(true); }
    ~Directory() {
        LockGuard guard(lock);
        caches.removeAll();
    }
};

Directory& directory() {
    // The block pool is made first so that it outlives the caches, whose blocks give memory back to it.
    AudioBufferPool::blockPool();
    static Directory instance;
    return instance;
}

AudioBlockBuffers* findCache(Directory& dir, AudioFile* file) {
    for (CmIDLink* link = dir.caches.getFirst(); link; link = link->getNext()) {
        auto* cache = static_cast<AudioBlockBuffers*>(link);
        if (cache->getFile() == file) return cache;
    }
    return nullptr;
}

} // namespace

//------------------------------------------------------------------------------------------------------
// AudioBlockBuffer

AudioBlockBuffer::AudioBlockBuffer() {
    AudioBufferPool::blockPool().acquire(buffer, kCapacity);
}

AudioBlockBuffer::AudioBlockBuffer(const AudioBlockBuffer& other)
    : CmIDLink(other), buffer(other.buffer), blockIndex(other.blockIndex), stamp(other.stamp) {}

AudioBlockBuffer::~AudioBlockBuffer() {
    AudioBufferPool::blockPool().release(buffer);
}

//------------------------------------------------------------------------------------------------------
// AudioBlockBuffers

AudioBlockBuffers::AudioBlockBuffers(AudioFile* file)
    : file(file), blockSize(kLargestBlockSize - kBlockSizeStep * (cachesMade.fetch_add(1) % 5)) {
    blocks.setOwnership(true);
}

AudioBlockBuffers::AudioBlockBuffers(const AudioBlockBuffers& other)
    : CmIDLink(other), file(other.file), blocks(), nextStamp(other.nextStamp), users(other.users),
      blockSize(other.blockSize) {
    blocks.setOwnership(true);
    for (CmIDLink* link = other.blocks.getFirst(); link; link = link->getNext()) {
        if (CmObject* copy = link->clone()) {
            if (!blocks.append(static_cast<CmIDLink*>(copy))) copy->release();
        }
    }
}

AudioBlockBuffers::~AudioBlockBuffers() {
    blocks.removeAll();
}

AudioBlockBuffer* AudioBlockBuffers::getBlock(int32 index, FStream* stream) {
    for (CmIDLink* link = blocks.getFirst(); link; link = link->getNext()) {
        auto* block = static_cast<AudioBlockBuffer*>(link);
        if (block->blockIndex == index) return block;
    }
    if (!stream || index < 0) return nullptr;

    AudioBlockBuffer* block = nullptr;
    if (blocks.count() < kMaxBlocks) {
        block = new (std::nothrow) AudioBlockBuffer;
        if (block && !blocks.prepend(block)) {
            block->release();
            block = nullptr;
        }
    } else {
        for (CmIDLink* link = blocks.getFirst(); link; link = link->getNext()) {
            auto* candidate = static_cast<AudioBlockBuffer*>(link);
            if (!block || candidate->stamp < block->stamp) block = candidate;
        }
    }
    if (!block) return nullptr;
    block->blockIndex = index;
    block->stamp = nextStamp++;

    // A block smaller than the block size (memory refused) reads what fits and is never looked up again.
    const uint32 toRead = block->buffer.getCapacity() < blockSize ? 0 : blockSize;
    int64 got = 0;
    if (toRead > 0 && stream->seek(static_cast<int64>(index) * blockSize, FStreamer::kSeekSet) >= 0)
        got = stream->readRaw(block->buffer.getData(), toRead);
    if (got < 1) {
        block->blockIndex = -1;
        block->buffer.setUsed(0);
        return nullptr;
    }
    block->buffer.setUsed(static_cast<uint32>(got));
    return block;
}

//------------------------------------------------------------------------------------------------------
// The directory

AudioBlockBuffers* AudioBlockBuffers::acquireBlockCache(AudioFile* file) {
    Directory& dir = directory();
    LockGuard guard(dir.lock);
    if (AudioBlockBuffers* cache = findCache(dir, file)) {
        ++cache->users;
        if (dir.caches.getFirst() != cache) {
            cache->addRef(); // unlinking gives the list's reference back
            dir.caches.removeIdentical(cache);
            if (!dir.caches.prepend(cache)) {
                cache->release();
                return nullptr;
            }
            cache->release(); // the list holds its own again
        }
        return cache;
    }
    auto* cache = new (std::nothrow) AudioBlockBuffers(file);
    if (!cache) return nullptr;
    if (!dir.caches.prepend(cache)) {
        cache->release();
        return nullptr;
    }
    return cache;
}

void AudioBlockBuffers::releaseBlockCache(AudioBlockBuffers* cache) {
    if (!cache) return;
    Directory& dir = directory();
    LockGuard guard(dir.lock);
    if (--cache->users > 0) return;
    if (cache->dropped)
        cache->release(); // the reference dropBlockCache kept for the last user
    else
        trimDirectory();
}

void AudioBlockBuffers::trimDirectory() {
    Directory& dir = directory();
    int32 toRemove = dir.caches.count() - kKeptCaches;
    CmIDLink* link = dir.caches.getLast();
    while (link && toRemove > 0) {
        CmIDLink* previous = link->getPrevious();
        auto* cache = static_cast<AudioBlockBuffers*>(link);
        if (cache->users <= 0) {
            dir.caches.removeIdentical(cache); // releases it
            --toRemove;
        }
        link = previous;
    }
}

void AudioBlockBuffers::dropBlockCache(AudioFile* file) {
    Directory& dir = directory();
    LockGuard guard(dir.lock);
    if (AudioBlockBuffers* cache = findCache(dir, file)) {
        // A stream still using the cache keeps it alive; the file key is cleared so that a new file at
        // the same address never finds it.
        if (cache->users > 0) {
            cache->addRef();
            cache->dropped = true;
        }
        cache->file = nullptr;
        dir.caches.removeIdentical(cache);
    }
}

int32 AudioBlockBuffers::directoryCount() {
    Directory& dir = directory();
    LockGuard guard(dir.lock);
    return dir.caches.count();
}

bool AudioBlockBuffers::hasBlockCache(AudioFile* file) {
    Directory& dir = directory();
    LockGuard guard(dir.lock);
    return findCache(dir, file) != nullptr;
}

} // namespace Korvane
