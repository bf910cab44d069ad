// The typed lists an attribute list keeps under one name (queues of integers, doubles, texts, objects
// or nested attribute lists), each with a read position for taking the elements out in order, and the
// entry object of borrowed binary data.
#pragma once

#include "base/core/collections/arrays/cmarray.h"
#include "base/core/containers/tarray.h"
#include "base/core/object/cmobject.h"

namespace Korvane {

// Base of the typed lists. The read position is 0 when the list is made; the readers of FAttributes
// advance it and set it back to 0 at the end of the list.
class FAttrList : public CmObject {
public:
    KR_DECLARE_ABSTRACT_CMOBJECT(FAttrList, CmObject)

    FAttrList() = default;
    FAttrList(const FAttrList& other) : CmObject(other), readPosition(other.readPosition) {}
    ~FAttrList() override;

    // Number of elements.
    virtual int32 count() const = 0;

    int32 getReadPosition() const { return readPosition; }
    void setReadPosition(int32 position) { readPosition = position; }

    // The usual step of the readers: the index to read (the position then moves past it), or -1 at the
    // end of the list (the position then goes back to 0).
    int32 nextReadIndex();

protected:
    int32 readPosition = 0;
};

// Signed 64-bit integers.
class FIntList : public FAttrList {
public:
    KR_DECLARE_CMOBJECT(FIntList, FAttrList)

    FIntList() = default;
    FIntList(const FIntList& other) = default;
    ~FIntList() override;

    int32 count() const override { return values.count(); }
    bool add(int64 value) { return values.add(value); }
    int64 at(int32 index) { return values.at(index); }

private:
    TArray<int64> values{0, 10};
};

// Doubles.
class FFloatList : public FAttrList {
public:
    KR_DECLARE_CMOBJECT(FFloatList, FAttrList)

    FFloatList() = default;
    FFloatList(const FFloatList& other) = default;
    ~FFloatList() override;

    int32 count() const override { return values.count(); }
    bool add(double value) { return values.add(value); }
    double at(int32 index) { return values.at(index); }

private:
    TArray<double> values{0, 10};
};

// Wide texts. An owning list holds copies it made and frees them; a list that does not own its texts
// keeps the callers' pointers, which must outlive it.
class FStringList : public FAttrList {
public:
    KR_DECLARE_CMOBJECT(FStringList, FAttrList)

    explicit FStringList(bool ownsTexts = true) : ownsTexts(ownsTexts) {}
    // Always copies the texts and owns the copies; read position 0.
    FStringList(const FStringList& other);
    FStringList& operator=(const FStringList&) = delete;
    ~FStringList() override;

    int32 count() const override { return texts.count(); }
    // An owning list appends a copy of the text, any other the pointer itself; false for null.
    bool add(const char16* text);
    // Takes over a text allocated with new[] (an owning list only; false otherwise or for null).
    bool adopt(char16* text);
    const char16* at(int32 index) { return texts.at(index); }
    bool isOwningTexts() const { return ownsTexts; }

private:
    TArray<char16*> texts{0, 10};
    bool ownsTexts;
};

// Objects in a CmArray that owns them (ownership mode 1) or keeps plain pointers (mode 0).
class FObjectList : public FAttrList {
public:
    KR_DECLARE_CMOBJECT(FObjectList, FAttrList)

    explicit FObjectList(bool owning = true) { items.setOwnership(owning); }
    // The elements copied by the array's mode (an owning list's copy owns clones); same read position.
    FObjectList(const FObjectList& other) = default;
    ~FObjectList() override;

    int32 count() const override { return items.count(); }
    // An owning list takes over the caller's reference; false for null.
    bool add(CmObject* object) { return items.add(object); }
    CmObject* at(int32 index) const { return items.at(index); }
    bool isOwning() const { return items.getOwnership() == CmContainer::kOwnOwning; }
    CmArray& getItems() { return items; }

private:
    CmArray items{0, 10};
};

// Nested attribute lists (FAttributes), always owned.
class FSubList : public FAttrList {
public:
    KR_DECLARE_CMOBJECT(FSubList, FAttrList)

    FSubList() { items.setOwnership(true); }
    // Clones of the elements; same read position.
    FSubList(const FSubList& other) = default;
    ~FSubList() override;

    int32 count() const override { return items.count(); }
    // Takes over the caller's reference; false for null.
    bool add(CmObject* attributes) { return items.add(attributes); }
    CmObject* at(int32 index) const { return items.at(index); }
    CmArray& getItems() { return items; }

private:
    CmArray items{0, 10};
};

// A binary entry whose bytes stay the caller's: a data pointer and a size, never freed here. A clone
// refers to the same bytes.
class FAttrBuffer : public CmObject {
public:
    KR_DECLARE_CMOBJECT(FAttrBuffer, CmObject)

    FAttrBuffer(const void* data = nullptr, int32 size = 0) : data(data), size(size) {}
    FAttrBuffer(const FAttrBuffer& other) = default;
    ~FAttrBuffer() override;

    const void* getData() const { return data; }
    int32 getSize() const { return size; }

private:
    const void* data;
    int32 size;
};

} // namespace Korvane
