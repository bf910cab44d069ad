// Presents a framework stream (IBStream) with the operations and result codes of the system imaging
// libraries' stream interface, for image decoders and encoders that read and write framework streams.
#pragma once

#include "base/core/object/ftypes.h"

#include <atomic>

namespace Korvane {

class IBStream;

// The status record Stat fills.
struct StreamStatus {
    const char16* name = nullptr; // always left empty
    int32 type = 0;               // kStreamStatusType for a stream
    uint64 size = 0;              // bytes in the stream
};

// Lives by its own reference count (1 at construction, independent of the framework's object counts)
// and keeps its stream alive (one reference, released with the wrapper). Failures of the stream become
// kFalse; the operations never fail otherwise, except those the stream cannot offer.
class IStreamWrapper {
public:
    // Result codes of the imaging libraries' streams.
    enum : tresult {
        kOk = 0,
        kFalse = 1,
        kNotImplemented = static_cast<tresult>(0x80004001),
        kInsufficientMemory = static_cast<tresult>(0x80030008),
    };
    static constexpr int32 kStreamStatusType = 2;

    // The stream must not be null (every user has one).
    explicit IStreamWrapper(IBStream* stream);
    IStreamWrapper(const IStreamWrapper&) = delete;
    IStreamWrapper& operator=(const IStreamWrapper&) = delete;

    // The new count; Release deletes the wrapper at 0.
    uint32 AddRef();
    uint32 Release();

    // The stream's read or write; the count is stored in done (when given) on success.
    tresult Read(void* buffer, uint32 size, uint32* done);
    tresult Write(const void* buffer, uint32 size, uint32* done);
    // Origins 0, 1 and 2 are the stream's seek modes; the new position is stored when asked for.
    tresult Seek(int64 move, uint32 origin, uint64* newPosition);
    // Through the stream's size interface; kNotImplemented without one.
    tresult SetSize(uint64 size);
    tresult CopyTo(IStreamWrapper* target, uint64 size, uint64* read, uint64* written);
    // Nothing to do: kOk.
    tresult Commit(uint32 flags);
    tresult Revert();
    tresult LockRegion(uint64 offset, uint64 size, uint32 type);
    tresult UnlockRegion(uint64 offset, uint64 size, uint32 type);
    // A second wrapper is never made: kInsufficientMemory.
    tresult Clone(IStreamWrapper** result);
    // Clears the record and fills type and size (the stream's size interface, else the end found by
    // seeking there and back); the name stays empty whatever the flags. kOk, also without a record.
    tresult Stat(StreamStatus* status, uint32 flags);

    // The class's run-time type name.
    static constexpr const char8* kTypeName = "IStreamWrapper";

private:
    ~IStreamWrapper();

    std::atomic<uint32> refCount{1};
    IBStream* stream;
};

} // namespace Korvane
