// Walks a folder of a mounted archive and answers its entries as archive paths.
#pragma once

#include "base/core/object/iptr.h"
#include "base/core/text/fstring.h"
#include "base/io/files/ffileiterator.h"

namespace Korvane {

class FFileSystem;
class FNPath;

// Each entry the archive's own iterator answers comes back as the root text (scheme, separator,
// identifier) followed by the entry's full path, in one path object of the wrapper's that is changed in
// place for every answer. Cannot be cloned (it owns the inner iterator): clone answers null.
class FFileIteratorUrlWrapper : public FFileIterator {
public:
    KR_DECLARE_CLASS(FFileIteratorUrlWrapper, FFileIterator)

    // Takes a reference on the folder; the inner iterator is the archive file system's newIterator over
    // the folder with option 1.
    FFileIteratorUrlWrapper(FPath* folder, FFileSystem* archiveFileSystem, const ConstString& rootText);
    ~FFileIteratorUrlWrapper() override;

    // Null: see the class comment.
    CmObject* clone() const override;

    FPath* current() override;
    FPath* next() override;
    // Nothing to do.
    void reset() override;

    const String& getRootText() const { return rootText; }

private:
    FPath* convert(FPath* path);

    IPtr<FNPath> urlPath;
    String rootText;
    IPtr<FFileIterator> inner;
};

} // namespace Korvane
