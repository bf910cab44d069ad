#include "ombrix4/engine/components/sharedstreams.h"

#include "ombrix4/content/contentmanager.h"
#include "ombrix4/streaming/pagestreams/filestream.h"
#include "ombrix4/streaming/pagestreams/pagestreamfactory.h"
#include "ombrix4/streaming/samplestream/samplestream.h"

#include <algorithm>
#include <new>
#include <vector>

namespace Ombrix {

using namespace Korvane;

namespace {

std::u16string keyOf(const ConstString& text) {
    const String key = SharedStreamRegistry::streamKey(text);
    const char16* units = key.text16();
    return std::u16string(units ? units : u"", key.length());
}

[[maybe_unused]] const bool registryMade = (SharedStreamRegistry::instance(), true);

} // namespace

SharedStreamRegistry& SharedStreamRegistry::instance() {
    static SharedStreamRegistry registry;
    return registry;
}

String SharedStreamRegistry::streamKey(const ConstString& path) {
    String key(path);
    key.toWideString(0);
    key.toLower();
    key.replaceChars16(u"\\", u'/');
    return key;
}

void SharedStreamRegistry::addUsage(FileStream* stream, int32 delta) {
    if (!stream) return;
    LockGuard guard(usageLock);
    const int32 count = (usage[stream] += delta);
    if (count == 0) usage.erase(stream);
}

SampleStream* SharedStreamRegistry::getSharedStream(const ConstString& path, SampleFileFacts* facts) {
    const std::u16string key = keyOf(path);
    if (isArchiveUrl(path)) KrMedia::ContentManager::instance();
    LockGuard guard(registryLock);
    auto found = paths.find(key);
    if (found != paths.end()) {
        SampleStream* stream = found->second.stream;
        addUsage(stream->getPageStream(), 1);
        ++found->second.count;
        if (facts) stream->getFileInfo(*facts);
        return stream;
    }
    structureLock.lockRead();
    auto* stream = new (std::nothrow) SampleStream;
    SampleStream* opened = nullptr;
    if (stream && stream->open(path, facts)) {
        paths.emplace(key, Entry{1, stream});
        addUsage(stream->getPageStream(), 1);
        opened = stream;
    } else if (stream) {
        stream->release();
    }
    structureLock.unlockRead();
    return opened;
}

bool SharedStreamRegistry::releaseSharedStream(SampleStream* stream) {
    if (!stream) return true;
    SampleStream* last = nullptr;
    {
        LockGuard guard(registryLock);
        structureLock.lockRead();
        addUsage(stream->getPageStream(), -1);
        auto found = paths.find(keyOf(stream->getPath()));
        if (found == paths.end() || found->second.stream != stream) {
            // A stream opened through its audio file knows the file's full path, which may be written
            // otherwise than the path it was asked for by.
            found = std::find_if(paths.begin(), paths.end(),
                                 [stream](const auto& entry) { return entry.second.stream == stream; });
        }
        if (found == paths.end()) {
            structureLock.unlockRead();
            return false;
        }
        if (--found->second.count <= 0) {
            last = found->second.stream;
            paths.erase(found);
        }
        structureLock.unlockRead();
    }
    if (last) last->release();
    return true;
}

SampleStream* SharedStreamRegistry::detachSharedStream(const ConstString& path, int32& count) {
    LockGuard guard(registryLock);
    auto found = paths.find(keyOf(path));
    if (found == paths.end()) return nullptr;
    SampleStream* stream = found->second.stream;
    count = found->second.count;
    paths.erase(found);
    addUsage(stream->getPageStream(), -count);
    stream->close();
    return stream;
}

bool SharedStreamRegistry::reattachSharedStream(SampleStream* stream, const ConstString& path, int32 count) {
    if (!stream) return false;
    SampleStream* replaced = nullptr;
    bool opened = false;
    {
        LockGuard guard(registryLock);
        opened = stream->open(path, nullptr);
        FileStream* pages = stream->getPageStream();
        addUsage(pages, count);
        Entry& entry = paths[keyOf(path)];
        if (entry.stream && entry.stream != stream) {
            addUsage(entry.stream->getPageStream(), -entry.count);
            replaced = entry.stream;
        }
        entry = Entry{count, stream};
        if (pages) pages->raisePreloadChange();
    }
    if (replaced) replaced->release();
    return opened;
}

bool SharedStreamRegistry::setStreamPageSize(int32 pageSize) {
    LockGuard guard(registryLock);
    structureLock.lockWrite();
    bool done = true;
    for (auto& [key, entry] : paths) {
        if (!entry.stream->setPageSize(pageSize)) {
            done = false;
            break;
        }
    }
    structureLock.unlockWrite();
    return done;
}

int32 SharedStreamRegistry::preloadPass() {
    LockGuard guard(usageLock);
    int32 result = 0;
    for (auto& [stream, count] : usage)
        result = stream->updatePreloadHolds(result);
    return result;
}

int32 SharedStreamRegistry::streamCount() {
    LockGuard guard(registryLock);
    return static_cast<int32>(paths.size());
}

int32 SharedStreamRegistry::userCount(const ConstString& path) {
    LockGuard guard(registryLock);
    auto found = paths.find(keyOf(path));
    return found == paths.end() ? 0 : found->second.count;
}

} // namespace Ombrix
