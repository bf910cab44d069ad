#include "base/platform/fsmonitor/fnmonitor.h"

#include "base/core/messages/fmessage.h"
#include "base/core/messages/fmessenger.h"
#include "base/core/startup/onetimeprocedure.h"
#include "base/core/text/utf8text.h"
#include "base/core/values/cmregularexpression.h"
#include "base/os/fsmonitor/osfsmonitor.h"
#include "base/platform/paths/ffullpathstring.h"

#include <mutex>

namespace Korvane {

namespace {

std::mutex instanceMutex;
FNMonitor* processMonitor = nullptr;
std::atomic<bool> monitorGone{false};

OneTimeProcedure monitorShutDown(false, &FNMonitor::shutDown, "FNMonitor", 25);

uint32 watchOptions(int32 flags) {
    uint32 options = 0;
    if (flags & FNMonitor::kWatchSubtree) options |= Os::kFsWatchSubtree;
    if (flags & FNMonitor::kWatchLastWrite) options |= Os::kFsWatchWrites;
    if (flags & FNMonitor::kWatchAttributes) options |= Os::kFsWatchAttributes;
    return options;
}

// The full text of a folder path without a closing separator (the root keeps its own).
String folderText(const FPath& path) {
    FFullPathString text;
    path.getFullPath(text);
    while (text.length() > 1 && text.charAt(text.length() - 1) == u'/')
        text.remove(text.length() - 1, 1);
    return text;
}

} // namespace

//------------------------------------------------------------------------------------------------
// FileSystemChange, FNPathEntry, FNListenerEntry
//------------------------------------------------------------------------------------------------

FileSystemChange::FileSystemChange(int32 kind, FPath* folder, FNPath* path, FNPath* oldPath) noexcept
    : kind(kind), folder(folder), path(path), oldPath(oldPath) {
    if (folder) folder->addRef();
}

FileSystemChange::~FileSystemChange() {
    if (folder) folder->release();
    if (path) path->release();
    if (oldPath) oldPath->release();
}

FNPathEntry::FNPathEntry(FPath* path, int32 flags, int32 watchKey) noexcept
    : path(path), flags(flags), watchKey(watchKey) {
    if (path) path->addRef();
}

FNPathEntry::~FNPathEntry() {
    if (path) path->release();
}

FNListenerEntry::FNListenerEntry(IFileSystemListener* listener) noexcept : listener(listener) {
    paths.setShared(true);
}

//------------------------------------------------------------------------------------------------
// FNMonitorThread
//------------------------------------------------------------------------------------------------

FNMonitorThread::FNMonitorThread(FNMonitor* monitor) : FThread("File system monitor"), monitor(monitor) {}

int32 FNMonitorThread::run() {
    std::vector<Os::FsEvent> events;
    for (;;) {
        events.clear();
        const Os::FsWatcher::ReadResult result = monitor->watcher->readEvents(events);
        if (quit.load() || result == Os::FsWatcher::kFailed) return 0;
        if (!events.empty()) monitor->processEvents(events);
    }
}

//------------------------------------------------------------------------------------------------
// FNMonitor
//------------------------------------------------------------------------------------------------

FNMonitor::FNMonitor() {
    listeners.setOwnership(true);
    pathEntries.setOwnership(true);
    excludePatterns.setOwnership(true);
}

FNMonitor::~FNMonitor() {
    {
        LockGuard threadGuard(threadLock);
        stopThread();
    }
    {
        LockGuard guard(lock);
        if (pendingOldName) pendingOldName->release();
        pendingOldName = nullptr;
        while (pathEntries.count() > 0) {
            auto* entry = static_cast<FNPathEntry*>(pathEntries.at(0));
            if (!releaseWatch(entry->path)) {
                if (watcher) watcher->removeTree(entry->watchKey);
                pathEntries.removeAt(0);
            }
        }
        delete watcher;
        watcher = nullptr;
    }
    // Not under the lock: a delivery in progress elsewhere may be waiting for it.
    if (FMessenger* messenger = FMessenger::instance()) messenger->removeMessages(this, nullptr);
}

FNMonitor* FNMonitor::instance() {
    std::lock_guard<std::mutex> guard(instanceMutex);
    if (monitorGone.load()) return nullptr;
    if (!processMonitor) processMonitor = new FNMonitor;
    return processMonitor;
}

bool FNMonitor::shutDown() {
    FNMonitor* monitor = nullptr;
    {
        std::lock_guard<std::mutex> guard(instanceMutex);
        monitorGone = true;
        monitor = processMonitor;
        processMonitor = nullptr;
    }
    if (monitor) monitor->release();
    return true;
}

FNPathEntry* FNMonitor::findEntry(const FPath* path) const {
    for (int32 i = 0; i < pathEntries.count(); ++i) {
        auto* entry = static_cast<FNPathEntry*>(pathEntries.at(i));
        if (entry->path->equals(path)) return entry;
    }
    return nullptr;
}

FNPathEntry* FNMonitor::findEntryByKey(int32 key) const {
    for (int32 i = 0; i < pathEntries.count(); ++i) {
        auto* entry = static_cast<FNPathEntry*>(pathEntries.at(i));
        if (entry->watchKey == key) return entry;
    }
    return nullptr;
}

FNListenerEntry* FNMonitor::findListener(IFileSystemListener* listener, bool create) {
    for (int32 i = 0; i < listeners.count(); ++i) {
        auto* entry = static_cast<FNListenerEntry*>(listeners.at(i));
        if (entry->listener == listener) return entry;
    }
    if (!create) return nullptr;
    auto* entry = new FNListenerEntry(listener);
    if (!listeners.add(entry)) {
        entry->release();
        return nullptr;
    }
    return entry;
}

bool FNMonitor::addPath(IFileSystemListener* listener, FPath* path, int32 flags) {
    if (!path || !listener) return false;
    bool opened = false;
    {
        LockGuard threadGuard(threadLock);
        LockGuard guard(lock);
        if (FNPathEntry* entry = findEntry(path)) {
            ++entry->useCount; // the watch keeps the flags of its first registration
            opened = true;
        } else {
            opened = openWatch(path, flags);
        }
    }
    if (!opened) return false;
    if (FNListenerEntry* entry = findListener(listener, true)) {
        if (entry->paths.add(path)) return true;
    }
    releaseWatch(path); // no room to record the registration: undo it
    return false;
}

bool FNMonitor::openWatch(FPath* path, int32 flags) {
    if (!watcher) watcher = Os::FsWatcher::create();
    if (!watcher) return false;
    const std::string text = toUtf8(folderText(*path));
    const int32 key = watcher->addTree(text, watchOptions(flags));
    if (key <= 0) return false;
    auto* entry = new FNPathEntry(path, flags, key);
    if (!pathEntries.add(entry)) {
        watcher->removeTree(key);
        entry->release();
        return false;
    }
    if ((stateFlags & 1) == 0) startThread();
    return true;
}

void FNMonitor::startThread() {
    stateFlags |= 1;
    if (thread) return;
    thread = new FNMonitorThread(this);
    thread->setPriority(0);
    if (thread->start() < 0) {
        delete thread;
        thread = nullptr;
        stateFlags &= ~1u;
    }
}

void FNMonitor::stopThread() {
    stateFlags &= ~1u;
    if (!thread) return;
    thread->requestQuit();
    watcher->wake();
    thread->waitForEnd(kWaitInfinite);
    delete thread;
    thread = nullptr;
}

bool FNMonitor::releaseWatch(const FPath* path) {
    LockGuard guard(lock);
    FNPathEntry* entry = findEntry(path);
    if (!entry) return false;
    if (entry->useCount.fetch_sub(1) != 1) return false; // others still use it
    if (watcher) watcher->removeTree(entry->watchKey);
    pathEntries.remove(entry);
    return true;
}

bool FNMonitor::removePath(IFileSystemListener* listener, FPath* path) {
    FNListenerEntry* entry = findListener(listener, false);
    if (!entry) return false;
    for (int32 i = entry->paths.count() - 1; i >= 0; --i) {
        CmObject* registered = entry->paths.at(i);
        if (path && !registered->equals(path)) continue;
        releaseWatch(static_cast<FPath*>(registered));
        entry->paths.removeAt(i);
    }
    if (entry->paths.count() == 0) listeners.remove(entry);
    LockGuard threadGuard(threadLock);
    bool noWatches;
    {
        LockGuard guard(lock);
        noWatches = pathEntries.count() == 0;
    }
    if (noWatches) stopThread();
    return true;
}

void FNMonitor::addExcludePattern(const char16* text) {
    if (!text) return;
    LockGuard guard(patternLock);
    const String wanted(text);
    for (int32 i = 0; i < excludePatterns.count(); ++i) {
        auto* pattern = static_cast<CmRegularExpression*>(excludePatterns.at(i));
        if (pattern->getPattern().compare(wanted, ConstString::caseInsensitive) == 0) return;
    }
    auto* pattern = new CmRegularExpression(text, false);
    if (!excludePatterns.add(pattern)) pattern->release();
}

void FNMonitor::removeExcludePattern(const char16* text) {
    if (!text) return;
    LockGuard guard(patternLock);
    const String wanted(text);
    for (int32 i = 0; i < excludePatterns.count(); ++i) {
        auto* pattern = static_cast<CmRegularExpression*>(excludePatterns.at(i));
        if (pattern->getPattern().compare(wanted, ConstString::caseInsensitive) == 0) {
            excludePatterns.removeAt(i);
            return;
        }
    }
}

bool FNMonitor::isExcluded(const char16* text) {
    LockGuard guard(patternLock);
    for (int32 i = 0; i < excludePatterns.count(); ++i)
        if (static_cast<CmRegularExpression*>(excludePatterns.at(i))->matches(text)) return true;
    return false;
}

void FNMonitor::makeExcludePattern(const FPath* path, bool recursive, String& result) {
    String text = path ? folderText(*path) : String();
    if (!text.isWide()) text.toWideString(0);
    if (recursive) {
        if (text.length() == 0 || text.charAt(text.length() - 1) != u'/') text.appendCharWide(u'/');
        text.appendCharWide(u'*');
    }
    String escaped;
    escaped.toWideString(0);
    for (uint32 i = 0; i < text.length(); ++i) {
        const char16 c = text.charAt(i);
        escaped.appendCharWide(c);
        if (c == u'\\') escaped.appendCharWide(u'\\');
    }
    result.assign(escaped);
}

FNPath* FNMonitor::buildPath(const FNPathEntry& entry, const char8* relativeName) const {
    String text = folderText(*entry.path);
    if (!text.isWide()) text.toWideString(0);
    if (text.length() == 0 || text.charAt(text.length() - 1) != u'/') text.appendCharWide(u'/');
    String name;
    name.assignFromUtf8(relativeName);
    text.append(name);
    auto* path = new FNPath(text, FPath::kFile);
    path->detectKindOnDisk();
    return path;
}

void FNMonitor::processEvents(const std::vector<Os::FsEvent>& events) {
    LockGuard guard(lock);
    for (const Os::FsEvent& event : events) {
        FNPathEntry* entry = findEntryByKey(event.tree);
        if (!entry) continue; // the watch was closed meanwhile
        FNPath* path = nullptr;
        FNPath* oldPath = nullptr;
        int32 kind = 0;
        switch (event.action) {
        case Os::kFsAdded:
            path = buildPath(*entry, event.name.c_str());
            kind = FileSystemChange::kAdded;
            break;
        case Os::kFsRemoved:
            path = buildPath(*entry, event.name.c_str());
            kind = FileSystemChange::kRemoved;
            break;
        case Os::kFsRenamedOld:
            if (pendingOldName) pendingOldName->release();
            pendingOldName = buildPath(*entry, event.name.c_str());
            break;
        case Os::kFsRenamedNew:
            path = buildPath(*entry, event.name.c_str());
            oldPath = pendingOldName;
            pendingOldName = nullptr;
            kind = FileSystemChange::kRenamed;
            break;
        default: // modifications are not reported
            break;
        }
        if (!path) continue;
        FFullPathString text;
        path->getFullPath(text);
        if (isExcluded(text.text16())) {
            path->release();
            if (oldPath) oldPath->release();
            continue;
        }
        auto* change = new FileSystemChange(kind, entry->path, path, oldPath);
        auto* message = new FMessage("PathChanged");
        message->setObject("change", change, true);
        if (FMessenger* messenger = FMessenger::instance())
            messenger->postMessage(this, message, false, 0);
        else
            message->release();
    }
}

bool FNMonitor::notify(FMessage& message) {
    if (!message.hasName("PathChanged")) return false;
    CmObject* object = message.getObject("change");
    if (!object || !object->isTypeOf("FileSystemChange") || listeners.count() == 0) return true;
    auto* change = static_cast<FileSystemChange*>(object);
    // A listener may change the registrations from inside its call: the targets are chosen first, and each is
    // called only while it still has the folder.
    auto registered = [&](FNListenerEntry* entry) {
        for (int32 i = 0; i < entry->paths.count(); ++i)
            if (entry->paths.at(i)->equals(change->folder)) return true;
        return false;
    };
    std::vector<IFileSystemListener*> targets;
    for (int32 i = 0; i < listeners.count(); ++i) {
        auto* entry = static_cast<FNListenerEntry*>(listeners.at(i));
        if (registered(entry)) targets.push_back(entry->listener);
    }
    change->addRef();
    for (IFileSystemListener* listener : targets) {
        FNListenerEntry* entry = findListener(listener, false);
        if (entry && registered(entry)) listener->fileSystemChanged(change);
    }
    change->release();
    return true;
}

} // namespace Korvane
