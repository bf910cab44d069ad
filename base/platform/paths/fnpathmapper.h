// Finds files that have moved: maps missing paths by the folder change seen in one example.
#pragma once

#include "base/core/collections/arrays/cmarray.h"
#include "base/core/text/fstring.h"

namespace Korvane {

class FNPath;
class UProgressHook;

// Given one missing path and where that file was found, the mapper derives the part of the folder that
// changed (an old and a new folder prefix) and maps other missing paths by replacing the old prefix with
// the new one; when that candidate does not exist it looks for the file's name in its search folders.
// Prefixes are compared ignoring case. Built once, then used for many lookups; not synchronised.
class FNPathMapper : public CmObject {
public:
    KR_DECLARE_CLASS(FNPathMapper, CmObject)

    // No prefix, no search folders.
    FNPathMapper();
    // Derives the prefixes from the two paths' folders; the found path's folder is the first search
    // folder.
    FNPathMapper(const FNPath& missing, const FNPath& found);
    // No prefix; the folder (its folder path when it is not a folder) is the first search folder and its
    // full text the new prefix.
    explicit FNPathMapper(const FNPath& folder);
    FNPathMapper(const FNPathMapper&) = delete;
    FNPathMapper& operator=(const FNPathMapper&) = delete;
    ~FNPathMapper() override;

    // Depth of the folder walk: folders down to this many levels below the start are queued, so that
    // their subfolders (four levels below the start) are listed too.
    static constexpr int32 kMaxWalkDepth = 3;

    // Adds the start folder (null: the first search folder) and, breadth first, the folders below it
    // down to four levels, each unless already listed. The progress hook, when given, gets the mapper's
    // cancel flag, begin, one step per entry looked at and end. False when the start folder does not
    // exist or the walk was cancelled (the folders found so far stay listed).
    bool addSearchFolders(const FNPath* start, UProgressHook* progress);

    // An existing path for the missing one: the prefix candidate, then the name in each search folder in
    // turn (without loose, a candidate in a later search folder must sit in a folder of the same name as
    // before). A new path for the caller, or null.
    FNPath* mapPath(const FNPath& path, bool loose);
    // The path with the old prefix replaced by the new one; null without a valid prefix, for a path
    // without folder part or one that does not start with the old prefix. Not tested for existence.
    FNPath* mapByPrefix(const FNPath& path) const;
    // The path's name in search folder i (a copy of the first search folder when its name is the path's
    // name); null when there is no such folder or, for i > 0 without loose, the folders' names differ.
    // Not tested for existence.
    FNPath* candidateInFolder(const FNPath& path, int32 i, bool loose) const;

    bool isPrefixValid() const { return prefixValid; }
    const FString& getOldPrefix() const { return oldPrefix; }
    const FString& getNewPrefix() const { return newPrefix; }
    int32 searchFolderCount() const { return searchFolders.count(); }

private:
    bool isListed(const FNPath& folder) const;

    bool prefixValid = false;
    FString oldPrefix;
    FString newPrefix;
    CmArray searchFolders{0, 10};
};

} // namespace Korvane
