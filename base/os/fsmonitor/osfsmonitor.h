// Change notification for folder trees: one watcher serves any number of watched trees and is read by one
// thread, which a wake-up from any other thread ends. Paths are UTF-8.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace Korvane::Os {

// Options of a watched tree.
enum FsWatchOption : uint32_t {
    kFsWatchSubtree = 1u << 0,    // every folder below the root too (new sub-folders are added as they appear)
    kFsWatchWrites = 1u << 1,     // report writes to files (action kFsModified)
    kFsWatchAttributes = 1u << 2, // report attribute changes (action kFsModified)
};

// What happened to an item. A rename inside the watched trees is reported as the old name followed at once
// by the new name; a move out of a tree counts as a removal, a move into it as an addition.
enum FsAction : int32_t {
    kFsAdded = 1,
    kFsRemoved = 2,
    kFsModified = 3,
    kFsRenamedOld = 4,
    kFsRenamedNew = 5,
};

struct FsEvent {
    int32_t tree = 0;    // the key addTree gave
    int32_t action = 0;  // an FsAction
    bool folder = false; // the system reported the item as a folder
    std::string name;    // the item relative to the tree's root, '/' between its folders
};

class FsWatcher {
public:
    // A watcher without trees; null when the system gives no notification handle.
    static FsWatcher* create();
    // Closes every watch.
    ~FsWatcher();
    FsWatcher(const FsWatcher&) = delete;
    FsWatcher& operator=(const FsWatcher&) = delete;

    // Starts watching the folder (and with kFsWatchSubtree everything below it). A key above 0 that is
    // never given again, or 0 when the folder cannot be watched (missing, not a folder, no permission, or
    // the system's watch limit; sub-folders beyond that limit are left unwatched). Any thread.
    int32_t addTree(const std::string& folder, uint32_t options);
    // Stops watching the tree: no change made after this returns is reported for it (events a reading
    // thread has taken already may still name the key). False for an unknown key. Any thread.
    bool removeTree(int32_t key);
    // Number of trees watched.
    int32_t treeCount() const;

    enum ReadResult { kEvents, kWoken, kFailed };
    // Waits until the system reports changes or wake is called, up to the time (-1: no limit). kEvents with
    // the events appended (possibly none: changes of trees no longer watched, or a lost queue), kWoken for
    // a wake-up or when the time ran out, kFailed when the handle is unusable. One thread reads at a time.
    ReadResult readEvents(std::vector<FsEvent>& events, int32_t timeoutMilliseconds = -1);
    // Makes the reading thread's present or next readEvents return kWoken. Any thread.
    void wake();

private:
    struct Watch {
        std::string path;        // the folder's full path as the trees see it now
        std::set<int32_t> trees; // the trees that hold this folder
    };
    struct Tree {
        std::string root;
        uint32_t options = 0;
        std::set<int32_t> watches; // descriptors of the root and (for subtrees) the folders below
    };

    FsWatcher(int32_t notifyHandle, int32_t wakeHandle);

    // Under the mutex.
    int32_t watchFolder(const std::string& path, int32_t tree);
    void addSubtree(const std::string& path, int32_t tree, std::vector<FsEvent>* found, const std::string& prefix);
    void dropWatch(int32_t descriptor, int32_t tree);
    void applyMask(int32_t descriptor);
    int32_t findWatchByPath(const std::string& path) const;
    void movePaths(const std::string& from, const std::string& to);
    void reconcileTrees();
    // Reports the item at the path to every tree that holds the watch.
    void emit(int32_t descriptor, int32_t action, bool folder, const std::string& path, std::vector<FsEvent>& out);
    void handleRecord(int32_t descriptor, uint32_t mask, uint32_t cookie, const std::string& name,
                      std::vector<FsEvent>& out);
    void flushPendingMove(std::vector<FsEvent>& out);
    bool readRecords(std::vector<FsEvent>& out);

    int32_t notifyHandle;
    int32_t wakeHandle;
    mutable std::mutex mutex;
    std::map<int32_t, Watch> watches;
    std::map<int32_t, Tree> trees;
    int32_t nextKey = 1;

    // The old-name half of a move, kept until its new-name half shows whether it stays in a tree.
    struct PendingMove {
        bool held = false;
        int32_t descriptor = -1;
        uint32_t cookie = 0;
        bool folder = false;
        std::string name;
    } pendingMove;
};

} // namespace Korvane::Os
