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
// path inside the folder that the iterator owns and refills on every call: kind folder or file; a
// symbolic link (this platform's shortcut) and a name ending in ".lnk", in any case, are shortcuts, even
// for a folder; the size it saw as size hint (low 32 bits), the hidden flag for names beginning with '.',
// and, unless skipTypeDetection, the file type found from the extension. Hidden entries are listed like
// the rest.
//
// A folder whose last name holds '*' is a search pattern: the folder that holds it is listed and only
// the names that match are answered ('*' any run of characters, '?' any one, case counts), as entries of
// that folder. A folder that cannot be listed, a path whose text is too long for the system
// (kMaxPathLength with the separator and pattern it would need), or a path that is not native, gives no
// entries.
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

    // The longest path text (bytes of UTF-8) the system takes, its terminating zero included.
    static constexpr uint32 kMaxPathLength = 4096;

    // Whether a name matches a search pattern of '*' (any run) and '?' (any one character).
    static bool matchesPattern(const ConstString& name, const ConstString& pattern);

private:
    // Moves to the next entry of the listing (the next that matches the pattern, with one); sets atEnd
    // when there is none.
    void advance();
    void closeListing();

    FNPath entry;
    uint8 option1;
    uint8 skipTypeDetection;
    FNPath* nativeFolder = nullptr;
    // With a search pattern: the pattern and the folder that is listed (the entries' folder).
    String pattern;
    FNPath patternFolder;
    bool hasPattern = false;
    Os::Directory* listing = nullptr;
    Os::DirectoryEntry* found;
    bool atEnd = false;
};

} // namespace Korvane
