// The folder-walking service for code that holds interface pointers only.
#pragma once

#include "base/core/object/cmobject.h"
#include "base/io/files/ifilesystemservice.h"

namespace Korvane {

class FFileIterator;

// Walks one folder with the native file system's iterator. Registered with the class registry under
// IFileIteratorService's identifier (without a name).
class FFileIteratorService : public CmObject, public IFileIteratorService {
public:
    KR_DECLARE_CMOBJECT(FFileIteratorService, CmObject)

    FFileIteratorService() = default;
    // A new service without a folder.
    FFileIteratorService(const FFileIteratorService&);
    FFileIteratorService& operator=(const FFileIteratorService&) = delete;
    // Releases the iterator.
    ~FFileIteratorService() override;

    // IFileIteratorService's identifier answers the interface; anything else as the object.
    tresult queryInterface(const TUID queryIid, void** obj) override;
    KR_DELEGATE_REFCOUNT(CmObject)

    tresult setFolder(FUnknown* folder, uint8 option) override;
    IPath* next() override;
    tresult reset() override;

private:
    FFileIterator* iterator = nullptr;
};

} // namespace Korvane
