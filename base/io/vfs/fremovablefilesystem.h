// The base of file systems that can be dropped while the program runs.
#pragma once

#include "base/io/files/ffilesystem.h"

#include <atomic>

namespace Korvane {

// A file system that counts the streams open on it, so that its owner can tell when it may be dropped
// (a count of 0 or less means no open streams). The count changes only atomically: streams may be opened
// and closed on different threads.
class FRemovableFileSystem : public FFileSystem {
public:
    KR_DECLARE_ABSTRACT_CMOBJECT(FRemovableFileSystem, FFileSystem)

    FRemovableFileSystem() noexcept = default;
    // Copies the open-stream count.
    FRemovableFileSystem(const FRemovableFileSystem& other) noexcept;
    ~FRemovableFileSystem() override;

    // Shuts down what the file system depends on before it is dropped. Nothing to do here.
    virtual void terminate();

    int32 getOpenStreamCount() const noexcept { return openStreamCount.load(std::memory_order_acquire); }
    bool hasOpenStreams() const noexcept { return getOpenStreamCount() > 0; }
    // Counts a stream given out and one given back.
    void streamOpened() noexcept { openStreamCount.fetch_add(1, std::memory_order_acq_rel); }
    void streamClosed() noexcept { openStreamCount.fetch_sub(1, std::memory_order_acq_rel); }

private:
    std::atomic<int32> openStreamCount{0};
};

} // namespace Korvane
