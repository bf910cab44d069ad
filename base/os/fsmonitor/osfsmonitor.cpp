#include "base/os/fsmonitor/osfsmonitor.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Korvane::Os {

namespace {

constexpr uint32_t kNameEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr uint32_t kWatchFlags = IN_DONT_FOLLOW | IN_ONLYDIR | IN_EXCL_UNLINK;
// How long the old-name half of a move waits for its new-name half before it counts as a removal.
constexpr int kMovePartnerWaitMs = 50;

uint32_t maskForOptions(uint32_t options) {
    uint32_t mask = kNameEvents;
    if (options & kFsWatchWrites) mask |= IN_MODIFY;
    if (options & kFsWatchAttributes) mask |= IN_ATTRIB;
    return mask;
}

// The path is the folder itself or lies below it.
bool isAtOrBelow(const std::string& path, const std::string& folder) {
    if (path.size() < folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
    if (path.size() == folder.size()) return true;
    return folder == "/" || path[folder.size()] == '/';
}

std::string joinPath(const std::string& folder, const std::string& name) {
    if (name.empty()) return folder;
    if (!folder.empty() && folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// The path relative to the root it lies at or below ("" for the root itself).
std::string relativeTo(const std::string& path, const std::string& root) {
    if (path.size() <= root.size()) return std::string();
    const size_t skip = root.back() == '/' ? root.size() : root.size() + 1;
    return path.substr(skip);
}

std::string normalizedFolder(const std::string& folder) {
    std::string result = folder;
    while (result.size() > 1 && result.back() == '/')
        result.pop_back();
    return result;
}

bool isRealFolder(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

FsWatcher* FsWatcher::create() {
    const int notify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notify < 0) return nullptr;
    const int wakeUp = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeUp < 0) {
        ::close(notify);
        return nullptr;
    }
    return new FsWatcher(notify, wakeUp);
}

FsWatcher::FsWatcher(int32_t notifyHandle, int32_t wakeHandle) : notifyHandle(notifyHandle), wakeHandle(wakeHandle) {}

FsWatcher::~FsWatcher() {
    ::close(notifyHandle); // closing the handle ends every watch
    ::close(wakeHandle);
}

int32_t FsWatcher::addTree(const std::string& folder, uint32_t options) {
    const std::string root = normalizedFolder(folder);
    if (root.empty() || root.front() != '/' || !isRealFolder(root)) return 0;
    std::lock_guard<std::mutex> guard(mutex);
    const int32_t key = nextKey;
    Tree& tree = trees[key];
    tree.root = root;
    tree.options = options;
    if (watchFolder(root, key) < 0) {
        trees.erase(key);
        return 0;
    }
    ++nextKey;
    if (options & kFsWatchSubtree) addSubtree(root, key, nullptr, std::string());
    return key;
}

bool FsWatcher::removeTree(int32_t key) {
    std::lock_guard<std::mutex> guard(mutex);
    auto found = trees.find(key);
    if (found == trees.end()) return false;
    const std::set<int32_t> descriptors = found->second.watches;
    for (int32_t descriptor : descriptors)
        dropWatch(descriptor, key);
    trees.erase(key);
    return true;
}

int32_t FsWatcher::treeCount() const {
    std::lock_guard<std::mutex> guard(mutex);
    return static_cast<int32_t>(trees.size());
}

int32_t FsWatcher::watchFolder(const std::string& path, int32_t tree) {
    Tree& owner = trees[tree];
    const int descriptor =
        ::inotify_add_watch(notifyHandle, path.c_str(), maskForOptions(owner.options) | kWatchFlags | IN_MASK_ADD);
    if (descriptor < 0) return -1;
    Watch& watch = watches[descriptor];
    watch.path = path;
    watch.trees.insert(tree);
    owner.watches.insert(descriptor);
    applyMask(descriptor);
    return descriptor;
}

void FsWatcher::addSubtree(const std::string& path, int32_t tree, std::vector<FsEvent>* found,
                           const std::string& prefix) {
    DIR* folder = ::opendir(path.c_str());
    if (!folder) return;
    std::vector<std::pair<std::string, bool>> entries;
    while (dirent* entry = ::readdir(folder)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
        bool isFolder = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN) isFolder = isRealFolder(joinPath(path, name));
        entries.emplace_back(name, isFolder);
    }
    ::closedir(folder);
    for (const auto& [name, isFolder] : entries) {
        const std::string child = joinPath(path, name);
        const std::string relative = prefix.empty() ? name : prefix + "/" + name;
        if (found) found->push_back(FsEvent{tree, kFsAdded, isFolder, relative});
        if (isFolder && watchFolder(child, tree) >= 0) addSubtree(child, tree, found, relative);
    }
}

void FsWatcher::dropWatch(int32_t descriptor, int32_t tree) {
    auto found = watches.find(descriptor);
    if (found == watches.end()) return;
    found->second.trees.erase(tree);
    auto owner = trees.find(tree);
    if (owner != trees.end()) owner->second.watches.erase(descriptor);
    if (found->second.trees.empty()) {
        ::inotify_rm_watch(notifyHandle, descriptor);
        watches.erase(found);
    } else {
        applyMask(descriptor);
    }
}

void FsWatcher::applyMask(int32_t descriptor) {
    auto found = watches.find(descriptor);
    if (found == watches.end()) return;
    uint32_t options = 0;
    for (int32_t tree : found->second.trees)
        options |= trees[tree].options;
    ::inotify_add_watch(notifyHandle, found->second.path.c_str(), maskForOptions(options) | kWatchFlags);
}

int32_t FsWatcher::findWatchByPath(const std::string& path) const {
    for (const auto& [descriptor, watch] : watches)
        if (watch.path == path) return descriptor;
    return -1;
}

void FsWatcher::movePaths(const std::string& from, const std::string& to) {
    for (auto& [descriptor, watch] : watches)
        if (isAtOrBelow(watch.path, from)) watch.path = to + watch.path.substr(from.size());
    for (auto& [key, tree] : trees)
        if (isAtOrBelow(tree.root, from)) tree.root = to + tree.root.substr(from.size());
}

void FsWatcher::reconcileTrees() {
    std::vector<std::pair<int32_t, int32_t>> outside;
    for (const auto& [descriptor, watch] : watches)
        for (int32_t tree : watch.trees)
            if (!isAtOrBelow(watch.path, trees[tree].root)) outside.emplace_back(descriptor, tree);
    for (const auto& [descriptor, tree] : outside)
        dropWatch(descriptor, tree);
}

void FsWatcher::emit(int32_t descriptor, int32_t action, bool folder, const std::string& path,
                     std::vector<FsEvent>& out) {
    auto found = watches.find(descriptor);
    if (found == watches.end()) return;
    for (int32_t key : found->second.trees) {
        const Tree& tree = trees[key];
        if (action == kFsModified && (tree.options & (kFsWatchWrites | kFsWatchAttributes)) == 0) continue;
        if (!isAtOrBelow(path, tree.root) || path == tree.root) continue;
        out.push_back(FsEvent{key, action, folder, relativeTo(path, tree.root)});
    }
}

void FsWatcher::flushPendingMove(std::vector<FsEvent>& out) {
    if (!pendingMove.held) return;
    pendingMove.held = false;
    emit(pendingMove.descriptor, kFsRemoved, pendingMove.folder, pendingMove.name, out);
    if (!pendingMove.folder) return;
    // The folder left the trees that held it from above; trees rooted at or below it follow it.
    const std::string& gone = pendingMove.name;
    std::vector<std::pair<int32_t, int32_t>> dropped;
    for (const auto& [descriptor, watch] : watches) {
        if (!isAtOrBelow(watch.path, gone)) continue;
        for (int32_t tree : watch.trees)
            if (!isAtOrBelow(trees[tree].root, gone)) dropped.emplace_back(descriptor, tree);
    }
    for (const auto& [descriptor, tree] : dropped)
        dropWatch(descriptor, tree);
}

void FsWatcher::handleRecord(int32_t descriptor, uint32_t mask, uint32_t cookie, const std::string& name,
                             std::vector<FsEvent>& out) {
    if (mask & IN_Q_OVERFLOW) return;
    if (mask & IN_IGNORED) {
        auto found = watches.find(descriptor);
        if (found == watches.end()) return;
        for (int32_t tree : found->second.trees)
            trees[tree].watches.erase(descriptor);
        watches.erase(found);
        return;
    }
    auto found = watches.find(descriptor);
    if (found == watches.end() || name.empty()) return;
    const bool isFolder = (mask & IN_ISDIR) != 0;
    const std::string path = joinPath(found->second.path, name);
    if (pendingMove.held && !((mask & IN_MOVED_TO) && cookie == pendingMove.cookie)) flushPendingMove(out);
    found = watches.find(descriptor); // the flush may have dropped watches
    if (found == watches.end()) return;

    if (mask & IN_CREATE) {
        emit(descriptor, kFsAdded, isFolder, path, out);
        if (!isFolder) return;
        // Items made in the new folder before its watch existed are reported as added too.
        const std::set<int32_t> holders = found->second.trees;
        for (int32_t tree : holders) {
            if ((trees[tree].options & kFsWatchSubtree) == 0) continue;
            if (watchFolder(path, tree) < 0) continue;
            addSubtree(path, tree, &out, relativeTo(path, trees[tree].root));
        }
    } else if (mask & IN_DELETE) {
        emit(descriptor, kFsRemoved, isFolder, path, out);
    } else if (mask & (IN_MODIFY | IN_ATTRIB)) {
        emit(descriptor, kFsModified, isFolder, path, out);
    } else if (mask & IN_MOVED_FROM) {
        pendingMove = PendingMove{true, descriptor, cookie, isFolder, path};
    } else if (mask & IN_MOVED_TO) {
        const std::set<int32_t> newHolders = found->second.trees;
        if (pendingMove.held) {
            pendingMove.held = false;
            const std::string oldPath = pendingMove.name;
            auto oldWatch = watches.find(pendingMove.descriptor);
            const std::set<int32_t> oldHolders =
                oldWatch == watches.end() ? std::set<int32_t>() : oldWatch->second.trees;
            std::set<int32_t> all = oldHolders;
            all.insert(newHolders.begin(), newHolders.end());
            for (int32_t key : all) {
                const Tree& tree = trees[key];
                const bool before = oldHolders.count(key) && isAtOrBelow(oldPath, tree.root) && oldPath != tree.root;
                const bool after = newHolders.count(key) && isAtOrBelow(path, tree.root) && path != tree.root;
                if (before && after) {
                    out.push_back(FsEvent{key, kFsRenamedOld, isFolder, relativeTo(oldPath, tree.root)});
                    out.push_back(FsEvent{key, kFsRenamedNew, isFolder, relativeTo(path, tree.root)});
                } else if (before) {
                    out.push_back(FsEvent{key, kFsRemoved, isFolder, relativeTo(oldPath, tree.root)});
                } else if (after) {
                    out.push_back(FsEvent{key, kFsAdded, isFolder, relativeTo(path, tree.root)});
                }
            }
            if (isFolder) {
                // The moved folder's watches follow it; trees it left let go of them.
                movePaths(oldPath, path);
                reconcileTrees();
            }
        } else {
            emit(descriptor, kFsAdded, isFolder, path, out);
        }
        if (isFolder) {
            for (int32_t tree : newHolders) {
                if (trees.count(tree) == 0 || (trees[tree].options & kFsWatchSubtree) == 0) continue;
                if (watchFolder(path, tree) >= 0) addSubtree(path, tree, nullptr, std::string());
            }
        }
    }
}

bool FsWatcher::readRecords(std::vector<FsEvent>& out) {
    alignas(inotify_event) char buffer[64 * 1024];
    for (;;) {
        const ssize_t length = ::read(notifyHandle, buffer, sizeof(buffer));
        if (length < 0) {
            if (errno == EINTR) continue;
            return errno == EAGAIN || errno == EWOULDBLOCK;
        }
        if (length == 0) return false;
        std::lock_guard<std::mutex> guard(mutex);
        for (ssize_t offset = 0; offset + static_cast<ssize_t>(sizeof(inotify_event)) <= length;) {
            const auto* record = reinterpret_cast<const inotify_event*>(buffer + offset);
            const ssize_t size = static_cast<ssize_t>(sizeof(inotify_event) + record->len);
            if (offset + size > length) break;
            const std::string name =
                record->len ? std::string(record->name, ::strnlen(record->name, record->len)) : std::string();
            handleRecord(record->wd, record->mask, record->cookie, name, out);
            offset += size;
        }
    }
}

FsWatcher::ReadResult FsWatcher::readEvents(std::vector<FsEvent>& events, int32_t timeoutMilliseconds) {
    pollfd handles[2] = {{notifyHandle, POLLIN, 0}, {wakeHandle, POLLIN, 0}};
    int ready;
    do {
        ready = ::poll(handles, 2, timeoutMilliseconds);
    } while (ready < 0 && errno == EINTR);
    if (ready < 0) return kFailed;
    if (handles[1].revents & POLLIN) {
        uint64_t count = 0;
        [[maybe_unused]] const ssize_t ignored = ::read(wakeHandle, &count, sizeof(count));
        return kWoken;
    }
    if (ready == 0) return kWoken;
    if (handles[0].revents & (POLLERR | POLLNVAL)) return kFailed;
    if (!readRecords(events)) return kFailed;
    // A move's old half is only known to leave the trees when no new half follows soon.
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(mutex);
            if (!pendingMove.held) break;
        }
        pollfd more = {notifyHandle, POLLIN, 0};
        const int waiting = ::poll(&more, 1, kMovePartnerWaitMs);
        if (waiting > 0 && (more.revents & POLLIN)) {
            if (!readRecords(events)) return kFailed;
        } else if (waiting < 0 && errno == EINTR) {
            continue;
        } else {
            std::lock_guard<std::mutex> guard(mutex);
            flushPendingMove(events);
        }
    }
    return kEvents;
}

void FsWatcher::wake() {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(wakeHandle, &one, sizeof(one));
}

} // namespace Korvane::Os
