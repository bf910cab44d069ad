// The kit's attribute list: named integers, floats, texts and byte blocks over an attribute store.
#pragma once

#include "base/core/attributes/fattributes.h"
#include "base/core/object/cmobject.h"
#include "base/plugininterface/interfaces/iattributelist.h"

namespace Korvane::Qev {

// Names are compared as the store compares them (case-sensitive, first entry of that name). Used by one
// thread at a time. A copy (clone) holds a copy of every entry.
class QevAttributeList : public CmObject, public IAttributeList {
public:
    KR_DECLARE_CMOBJECT(QevAttributeList, CmObject)

    QevAttributeList() = default;
    QevAttributeList(const QevAttributeList& other);
    QevAttributeList& operator=(const QevAttributeList&) = delete;
    ~QevAttributeList() override = default;

    // IAttributeList first, then as FObject answers.
    tresult queryInterface(const TUID iid, void** obj) override;
    KR_DELEGATE_REFCOUNT(CmObject)

    tresult setInt(AttrID name, int64 value) override;
    tresult getInt(AttrID name, int64& value) override;
    tresult setFloat(AttrID name, double value) override;
    tresult getFloat(AttrID name, double& value) override;
    tresult setString(AttrID name, const TChar* string) override;
    // A missing entry or one that holds no text gives the empty text; 8-bit text is widened through the
    // ANSI code page. Copies at most sizeInBytes / 2 - 1 characters and a terminating zero. A null
    // buffer, or one too small for the terminating zero, gives kResultFalse.
    tresult getString(AttrID name, TChar* string, uint32 sizeInBytes) override;
    tresult setBinary(AttrID name, const void* data, uint32 sizeInBytes) override;
    // kResultFalse (null and 0) when there is no byte block of that name or it is empty.
    tresult getBinary(AttrID name, const void*& data, uint32& sizeInBytes) override;

    // The store behind the list.
    FAttributes& getStore() { return attributes; }

private:
    FAttributes attributes;
};

} // namespace Korvane::Qev
