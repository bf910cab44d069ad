// The base of every file iterator.
#pragma once

#include "base/core/object/cmobject.h"

namespace Korvane {

class FPath;

// The base of every file iterator: walks the entries of one folder, holding one reference on its path.
// The path objects answered belong to the iterator and stay valid until its next call; the caller
// deletes the iterator (releases it) when done.
class FFileIterator : public CmObject {
public:
    KR_DECLARE_CLASS(FFileIterator, CmObject)

    // Takes a reference on the folder (null allowed).
    explicit FFileIterator(FPath* folder = nullptr) noexcept;
    FFileIterator(const FFileIterator&) = delete;
    FFileIterator& operator=(const FFileIterator&) = delete;
    ~FFileIterator() override;

    // The entry at the iterator. Null here.
    virtual FPath* current();
    // The next entry, null at the end. Null here.
    virtual FPath* next();
    // Back to the first entry. Nothing to do here.
    virtual void reset();

    // The folder being walked.
    FPath* getFolder() const { return folder; }

protected:
    FPath* folder;
};

} // namespace Korvane
