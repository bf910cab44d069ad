// The native file system's iterator over the entries of one folder on disk.
#pragma once

#include "base/io/files/ffileiterator.h"
#include "base/io/paths/fnpath.h"

namespace Korvane::Os {
struct Directory;
struct DirectoryEntry;
} // namespace Korvane::Os

namespace Korvane {

// Lists one folder in the system's order, leaving out "." and "..". Each entry is answered as a native
// path inside the folder that the iterator owns and refills on every call: kind folder or file (a name
// ending in ".lnk", in any case, is a shortcut, even for a folder), the size it saw as size hint, the
// hidden flag for names beginning with '.', and, unless skipTypeDetection, the file type found from the
// extension. A folder that cannot be listed, or a path that is not native, gives no entries.
class FNFileIterator : public FFileIterator {
public:
    KR_DECLARE_CLASS(FNFileIterator, FFileIterator)

    // Holds the folder (one reference) and starts at its first entry.
    FNFileIterator(FPath* folder, uint8 option1, uint8 skipTypeDetection) noexcept;
    ~FNFileIterator() override;

    // The entry at the iterator (owned by the iterator, changed by the next call); null at the end.
    FPath* current() override;
    // current, then moves on.
    FPath* next() override;
    // Lists the folder from its start again.
    void reset() override;
    // A new iterator over the same folder with a copy of the entry and the options; it lists the folder
    // from its start through a listing of its own.
    CmObject* clone() const override;

private:
    // Moves to the next entry of the listing; sets atEnd when there is none.
    void advance();
    void closeListing();

    FNPath entry;
    uint8 option1;
    uint8 skipTypeDetection;
    FNPath* nativeFolder = nullptr;
    Os::Directory* listing = nullptr;
    Os::DirectoryEntry* found;
    bool atEnd = false;
};

} // namespace Korvane
