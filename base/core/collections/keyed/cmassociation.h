// A key/value pair of CmObject pointers that compares, equals and hashes as its key.
#pragma once

#include "base/core/object/cmobject.h"

namespace Korvane {

// Holds its key and value without owning them: no reference is added or released on what callers store
// (not when constructed, assigned or destroyed); whoever builds associations disposes of those keys and
// values. What the association read or restored itself came with a reference each, which it releases
// when it is destroyed or reads again (also after setKey or setObject replaced them), unless it passed
// them on (passReadReferences).
class CmAssociation : public CmObject {
    KR_DECLARE_CMOBJECT(CmAssociation, CmObject)

    // Stores both pointers as they are (either may be null).
    explicit CmAssociation(CmObject* key = nullptr, CmObject* object = nullptr) noexcept : key(key), object(object) {}
    // Key and value are clones of the source's (null for null).
    CmAssociation(const CmAssociation& source);
    // Key and value become clones of the source's; the previous ones are left untouched.
    CmAssociation& operator=(const CmAssociation& source);
    ~CmAssociation() override;

    // True only for another association when this key is set and key.equals (other's key) holds.
    bool equals(const CmObject* other) const override;
    // key.compare (other's key) for another association when this key is set; otherwise -1.
    int32 compare(const CmObject* other) const override;
    // The key's hash; the address-based default without a key.
    uint32 hash(uint32 size) const override;
    // Key and value through the archive's object operations (shared); true only when both succeed.
    bool read(FObjectArchive& archive) override;
    bool write(FObjectArchive& archive) override;
    // Key as "Key" and value as "Obj", each left absent when null.
    bool storeAttributes(FAttributes& attributes) override;
    bool restoreAttributes(FAttributes& attributes) override;

    CmObject* getKey() const { return key; }
    CmObject* getObject() const { return object; }
    // Store a pointer as it is; the previous one is not released.
    void setKey(CmObject* newKey) { key = newKey; }
    void setObject(CmObject* newObject) { object = newObject; }

    // The references of the key and value read pass to the caller (a dictionary that owns its keys and
    // values, in modes 1 and 2); the association no longer releases them.
    void passReadReferences();

private:
    // Releases the references held on what was read and forgets them.
    void releaseReadReferences();

    CmObject* key;
    CmObject* object;
    // What read or restoreAttributes gave, with one reference each; null once passed on or released.
    CmObject* readKey = nullptr;
    CmObject* readObject = nullptr;
};

} // namespace Korvane
