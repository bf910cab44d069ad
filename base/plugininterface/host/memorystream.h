// A byte stream in memory with the answers plug-ins expect of a host's stream.
#pragma once

#include <atomic>

#include "base/core/streams/ibstream.h"

namespace Korvane {

// A block of memory with a size and a cursor. It either owns its block (grows it in 4096-byte steps and
// frees it) or wraps a caller's block (never grows or frees it). A failed allocation, or a write that
// would have to grow a caller's block, sets a sticky failure flag: from then on writes, and reads of a
// stream without memory, answer out-of-memory.
//
// Unlike FMemoryStream, whose byte-stream face serves the framework's own streams, this class answers a
// plug-in's calls as a host does: a read at the end succeeds with 0 bytes, failures of memory answer
// 0x8007000E, and the cursor of a wrapped block stays within the block.
class MemoryStream : public IBStream {
public:
    static constexpr int64 kGrowthStep = 4096;
    // Larger sizes are refused without trying to allocate (they come from wild seeks or counts).
    static constexpr int64 kMaxSize = int64(1) << 40;

    // Reference count 1; empty and owning.
    MemoryStream() = default;
    // Reference count 1; over size bytes of caller memory (capacity and size = size, cursor 0).
    MemoryStream(void* memory, int64 size);
    virtual ~MemoryStream();

    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;

    // FUnknown: FUnknown and IBStream with the stream itself.
    tresult queryInterface(const TUID iid, void** obj) override;
    uint32 addRef() override;
    uint32 release() override;

    // IBStream
    tresult read(void* buffer, int32 numBytes, int32* numBytesRead = nullptr) override;
    tresult write(const void* buffer, int32 numBytes, int32* numBytesWritten = nullptr) override;
    // Mode 0 from the start, 1 from the cursor, 2 from the end; other modes keep the cursor. A wrapped
    // block keeps the cursor within its capacity.
    tresult seek(int64 position, int32 mode, int64* result = nullptr) override;
    tresult tell(int64* position) override;

    // Sizes of 0 or less empty the stream (freeing owned memory). A larger size grows the capacity to a
    // multiple of 4096 bytes (it never shrinks). False when the memory could not be had.
    bool setSize(int64 size);
    int64 getSize() const { return size; }
    int64 getCapacity() const { return capacity; }
    char8* getData() const { return memory; }
    bool ownsMemory() const { return ownMemory; }
    bool allocationFailed() const { return failed; }

    // Hands the owned block to the caller (free it with std::free) and forgets it; null for a wrapped
    // block, which stays.
    char8* detach();
    // Shrinks an owned block to the size.
    void compact();
    // Cuts the size at the cursor.
    void truncate();

private:
    void reset();

    std::atomic<int32> refCount{1};
    char8* memory = nullptr;
    int64 capacity = 0;
    int64 size = 0;
    int64 cursor = 0;
    bool ownMemory = true;
    bool failed = false;
};

} // namespace Korvane
