// The binary object archive: a graph of CmObjects on a stream, shared objects written once.
#pragma once

#include "base/core/archive/fobjectarchive.h"
#include "base/core/containers/thashdictionary.h"
#include "base/core/containers/torderedarray.h"
#include "base/io/archive/archivesupport.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Korvane {

class CmObject;
class FStream;
class MetaClass;

// One object made while reading: where its record's size field lies (relative to the archive's base
// position), the object, how many references the archive holds on it, and whether its data has been read
// (an object still reading its data may not be handed to itself or to the objects it is made of).
struct ArchiveObjectEntry {
    int64 position = 0;
    CmObject* object = nullptr;
    int16 references = 0;
    bool complete = false;

    // Entries are ordered and found by position, compared as unsigned numbers.
    uint64 getKey() const { return static_cast<uint64>(position); }
    bool operator==(const ArchiveObjectEntry& other) const { return position == other.position; }
};

// One class record read: where its tag lies (relative to the base position), the registered class of
// that name (null when this program does not know it) and the stored version (-1 for an unknown class).
struct ArchiveClassEntry {
    int64 position = 0;
    const MetaClass* metaClass = nullptr;
    int16 version = 0;

    uint64 getKey() const { return static_cast<uint64>(position); }
    bool operator==(const ArchiveClassEntry& other) const { return position == other.position; }
};

// Writes CmObjects with their class names and versions so that a reader can make objects of the same
// classes through the class registry and let them read their own data. Within one archive each class
// and each shared object is written once; later occurrences refer back to the first record.
//
// Stream form (little-endian; offsets count from the stream position at construction, the base):
//   object record: int32 0 (no object) | int32 n > 0 (the object whose size field is at offset n)
//                  | class part, int32 size, size bytes of the object's data
//   class part:    { int32 -2, str8 name, int16 version } (ancestors, nearest first, not yet written),
//                  then int32 -1, str8 name, int16 version
//                  | int32 (0x80000000 | offset of a -1 or -2 record written before)
//   str8:          int32 length including a terminating zero, then the bytes and the zero
//
// One archive either writes or reads, as chosen at construction. Reading answers every object with a
// reference for the caller and keeps one of its own until the archive is destroyed, so that later
// back-references find it. Input is checked: a record that runs past the end of the stream, a negative
// size, an unknown or wrong class, or a reference to nothing fails with an error code and never makes
// the reader leave the stream's bytes or allocate more than the input justifies. A back-reference to an
// object whose data is still being read (the object itself, or one that holds the object being read)
// fails the same way: the object would end up holding itself, a cycle of references nothing frees.
class BinaryObjectArchive : public FObjectArchive {
public:
    // Record tags.
    enum : int32 { kNullObject = 0, kClassRecord = -1, kAncestorRecord = -2 };
    static constexpr uint32 kClassReferenceBit = 0x80000000u;
    // The largest offset a record may have: references carry offsets in 31 bits, and the class
    // references of 0x7FFFFFFE and 0x7FFFFFFF would read as the tags -2 and -1.
    static constexpr int64 kMaxOffset = 0x7FFFFFFD;
    // Class names are short identifiers; a longer stored name counts as unreadable.
    static constexpr int32 kMaxClassNameSize = ArchiveSupport::kMaxClassNameSize;
    // Objects nested deeper than this while reading fail instead of exhausting the stack.
    static constexpr int32 kMaxNesting = ArchiveSupport::kMaxNesting;

    static constexpr int32 kWrittenItemBuckets = 1000;
    static constexpr int32 kObjectTableCapacity = 4096; // then doubling
    static constexpr int32 kClassTableCapacity = 100;
    static constexpr int32 kClassTableGrowth = 100;

    using WrittenItems = THashDictionary<std::uintptr_t, int32>;
    using ObjectTable = TOrderedArray<ArchiveObjectEntry>;
    using ClassTable = TOrderedArray<ArchiveClassEntry>;

