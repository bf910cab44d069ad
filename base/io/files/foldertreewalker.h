// Visits every entry below a set of start folders on the platform's disks.
#pragma once

#include "base/core/collections/lists/cmlinkedlist.h"

namespace Korvane {

class FPath;
class FNFileIterator;

// Walks the native folder trees below its start folders: each folder's own entries in listing order, then
// its sub-folders, the last found first (depth first, siblings in reverse listing order). Start folders
// are walked in their given order. Hidden folders and shortcuts (symbolic links too) are answered as
// entries but never entered, so a link to a folder never leads the walk out of the tree. Folders that no
// longer exist when their turn comes are skipped.
struct FolderTreeWalker {
    // Takes over one reference to the start folder. Without one (null) the walk starts at the root
    // folder, which holds every mounted volume of this platform.
    explicit FolderTreeWalker(FPath* startFolder) noexcept;
    ~FolderTreeWalker();
    FolderTreeWalker(const FolderTreeWalker&) = delete;
    FolderTreeWalker& operator=(const FolderTreeWalker&) = delete;

    // Starts over with copies of the start folders.
    void restart();
    // The next entry (owned by the walker, valid until the next call) or null when everything was
    // visited.
    FPath* next();

    FNFileIterator* iterator = nullptr; // over the folder being listed, or null between folders
    CmLinkedList pending;               // owning: folder paths still to be listed, the next first
    CmLinkedList startFolders;          // owning: the folders the walk begins with
    FPath* folder = nullptr;            // the folder being listed (one reference), or null

private:
    void closeFolder();
};

} // namespace Korvane
