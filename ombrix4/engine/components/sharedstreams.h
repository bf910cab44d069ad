// The shared stream registry: the one place where sample streams are made for sample paths. It hands out
// one stream per path (paths that differ only in letter case or slash direction share it), counts its
// users and ends the stream when the last one gives it back. A second table counts the streams registered
// on each page stream, so that the stream preload thread visits every page stream once per pass.
#pragma once

#include "base/core/text/fstring.h"
#include "base/core/thread/flock.h"
#include "base/core/thread/freadwritelock.h"
#include "ombrix4/engine/zoneops/samplefilefacts.h"

#include <map>
#include <string>

namespace Ombrix {

class FileStream;
class SampleStream;

class SharedStreamRegistry {
public:
    static SharedStreamRegistry& instance();

    // The shared stream of the path with one user count for the caller (fills the facts given, if any), or
    // null when the sample cannot be opened.
    SampleStream* getSharedStream(const Korvane::ConstString& path, SampleFileFacts* facts);
    // Gives one user count back; the stream ends with its last user. True for null; false when the stream's
    // path is not registered.
    bool releaseSharedStream(SampleStream* stream);
    // For an external edit of the sample: takes the stream of the path out of the registry and closes it (its
    // file released; its users keep it as a closed stream). The caller gets the registry's reference and,
    // through count, the users' count. Null (count untouched) for a path without a stream.
    SampleStream* detachSharedStream(const Korvane::ConstString& path, Korvane::int32& count);
    // Opens a detached stream again on the path and registers it under the path's key with count users
    // (taking back the reference detachSharedStream handed out; an entry of that key is replaced); the held
    // pages of its page stream are read again on the next preload pass. The result of the open.
    bool reattachSharedStream(SampleStream* stream, const Korvane::ConstString& path, Korvane::int32 count);
    // Every registered stream lays its pages out for the page size; false at the first that cannot.
    bool setStreamPageSize(Korvane::int32 pageSize);
    // Lets every page stream in use turn its preload holds into buffers and reads: 0 nothing to do, 1 reads
    // queued, 2 a page could not be prepared.
    Korvane::int32 preloadPass();

    // The key of a path: lower case, every backslash a slash.
    static Korvane::String streamKey(const Korvane::ConstString& path);
    // Registered streams, and the users of the stream of a path (tests).
    Korvane::int32 streamCount();
    Korvane::int32 userCount(const Korvane::ConstString& path);

private:
    struct Entry {
        Korvane::int32 count = 0;
        SampleStream* stream = nullptr;
    };

    SharedStreamRegistry() = default;
    void addUsage(FileStream* stream, Korvane::int32 delta);

    Korvane::FLock registryLock{"FLock"};
    Korvane::FReadWriteLock structureLock{"FRwLock"};
    std::map<std::u16string, Entry> paths;
    Korvane::FLock usageLock{"FLock"};
    std::map<FileStream*, Korvane::int32> usage;
};

} // namespace Ombrix