    // Reads and writes nothing; remembers the stream's position as the base.
    BinaryObjectArchive(FStream* stream, bool writing, IArchiveErrorHandler* errorHandler = nullptr);
    // Releases every object read as many times as the archive holds it. The stream is not closed.
    ~BinaryObjectArchive() override;

    using FObjectArchive::readObject;
    using FObjectArchive::writeObject;

    // Writes an object record (null allowed). With track set, an object already written becomes a
    // back-reference, and this one is remembered for later references. False once the archive failed.
    bool writeObject(CmObject* object, bool track) override;
    // Reads the next object record: a new reference to an object of the expected class (or derived
    // from it; any class when null), or null. The flag is not used by this archive.
    CmObject* readObject(const char8* expectedClassName, bool flag) override;
    // The version stored with the first class record read under that name; 0 when none.
    int32 getClassVersion(const char8* className) const override;
    // The archive keeps one more reference on an object it has read; false when it did not read it.
    bool holdObject(CmObject* object) override;
    // A class part followed by int32 0 (no object data).
    bool writeClass(const MetaClass* metaClass) override;
    // Reads a class part as writeClass writes it; makes its version the current version.
    const MetaClass* readClass() override;

    FStreamer* getStreamer() const override;
    bool isStreamValid() override;

    // The offset written for an object or class record, or -1 when it was not written.
    int32 getWrittenOffset(const void* address) const;
    // Enters or replaces the offset of an address.
    void setWrittenOffset(const void* address, int32 offset);

    // The stream position at construction; every offset counts from it.
    int64 getBasePosition() const { return basePosition; }

    // Bucket of an address in the written-items map: (address / 16) modulo the bucket count.
    static uint32 addressHash(const WrittenItems::Association& element, int32 bucketCount);

private:
    // What a class part told: the class (null when none or unknown), the last tag read, the stored
    // version and the size of the object's data.
    struct ClassPart {
        const MetaClass* metaClass = nullptr;
        int32 tag = 0;
        int16 version = 0;
        int32 size = 0;
    };
    enum class TextRead { kText, kNone, kFailed };

    bool usable() const;
    int64 relativePosition();
    // The end of the stream (asked once), or -1 when the stream cannot tell.
    int64 streamEnd();
    // Bytes between the position and the end; very large when the end is unknown.
    int64 bytesLeft();
    // Reports a stream failure when the write was not taken.
    bool put(int32 value);
    // Writes a str8; false when the name is too long or the stream did not take it (nothing reported).
    bool putText(const char8* text);
    TextRead getText(std::string& text);
    // Moves to an absolute position; reports -100 when it does not land there.
    bool moveTo(int64 position);

    bool writeClassPart(const MetaClass* metaClass);
    bool writeClassRecord(int32 tag, const MetaClass* metaClass);

    void readClassPart(ClassPart& part);
    // Reads the -2 and -1 records at a relative offset into the class table, and comes back.
    void readClassRecordsAt(int64 offset);
    const ArchiveClassEntry* findClassEntry(int64 offset) const;
    void enterClass(int64 offset, const MetaClass* metaClass, int16 storedVersion);
    CmObject* makeObject(const ClassPart& part, const char8* expectedClassName);
    CmObject* followReference(int32 offset, const char8* expectedClassName);
    // The entry of that object at that position, or null.
    ArchiveObjectEntry* findEntry(int64 position, CmObject* object);
    // Takes an object's entry out of the table again; answers the references it held.
    int16 removeEntry(int64 position, CmObject* object);

    int64 basePosition = 0;
    std::unique_ptr<ObjectTable> readObjects;   // reading only
    std::unique_ptr<ClassTable> readClasses;    // reading only
    std::unique_ptr<WrittenItems> writtenItems; // writing only
    int64 endPosition = -2;                     // -2: not asked yet; -1: unknown
    int32 nesting = 0;
};

} // namespace Korvane
