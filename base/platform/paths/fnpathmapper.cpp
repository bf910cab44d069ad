// Finds files that have moved: maps missing paths by the folder change seen in one example.
#include "base/platform/paths/fnpathmapper.h"

#include "base/io/files/fnfileiterator.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/files/uprogresshook.h"
#include "base/io/paths/fnpath.h"

#include <deque>
#include <utility>

namespace Korvane {

namespace {

// The folder of a path as full text: the path itself when it is a folder, else its folder text.
String folderText(const FNPath& path) {
    if (path.isFolder()) return path.getFullPathText();
    return String(path.folder());
}

// A copy of the path turned into its folder path (one reference for the caller), or null.
FNPath* folderPathOf(const FNPath& path) {
    auto* copy = new (std::nothrow) FNPath(path);
    if (copy && !copy->isFolder()) copy->makeFolderPath();
    return copy;
}

// The name of a path's folder: the last component of its folder text.
String folderName(const FNPath& path) {
    FNPath folder(String(path.folder()), FPath::kFolder);
    return String(folder.name());
}

} // namespace

FNPathMapper::FNPathMapper() {
    searchFolders.setOwnership(true);
}

FNPathMapper::FNPathMapper(const FNPath& missing, const FNPath& found) {
    searchFolders.setOwnership(true);
    oldPrefix.assign(folderText(missing));
    newPrefix.assign(folderText(found));
    if (FNPath* folder = folderPathOf(found)) searchFolders.append(folder);

    // From the ends backwards, ignoring case, to the first pair that differs.
    int32 i = static_cast<int32>(oldPrefix.length()) - 1;
    int32 j = static_cast<int32>(newPrefix.length()) - 1;
    for (; i >= 0 && j >= 0; --i, --j) {
        if (ConstString::toUpperWide(oldPrefix.charAt(i)) != ConstString::toUpperWide(newPrefix.charAt(j))) break;
    }
    if (i < 0 || j < 0) return; // one folder ends inside the other: no usable prefix
    // Both keep their differing leading parts (the whole folders when the last characters differ).
    oldPrefix.assign(String(oldPrefix), i + 1);
    newPrefix.assign(String(newPrefix), j + 1);
    prefixValid = true;
}

FNPathMapper::FNPathMapper(const FNPath& folder) {
    searchFolders.setOwnership(true);
    FNPath* folderPath = folderPathOf(folder);
    if (!folderPath) return;
    newPrefix.assign(folderPath->getFullPathText());
    searchFolders.append(folderPath);
}

FNPathMapper::~FNPathMapper() = default;

FNPath* FNPathMapper::mapByPrefix(const FNPath& path) const {
    if (!prefixValid || path.folder().isEmpty()) return nullptr;
    String text = path.getFullPathText();
    if (text.length() < oldPrefix.length()) return nullptr;
    if (text.compareN(oldPrefix, static_cast<int32>(oldPrefix.length()), ConstString::caseInsensitive) != 0)
        return nullptr;
    String mapped(newPrefix);
    mapped.append(ConstString(text, static_cast<int32>(oldPrefix.length())));
    return new (std::nothrow) FNPath(mapped, path.getType());
}

FNPath* FNPathMapper::candidateInFolder(const FNPath& path, int32 i, bool loose) const {
    auto* folder = static_cast<FNPath*>(searchFolders.at(i));
    if (!folder) return nullptr;
    if (i == 0 && folder->name().compare(path.name()) == 0) return new (std::nothrow) FNPath(*folder);
    auto* candidate = new (std::nothrow) FNPath(path.name(), *folder, path.getType());
    if (!candidate || i == 0 || loose) return candidate;
    if (!path.folder().isEmpty() && !candidate->folder().isEmpty() &&
        folderName(path).compare(folderName(*candidate)) != 0) {
        candidate->release();
        return nullptr;
    }
    return candidate;
}

bool FNPathMapper::isListed(const FNPath& folder) const {
    const String text = folder.getFullPathText();
    for (int32 i = 0; i < searchFolders.count(); ++i) {
        auto* listed = static_cast<FNPath*>(searchFolders.at(i));
        if (listed && listed->getFullPathText().compare(text) == 0) return true;
    }
    return false;
}

bool FNPathMapper::addSearchFolders(const FNPath* start, UProgressHook* progress) {
    FNFileSystem& fileSystem = FNFileSystem::instance();
    FNPath* first = nullptr;
    if (start) {
        first = new (std::nothrow) FNPath(*start);
        if (!first) return false;
        if (!first->isFolder()) first->makeFolderPath();
        if (!fileSystem.folderExists(first)) {
            first->release();
            return false;
        }
        if (!isListed(*first)) {
            first->addRef();
            searchFolders.append(first);
        }
    } else {
        auto* listed = static_cast<FNPath*>(searchFolders.at(0));
        if (!listed) return false;
        first = new (std::nothrow) FNPath(*listed);
        if (!first) return false;
    }

    uint8 cancelled = 0;
    if (progress) {
        progress->setCancelFlag(&cancelled);
        progress->begin();
    }
    std::deque<std::pair<int32, FNPath*>> queue{{0, first}};
    while (!queue.empty() && !cancelled) {
        auto [depth, folder] = queue.front();
        queue.pop_front();
        FNFileIterator entries(folder, 0, 1);
        for (FPath* entry = entries.next(); entry; entry = entries.next()) {
            if (cancelled) break;
            if (progress) progress->step(1);
            if (!entry->isFolder() || entry->getType() == FPath::kShortcut) continue;
            auto* found = new (std::nothrow) FNPath(*static_cast<FNPath*>(entry));
            if (!found) continue;
            if (depth < kMaxWalkDepth) {
                found->addRef();
                queue.emplace_back(depth + 1, found);
            }
            if (!isListed(*found)) {
                found->addRef();
                searchFolders.append(found);
            }
            found->release();
        }
        folder->release();
    }
    for (auto& left : queue)
        left.second->release();
    if (progress) {
        progress->end();
        progress->setCancelFlag(nullptr);
    }
    return !cancelled;
}

FNPath* FNPathMapper::mapPath(const FNPath& path, bool loose) {
    FNFileSystem& fileSystem = FNFileSystem::instance();
    FNPath* candidate = mapByPrefix(path);
    for (int32 next = 0;; ++next) {
        if (candidate) {
            bool present = candidate->isFolder() ? fileSystem.folderExists(candidate) : fileSystem.exists(candidate);
            if (present) return candidate;
            candidate->release();
        }
        if (next >= searchFolders.count()) return nullptr;
        candidate = candidateInFolder(path, next, loose);
    }
}

} // namespace Korvane
