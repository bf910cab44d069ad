// The folder iterator over a plug-in archive handler's iterator.
#pragma once

#include "base/core/object/iptr.h"
#include "base/io/files/ffileiterator.h"
#include "base/io/vfs/ivirtualfilesystem.h"

namespace Korvane {

// Presents the handler's entries as FPath objects, a new one for every step; answers the class name
// "FFileIterator". Cannot be cloned (it owns the handler's iterator): clone answers null.
class PluginFileIterator : public FFileIterator {
public:
    // Takes references on the handler's iterator and the folder.
    PluginFileIterator(IVFileSystemIterator* iterator, FPath* folder) noexcept;
    ~PluginFileIterator() override;

    // Null: see the class comment.
    CmObject* clone() const override;

    // The entry of the last step (no new reference), or null.
    FPath* current() override;
    // A new path filled by the handler; null at the end.
    FPath* next() override;
    // Restarts the handler's iterator and steps to its first entry, which current then answers.
    void reset() override;

private:
    IPtr<IVFileSystemIterator> iterator;
    IPtr<FPath> currentPath;
};

} // namespace Korvane
