// The host's reference-counted list of objects, made through the class factory.
#pragma once

#include "base/core/object/cmobject.h"

#include <vector>

namespace Korvane {

// The list interface; its identifier is also the class identifier of UHostList.
// The slot order is shared with modules built apart and must not change.
class IHostList : public FUnknown {
public:
    static constexpr FUID iid{0x8E8562D8, 0x67F54576, 0x817561CF, 0xC2B134E3};

    // Appends the object, taking a reference of its own; false for null.
    virtual bool append(FUnknown* object) = 0;
    virtual int32 count() = 0;
    // The element at the index (no reference added), or null.
    virtual FUnknown* at(int32 index) = 0;

protected:
    ~IHostList() = default;
};

// A growing array of object references.
class UHostList : public CmObject, public IHostList {
public:
    KR_DECLARE_CMOBJECT(UHostList, CmObject)

    UHostList() = default;
    // A copy shares the elements (one more reference each).
    UHostList(const UHostList& other);
    UHostList& operator=(const UHostList&) = delete;
    ~UHostList() override;

    tresult queryInterface(const TUID queryIid, void** obj) override;
    KR_DELEGATE_REFCOUNT(CmObject)

    bool append(FUnknown* object) override;
    int32 count() override;
    FUnknown* at(int32 index) override;

    void removeAll();

private:
    std::vector<FUnknown*> elements;
};

} // namespace Korvane
