// AttributeBag: a small creatable object that keeps named values in one attribute list and offers them
// through IAttributeBag.
#pragma once

#include "base/core/attributes/fattributelist.h"
#include "base/core/attributes/iattributebag.h"

namespace Korvane {

// Registered with the class factory under the two identifiers of IAttributeBag (no class name); the
// creation function makes a bag with a list of its own. The bag keeps every CmObject operation of its
// base, its class name ("CmObject") and clone included.
class AttributeBag : public CmObject, public IAttributeBag {
public:
    using List = FAttributeList<>;

    // A bag with an empty list of its own.
    AttributeBag();
    // A bag working on the caller's list, which must outlive it and is left alone at destruction.
    explicit AttributeBag(List* borrowedList);
    AttributeBag(const AttributeBag&) = delete;
    AttributeBag& operator=(const AttributeBag&) = delete;
    ~AttributeBag() override;

    // Either identifier of IAttributeBag gives the interface part; anything else as FObject answers.
    tresult queryInterface(const TUID queryIid, void** obj) override;
    KR_DELEGATE_REFCOUNT(CmObject)

    int32 setInt(const char8* name, int64 value) override;
    int32 findInt(const char8* name, int64& value) override;
    int64 getInt(const char8* name) override;
    int32 setFloat(const char8* name, double value) override;
    int32 findFloat(const char8* name, double& value) override;
    double getFloat(const char8* name) override;
    int32 setString(const char8* name, const char16* text) override;
    const char16* getString(const char8* name) override;
    int32 contains(const char8* name) override;
    int32 remove(const char8* name) override;
    int32 isEmpty() override;
    void copyValuesTo(IAttributeBag* target) override;
    int32 setBlock(const char8* name, const void* data, int32 size) override;
    void* getBlockData(const char8* name, uint32 minimumSize) override;
    int32 getBlock(const char8* name, void*& data, uint32& size) override;
    int32 setObject(const char8* name, FUnknown* object) override;
    FUnknown* getObject(const char8* name) override;

    List* getList() const { return list; }

    // Creation function of the two class factory entries: a new bag with a list of its own, or null.
    static FObject* newInstance();

private:
    // The CmObject of the entry (no reference added), or null.
    CmObject* resolve(const char8* name) const;

    List* list;
    bool ownsList;
};

} // namespace Korvane
