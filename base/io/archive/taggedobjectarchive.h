// The tagged object archive: CmObjects on a stream with their class names, classes and shared objects
// numbered by one running index and referred to by it. Used where objects travel over a stream that
// cannot seek (network messages) and for project documents.
#pragma once

#include "base/core/archive/fobjectarchive.h"
#include "base/core/object/cmobject.h"

#include <memory>
#include <vector>

namespace Korvane {

class CmBTreeDictionary;

// An index of the writer's table.
class FIndex : public CmObject {
public:
    KR_DECLARE_CLASS(FIndex, CmObject)

    explicit FIndex(int32 index = 0) noexcept : index(index) {}
    FIndex(const FIndex& other) noexcept : CmObject(other), index(other.index) {}
    CmObject* clone() const override;

    int32 index;
};

// An address as a key of the writer's table, ordered by address.
class FPointer : public CmObject {
public:
    KR_DECLARE_CLASS(FPointer, CmObject)

    explicit FPointer(const void* pointer = nullptr) noexcept : pointer(pointer) {}
    FPointer(const FPointer& other) noexcept : CmObject(other), pointer(other.pointer) {}
    CmObject* clone() const override;
    // 0 for the same address, 1 when this one is higher, -1 when lower (another FPointer's address).
    int32 compare(const CmObject* other) const override;
    bool equals(const CmObject* other) const override;

    const void* pointer;
};

// Stream form (integers in the stream's byte order), per object:
//   int32 tag: 0 no object | -1 class description (int32 name length counting the zero, the name and
//   the zero, int16 class version; the class takes the next index), then the object's state
//   | 0x80000000 + k: an object of the class described under index k, then its state
//   | n > 0: the object written under index n (nothing follows).
// Classes and objects share one running index starting at 1. There is no size field: an object's state
// is exactly what its write put there. Writer and reader must agree on the reference setting.
//
// The reader keeps a reference on every object it entered until it is destroyed, so that later back
// references find it. Input is checked: a name longer than the bytes there or than 1024 bytes, a
// reference to nothing, to an object still reading its own state (it would come to hold itself), or to
// an object of the wrong class gives null with an error code; objects nest at most 256 deep. An object of
// a class this program cannot make gives -99; its state cannot be passed over, so inside another
// object's state it also fails the stream (-100), and the enclosing object fails with it.
class FTaggedObjectArchive : public FObjectArchive {
public:
    static constexpr int32 kClassTag = -1;
    static constexpr uint32 kClassReferenceBit = 0x80000000u;
    static constexpr int32 kTableGrowth = 4096;

    // mode true writes, false reads.
    FTaggedObjectArchive(FStream* stream, bool mode, IArchiveErrorHandler* errorHandler = nullptr);
    ~FTaggedObjectArchive() override;

    using FObjectArchive::readObject;
    using FObjectArchive::writeObject;

    // Writes the object (null allowed); with references an object written before becomes its index.
    // False for a reading archive and when the object's own write fails (then the archive's status is
    // -100: the record is incomplete); a failing stream shows in the archive's status.
    bool writeObject(CmObject* object, bool withReferences) override;
    // The next object (one reference for the caller) or null; with registerObject set it takes the next
    // index, so that back references can find it.
    CmObject* readObject(const char8* className, bool registerObject) override;
    // Only the class tag: a reference to a known class, or -1, name and version.
    bool writeClass(const MetaClass* metaClass) override;
    // Only a class tag; null for tag 0, an unknown class or a failed read (-100).
    const MetaClass* readClass() override;

    // The version stored with the first description read of that class; 0 when none. (Objects that
    // stored themselves through the binary archive as well ask this rather than the current version.)
    int32 getClassVersion(const char8* className) const override;

    FStreamer* getStreamer() const override;
    bool isStreamValid() override;

    // The index the next class or object takes.
    int32 getNextIndex() const { return nextIndex; }

private:
    struct Entry {
        bool isClass = false;
        int16 classVersion = 0;
        const MetaClass* metaClass = nullptr;
        CmObject* object = nullptr; // one reference held by the table
        bool complete = false;      // the object's state has been read
    };

    // The index written for an address, 0 when none.
    int32 writtenIndex(const void* address) const;
    void enter(const void* address);
    bool put(int32 value);
    // Appends a table entry (growing by kTableGrowth); its index.
    int32 append(const Entry& entry);
    int64 bytesLeft();
    // Reads the rest of a -1 class tag and enters the class; false on a stream failure (reported).
    bool readClassDescription(const MetaClass*& metaClass, int16& classVersion);
    // An object whose state cannot be read: -99, and inside another object's state also -100.
    void objectUnreadable(const char8* className);
    CmObject* makeObject(const MetaClass* metaClass, int16 classVersion, const char8* className, bool registerObject);

    int32 nextIndex = 1;
    CmBTreeDictionary* written = nullptr; // writing only: FPointer -> FIndex, owned
    std::vector<Entry> table;             // reading only; entry 0 is a placeholder
    int64 endPosition = -2;               // -2: not asked yet; -1: unknown
    int32 nesting = 0;
};

} // namespace Korvane
