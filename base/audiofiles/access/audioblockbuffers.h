// The per-file cache of large blocks read by block access streams, and the process-wide directory of
// these caches.
#pragma once

#include "base/audiofiles/access/audiobuffer.h"
#include "base/core/collections/intrusive/cmidlink.h"
#include "base/core/collections/intrusive/cmidlinkedlist.h"
#include "base/core/thread/flock.h"

namespace Korvane {

class AudioFile;
class FStream;

// One block of one file. Its memory comes from the block pool and goes back there when it is destroyed.
class AudioBlockBuffer : public CmIDLink {
public:
    KR_DECLARE_CMOBJECT(AudioBlockBuffer, CmIDLink)

    static constexpr uint32 kCapacity = 327680;

    // Takes kCapacity bytes from the block pool.
    AudioBlockBuffer();
    AudioBlockBuffer(const AudioBlockBuffer& other);
    ~AudioBlockBuffer() override;

    AudioBuffer buffer;
    int32 blockIndex = -1;
    int32 stamp = 0;
};

// The block cache of one file: at most four blocks, the one filled longest ago reused first.
class AudioBlockBuffers : public CmIDLink {
public:
    KR_DECLARE_CMOBJECT(AudioBlockBuffers, CmIDLink)

    static constexpr int32 kMaxBlocks = 4;
    // Caches of files that no stream uses, kept in the directory.
    static constexpr int32 kKeptCaches = 4;

    // The next block size of the process (327680 less 10240 times the caches made before, modulo 5).
    explicit AudioBlockBuffers(AudioFile* file = nullptr);
    AudioBlockBuffers(const AudioBlockBuffers& other);
    ~AudioBlockBuffers() override;

    // The block with that index, filled through the stream when it is not cached; null when nothing
    // could be read. Call with the lock held.
    AudioBlockBuffer* getBlock(int32 index, FStream* stream);

    FLock& getLock() { return lock; }
    AudioFile* getFile() const { return file; }
    uint32 getBlockSize() const { return blockSize; }
    int32 getUsers() const { return users; }
    int32 blockCount() const { return blocks.count(); }

    // ---- The directory ----

    // The file's cache with one more user; a new one (one user) when the file has none.
    static AudioBlockBuffers* acquireBlockCache(AudioFile* file);
    // One user less; the directory is trimmed when none is left.
    static void releaseBlockCache(AudioBlockBuffers* cache);
    // Forgets the file's cache (the file is going away).
    static void dropBlockCache(AudioFile* file);
    // Number of caches in the directory, and whether the file has one (for tests and diagnostics).
    static int32 directoryCount();
    static bool hasBlockCache(AudioFile* file);

private:
    static void trimDirectory();

    FLock lock{"FLock"};
    AudioFile* file = nullptr; // the key; no reference
    CmIDLinkedList blocks;     // owned
    int32 nextStamp = 0;
    int32 users = 1;
    uint32 blockSize = 0;
    bool dropped = false; // taken out of the directory while streams still used it
};

} // namespace Korvane
