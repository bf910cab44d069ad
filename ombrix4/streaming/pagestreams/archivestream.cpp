#include "ombrix4/streaming/pagestreams/archivestream.h"

#include "base/core/thread/flock.h"
#include "ombrix4/streaming/cache/streampagedescriptor.h"

#include <map>
#include <new>
#include <string>

namespace Ombrix {

using namespace Korvane;

namespace {

// The open archive streams by archive file path (compared case-sensitively); the map holds one reference
// on each. Its lock is taken last.
struct ArchiveStreamMap {
    FLock lock{"FLock"};
    std::map<std::u16string, ArchiveStream*> streams;
};

ArchiveStreamMap& archiveStreams() {
    static ArchiveStreamMap map;
    return map;
}

[[maybe_unused]] const bool mapMade = (archiveStreams(), true);

std::u16string keyOf(const ConstString& text) {
    String key(text);
    key.toWideString(0);
    const char16* units = key.text16();
    return std::u16string(units ? units : u"", key.length());
}

} // namespace

ArchiveStream::ArchiveStream() = default;

ArchiveStream::~ArchiveStream() {
    close();
}

uint32 ArchiveStream::release() {
    ArchiveStreamMap& map = archiveStreams();
    int32 count = 0;
    {
        LockGuard guard(map.lock);
        count = atomicAdd(refCount, -1);
        if (count == 1) {
            auto found = map.streams.find(keyOf(path));
            if (found != map.streams.end() && found->second == this) {
                map.streams.erase(found);
                count = atomicAdd(refCount, -1);
            }
        }
    }
    if (count == 0) destroy();
    return static_cast<uint32>(count);
}

bool ArchiveStream::isShared() const {
    return true;
}

const SampleFileFacts* ArchiveStream::getEntryInfo(const ConstString& pathOrUrl) {
    if (!formatList) return nullptr;
    const String key = normaliseFormatListPath(pathOrUrl);
    if (const SampleFileFacts* found = formatList->find(key)) return found;
    for (const char16* prefix : {u"/samples/", u"/.samples/"}) {
        const String start(prefix);
        if (key.startsWith(start)) {
            String rest(key);
            rest.remove(0, static_cast<int32>(start.length()));
            if (const SampleFileFacts* found = formatList->find(rest)) return found;
        }
    }
    String longer(u"/samples/");
    longer.append(key);
    return formatList->find(longer);
}

double ArchiveStream::getTriggerTime(int32 pageIndex) {
    const int32 count = getPageCount();
    if (!triggerTimes || pageIndex < 0 || pageIndex >= count) return 0;
    return triggerTimes[pageIndex].load(std::memory_order_relaxed);
}

void ArchiveStream::trigger(int32 first, int32 last, double time) {
    FileStream::trigger(first, last, time);
    if (!triggerTimes || last < first) return;
    const int32 count = getPageCount();
    for (int32 k = std::max(first, 0); k <= last && k < count; ++k)
        triggerTimes[k].store(time, std::memory_order_relaxed);
}

bool ArchiveStream::setupPages(int32 newPageSize, int64, int32, int32, int64) {
    if (newPageSize < 1) return false;
    if (newPageSize == getPageSize() && descriptors.load(std::memory_order_acquire)) return true;
    SampleFileFacts facts;
    if (!getFileTimes(facts)) return false;
    const int64 size = static_cast<int64>(facts.fileSize);
    if (size < 0) return false;
    const int64 count = (size + newPageSize - 1) / newPageSize;
    if (count > kMaxPages) return false;
    std::unique_ptr<std::atomic<double>[]> times;
    if (count > 0) {
        times.reset(new (std::nothrow) std::atomic<double>[static_cast<size_t>(count)]);
        if (!times) return false;
        const int32 old = triggerTimes ? getPageCount() : 0;
        for (int64 k = 0; k < count; ++k)
            times[k].store(k < old ? triggerTimes[k].load() : 0.0, std::memory_order_relaxed);
    }
    const int64 lastSize = count > 0 ? size - (count - 1) * newPageSize : 0;
    LockGuard guard(lock);
    if (!installLayout(newPageSize, 0, count, lastSize)) return false;
    triggerTimes = std::move(times);
    return true;
}

ArchiveStream* ArchiveStream::findFiled(const ConstString& archivePath) {
    ArchiveStreamMap& map = archiveStreams();
    LockGuard guard(map.lock);
    auto found = map.streams.find(keyOf(archivePath));
    if (found == map.streams.end()) return nullptr;
    found->second->addRef();
    return found->second;
}

ArchiveStream* ArchiveStream::file(ArchiveStream* stream) {
    ArchiveStreamMap& map = archiveStreams();
    LockGuard guard(map.lock);
    auto [place, added] = map.streams.try_emplace(keyOf(stream->getPath()), stream);
    // Filed: the map keeps the caller's reference and the caller gets a new one.
    place->second->addRef();
    return place->second;
}

int32 ArchiveStream::filedCount() {
    ArchiveStreamMap& map = archiveStreams();
    LockGuard guard(map.lock);
    return static_cast<int32>(map.streams.size());
}

} // namespace Ombrix
