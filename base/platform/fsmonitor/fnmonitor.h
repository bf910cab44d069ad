// The process-wide watcher of folders on disk.
#pragma once

#include "base/core/collections/arrays/cmarray.h"
#include "base/core/object/cmobject.h"
#include "base/core/thread/flock.h"
#include "base/core/thread/fthread.h"
#include "base/platform/fsmonitor/filesystemchange.h"

#include <atomic>
#include <vector>

namespace Korvane {

namespace Os {
class FsWatcher;
struct FsEvent;
} // namespace Os

class FNMonitor;

// One watched folder, shared by every registration of an equal path.
class FNPathEntry : public CmObject {
public:
    KR_DECLARE_CLASS(FNPathEntry, CmObject)

    // Adds a reference on the path. Use count 1.
    FNPathEntry(FPath* path, int32 flags, int32 watchKey) noexcept;
    FNPathEntry(const FNPathEntry&) = delete;
    FNPathEntry& operator=(const FNPathEntry&) = delete;
    ~FNPathEntry() override;
    CmObject* clone() const override { return nullptr; }

    FPath* path;                    // the folder as the first registering client passed it
    int32 flags;                    // the watch flags of the first registration
    int32 watchKey;                 // the system watch of the folder tree
    std::atomic<int32> useCount{1}; // registrations of this folder by all listeners
};

// A listener and the folders it registered, one element per registration (each holding a reference).
class FNListenerEntry : public CmObject {
public:
    KR_DECLARE_CLASS(FNListenerEntry, CmObject)

    explicit FNListenerEntry(IFileSystemListener* listener) noexcept;
    FNListenerEntry(const FNListenerEntry&) = delete;
    FNListenerEntry& operator=(const FNListenerEntry&) = delete;
    CmObject* clone() const override { return nullptr; }

    IFileSystemListener* listener; // not referenced
    CmArray paths{0, 10};
};

// The thread "File system monitor": waits for the system's change reports and hands them to the monitor.
class FNMonitorThread : public FThread {
public:
    explicit FNMonitorThread(FNMonitor* monitor);

    // Makes the thread leave at its next wake-up.
    void requestQuit() { quit = true; }

protected:
    int32 run() override;

private:
    FNMonitor* monitor;
    std::atomic<bool> quit{false};
};

// Clients register a folder with a listener; the monitor keeps one system watch per distinct folder, collects
// its changes on one background thread, drops those whose path matches an exclude pattern, and posts each
// change as the message "PathChanged" to itself through the process-wide messenger. When the message is
// delivered, every listener that registered the folder hears of the change.
//
// Renames pair the old and the new name; a move out of a watched tree is reported as a removal, a move into
// it as an addition. Changes of file contents or attributes (kind 3) are not reported, whatever the flags.
class FNMonitor : public CmObject {
public:
    KR_DECLARE_CLASS(FNMonitor, CmObject)

    // Watch flags of a registration.
    enum WatchFlags : int32 {
        kWatchSubtree = 1 << 0,    // the whole tree below the folder
        kWatchLastWrite = 1 << 1,  // writes to files
        kWatchCreation = 1 << 2,   // creation times (the system reports none; no effect)
        kWatchAttributes = 1 << 3, // attribute changes
    };

    // A monitor of its own; the process normally uses instance().
    FNMonitor();
    FNMonitor(const FNMonitor&) = delete;
    FNMonitor& operator=(const FNMonitor&) = delete;
    // Stops the thread, closes every watch and drops the messages still queued for the monitor.
    ~FNMonitor() override;
    CmObject* clone() const override { return nullptr; }

    // The process-wide monitor, made on first use; null once the shut-down procedure "FNMonitor" has run.
    static FNMonitor* instance();
    // The shut-down procedure: releases the process-wide monitor; instance() answers null from then on.
    static bool shutDown();

    // Registers the folder for the listener (a reference is kept per registration). A folder registered
    // before (by anyone) shares its watch, which keeps the flags of its first registration. False for a null
    // path or listener, or a folder that cannot be watched; the listener's registrations stay as they were.
    bool addPath(IFileSystemListener* listener, FPath* path, int32 flags);
    // Removes the listener's registrations equal to the path, or all of them for a null path; a watch closes
    // with its last registration, the thread stops with the last watch. False when the listener has none.
    bool removePath(IFileSystemListener* listener, FPath* path);

    // Exclude patterns (wildcards as CmRegularExpression has them, compared without regard to case). A
    // pattern equal to a present one (ignoring case) is not added twice; removing takes the first equal one.
    void addExcludePattern(const char16* text);
    void removeExcludePattern(const char16* text);
    // Any pattern matches the whole text.
    bool isExcluded(const char16* text);
    // The pattern for a path: its full text, with recursive "/*" appended; every backslash doubled (the
    // pattern's escape).
    static void makeExcludePattern(const FPath* path, bool recursive, String& result);

    // "PathChanged": hands the message's "change" to the listeners of its folder; true. Other messages: false.
    bool notify(FMessage& message) override;

private:
    friend class FNMonitorThread;

    // Under the lock.
    FNPathEntry* findEntry(const FPath* path) const;
    FNPathEntry* findEntryByKey(int32 key) const;
    bool openWatch(FPath* path, int32 flags);
    void startThread();
    // Under the thread lock, never under the lock (the thread takes it to process its reports).
    void stopThread();
    bool releaseWatch(const FPath* path);
    FNListenerEntry* findListener(IFileSystemListener* listener, bool create);
    FNPath* buildPath(const FNPathEntry& entry, const char8* relativeName) const;
    // On the monitor thread.
    void processEvents(const std::vector<Os::FsEvent>& events);

    uint32 stateFlags = 0; // bit 0: the thread is wanted
    CmArray listeners{0, 10};
    CmArray pathEntries{0, 10};
    CmArray excludePatterns{0, 10};
    FNMonitorThread* thread = nullptr;
    Os::FsWatcher* watcher = nullptr;
    FNPath* pendingOldName = nullptr;
    FLock lock{"FNMonitor"};
    FLock threadLock{"FNMonitor thread"};
    FLock patternLock{"FNMonitor patterns"};
};

} // namespace Korvane
