#include "base/io/archive/binaryobjectarchive.h"
#include "base/io/archive/archivesupport.h"

#include "base/core/object/classfactory.h"
#include "base/core/object/cmobject.h"
#include "base/core/object/metaclass.h"
#include "base/core/streams/fstream.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace Korvane {

namespace {

const MetaClass* findRegisteredClass(const std::string& name) {
    return ArchiveSupport::findClass(name.c_str());
}

CmObject* createObject(const MetaClass* metaClass) {
    return ArchiveSupport::createObject(metaClass);
}

} // namespace

BinaryObjectArchive::BinaryObjectArchive(FStream* stream, bool writing, IArchiveErrorHandler* errorHandler)
    : FObjectArchive(stream, writing, errorHandler) {
    if (writing) {
        writtenItems.reset(new (std::nothrow)
                               WrittenItems(kWrittenItemBuckets, &addressHash, WrittenItems::Association(0, -1)));
    } else {
        readObjects.reset(new (std::nothrow) ObjectTable(kObjectTableCapacity, kObjectTableCapacity));
        if (readObjects) readObjects->setGrowDoubling(true);
        readClasses.reset(new (std::nothrow) ClassTable(kClassTableCapacity, kClassTableGrowth));
    }
    version = 0;
    basePosition = stream ? stream->tell() : 0;
}

BinaryObjectArchive::~BinaryObjectArchive() {
    writtenItems.reset();
    if (readObjects) {
        for (int32 i = readObjects->count() - 1; i >= 0; --i) {
            ArchiveObjectEntry& entry = readObjects->at(i);
            for (int16 n = 0; n < entry.references && entry.object; ++n)
                entry.object->release();
        }
    }
    readObjects.reset();
    readClasses.reset();
}

uint32 BinaryObjectArchive::addressHash(const WrittenItems::Association& element, int32 bucketCount) {
    if (bucketCount <= 0) return 0;
    return static_cast<uint32>((static_cast<uint64>(element.key) >> 4) % static_cast<uint64>(bucketCount));
}

FStreamer* BinaryObjectArchive::getStreamer() const {
    return stream;
}

bool BinaryObjectArchive::isStreamValid() {
    return stream && stream->isValid();
}

int32 BinaryObjectArchive::getWrittenOffset(const void* address) const {
    if (!writtenItems) return -1;
    return writtenItems->lookup(reinterpret_cast<std::uintptr_t>(address)).value;
}

void BinaryObjectArchive::setWrittenOffset(const void* address, int32 offset) {
    if (writtenItems) writtenItems->set(reinterpret_cast<std::uintptr_t>(address), offset);
}

bool BinaryObjectArchive::usable() const {
    return stream && (writing ? writtenItems != nullptr : readObjects && readClasses);
}

int64 BinaryObjectArchive::relativePosition() {
    return stream->tell() - basePosition;
}

int64 BinaryObjectArchive::streamEnd() {
    if (endPosition == -2) {
        const int64 here = stream->tell();
        const int64 end = stream->seek(0, FStreamer::kSeekEnd);
        endPosition = end >= 0 ? end : -1;
        if (stream->seek(here, FStreamer::kSeekSet) != here) {
            endPosition = -1;
            setArchiveError(kErrorStreamFailed);
        }
    }
    return endPosition;
}

int64 BinaryObjectArchive::bytesLeft() {
    const int64 end = streamEnd();
    if (end < 0) return INT64_MAX;
    const int64 left = end - stream->tell();
    return left > 0 ? left : 0;
}

bool BinaryObjectArchive::put(int32 value) {
    if (stream->writeInt32(value)) return true;
    setArchiveError(kErrorStreamFailed);
    return false;
}

bool BinaryObjectArchive::putText(const char8* text) {
    return ArchiveSupport::writeText(*stream, text);
}

BinaryObjectArchive::TextRead BinaryObjectArchive::getText(std::string& text) {
    switch (ArchiveSupport::readText(*stream, text, bytesLeft())) {
    case ArchiveSupport::TextRead::kText:
        return TextRead::kText;
    case ArchiveSupport::TextRead::kNone:
        return TextRead::kNone;
    default:
        return TextRead::kFailed;
    }
}

bool BinaryObjectArchive::moveTo(int64 position) {
    if (stream->seek(position, FStreamer::kSeekSet) == position) return true;
    setArchiveError(kErrorStreamFailed);
    return false;
}

// ---- writing

bool BinaryObjectArchive::writeClassRecord(int32 tag, const MetaClass* metaClass) {
    const int64 offset = relativePosition();
    if (offset < 0 || offset > kMaxOffset) {
        setArchiveError(kErrorStreamFailed, metaClass->getPersistentName());
        return false;
    }
    if (!stream->writeInt32(tag) || !putText(metaClass->getPersistentName()) ||
        !stream->writeInt16(static_cast<int16>(metaClass->getVersion()))) {
        setArchiveError(kErrorStreamFailed, metaClass->getPersistentName());
        return false;
    }
    setWrittenOffset(metaClass, static_cast<int32>(offset));
    return true;
}

bool BinaryObjectArchive::writeClassPart(const MetaClass* metaClass) {
    const int32 known = getWrittenOffset(metaClass);
    if (known >= 0) return put(static_cast<int32>(static_cast<uint32>(known) | kClassReferenceBit));
    // Ancestors not written yet go first, nearest first, as -2 records.
    for (const MetaClass* ancestor = metaClass->getParent(); ancestor && getWrittenOffset(ancestor) < 0;
         ancestor = ancestor->getParent())
        if (!writeClassRecord(kAncestorRecord, ancestor)) return false;
    return writeClassRecord(kClassRecord, metaClass);
}

bool BinaryObjectArchive::writeObject(CmObject* object, bool track) {
    if (!writing || !usable()) return false;
    if (getArchiveStatus() != kStatusOk) return false;
    if (!object) return put(kNullObject);
    if (track) {
        const int32 known = getWrittenOffset(object);
        if (known >= 0) return put(known);
    }
    const MetaClass* metaClass = object->getMetaClass();
    if (!metaClass || !metaClass->getPersistentName()) {
        setArchiveError(kErrorStreamFailed, object->className());
        return false;
    }
    if (!writeClassPart(metaClass)) return false;

    // The size field: a placeholder now, filled in once the object's data is written.
    const int64 sizeField = stream->tell();
    const int64 offset = sizeField - basePosition;
    if (offset <= 0 || offset > kMaxOffset || !stream->writeInt32(0)) {
        setArchiveError(kErrorStreamFailed, object->className());
        return false;
    }
    if (track) setWrittenOffset(object, static_cast<int32>(offset));

    if (!object->write(*this)) {
        setArchiveError(kErrorStreamFailed, object->className());
        return false;
    }
    const int64 end = stream->tell();
    const int64 size = end - sizeField - 4;
    if (size < 0 || size > INT32_MAX || stream->seek(sizeField, FStreamer::kSeekSet) != sizeField ||
        !stream->writeInt32(static_cast<int32>(size)) || stream->seek(end, FStreamer::kSeekSet) != end) {
        setArchiveError(kErrorStreamFailed, object->className());
        return false;
    }
    return true;
}

bool BinaryObjectArchive::writeClass(const MetaClass* metaClass) {
    if (!writing || !usable() || !metaClass || !metaClass->getPersistentName()) return false;
    if (getArchiveStatus() != kStatusOk) return false;
    return writeClassPart(metaClass) && put(0);
}

// ---- reading

const ArchiveClassEntry* BinaryObjectArchive::findClassEntry(int64 offset) const {
    ArchiveClassEntry probe;
    probe.position = offset;
    const int32 index = readClasses->indexOf(probe);
    return index >= 0 ? &readClasses->at(index) : nullptr;
}

void BinaryObjectArchive::enterClass(int64 offset, const MetaClass* metaClass, int16 storedVersion) {
    ArchiveClassEntry entry;
    entry.position = offset;
    entry.metaClass = metaClass;
    entry.version = metaClass ? storedVersion : int16(-1);
    readClasses->add(entry);
}

void BinaryObjectArchive::readClassPart(ClassPart& part) {
    part = ClassPart();
    for (;;) {
        const int64 offset = relativePosition();
        if (!stream->readInt32(part.tag)) {
            setArchiveError(kErrorStreamFailed);
            return;
        }
        if (part.tag == kAncestorRecord) {
            std::string name;
            int16 storedVersion = 0;
            if (getText(name) != TextRead::kText || !stream->readInt16(storedVersion)) {
                setArchiveError(kErrorStreamFailed);
                return;
            }
            enterClass(offset, findRegisteredClass(name), storedVersion);
            continue;
        }
        if (part.tag == kNullObject || part.tag > 0) return; // no object, or a back-reference
        if (part.tag == kClassRecord) {
            std::string name;
            const TextRead text = getText(name);
            if (text == TextRead::kNone) return; // no class; the caller reports it
            int16 storedVersion = 0;
            int32 size = 0;
            if (text == TextRead::kFailed || !stream->readInt16(storedVersion) || !stream->readInt32(size)) {
                setArchiveError(kErrorStreamFailed, text == TextRead::kText ? name.c_str() : nullptr);
                return;
            }
            if (size < 0) {
                setArchiveError(kErrorBadRecord, name.c_str());
                return;
            }
            if (size > bytesLeft()) {
                setArchiveError(kErrorStreamFailed, name.c_str());
                return;
            }
            const MetaClass* metaClass = findRegisteredClass(name);
            if (metaClass) {
                enterClass(offset, metaClass, storedVersion);
                part.metaClass = metaClass;
                part.version = storedVersion;
                part.size = size;
                return;
            }
            // A class this program does not know: its data is skipped so that what follows can be read.
            setArchiveError(kErrorUnknownClass, name.c_str());
            enterClass(offset, nullptr, -1);
            moveTo(stream->tell() + size);
            part.tag = kNullObject;
            setArchiveError(kErrorUnknownClass);
            return;
        }
        // A reference to a class record written before.
        int32 size = 0;
        if (!stream->readInt32(size)) {
            setArchiveError(kErrorStreamFailed);
            return;
        }
        if (size < 0) {
            setArchiveError(kErrorBadRecord);
            return;
        }
        if (size > bytesLeft()) {
            setArchiveError(kErrorStreamFailed);
            return;
        }
        const int64 target = static_cast<int64>(static_cast<uint32>(part.tag) & ~kClassReferenceBit);
        const ArchiveClassEntry* entry = findClassEntry(target);
        if (!entry) {
            // The record lies in data this reader skipped: read it where it is.
            readClassRecordsAt(target);
            entry = findClassEntry(target);
        }
        if (entry && entry->metaClass) {
            part.metaClass = entry->metaClass;
            part.version = entry->version;
            part.size = size;
            return;
        }
        moveTo(stream->tell() + size);
        part.tag = kNullObject;
        setArchiveError(kErrorUnknownClass);
        return;
    }
}

void BinaryObjectArchive::readClassRecordsAt(int64 offset) {
    const int64 back = stream->tell();
    const int64 where = basePosition + offset;
    const int64 end = streamEnd();
    if ((end < 0 || where < end) && stream->seek(where, FStreamer::kSeekSet) == where) {
        // Only class records are read here (never another reference), so this cannot recurse.
        for (;;) {
            const int64 recordOffset = relativePosition();
            int32 tag = 0;
            std::string name;
            int16 storedVersion = 0;
            if (!stream->readInt32(tag) || (tag != kClassRecord && tag != kAncestorRecord)) break;
            if (getText(name) != TextRead::kText || !stream->readInt16(storedVersion)) break;
            if (!findClassEntry(recordOffset)) enterClass(recordOffset, findRegisteredClass(name), storedVersion);
            if (tag == kClassRecord) break;
        }
    }
    moveTo(back);
}

ArchiveObjectEntry* BinaryObjectArchive::findEntry(int64 position, CmObject* object) {
    ArchiveObjectEntry probe;
    probe.position = position;
    for (int32 i = readObjects->indexOf(probe); i >= 0 && i < readObjects->count(); ++i) {
        ArchiveObjectEntry& entry = readObjects->at(i);
        if (entry.position != position) break;
        if (entry.object == object) return &entry;
    }
    return nullptr;
}

int16 BinaryObjectArchive::removeEntry(int64 position, CmObject* object) {
    ArchiveObjectEntry probe;
    probe.position = position;
    for (int32 i = readObjects->indexOf(probe); i >= 0 && i < readObjects->count(); ++i) {
        ArchiveObjectEntry& entry = readObjects->at(i);
        if (entry.position != position) break;
        if (entry.object == object) {
            const int16 references = entry.references;
            readObjects->removeAt(i);
            return references;
        }
    }
    return 0;
}

CmObject* BinaryObjectArchive::makeObject(const ClassPart& part, const char8* expectedClassName) {
    const int64 dataStart = stream->tell();
    const int64 dataEnd = dataStart + part.size;
    CmObject* object = createObject(part.metaClass);
    if (!object) {
        setArchiveError(kErrorObjectFailed, expectedClassName);
        moveTo(dataEnd);
        return nullptr;
    }
    if (expectedClassName && !object->isTypeOf(expectedClassName, true)) {
        object->release();
        setArchiveError(kErrorObjectFailed, expectedClassName);
        moveTo(dataEnd);
        return nullptr;
    }

    ArchiveObjectEntry entry;
    entry.position = dataStart - basePosition - 4;
    entry.object = object;
    entry.references = 1;
    bool ok = readObjects->add(entry);

    const int32 savedVersion = version;
    version = part.version;
    if (ok) {
        ok = nesting < kMaxNesting;
        ++nesting;
        ok = ok && object->read(*this);
        --nesting;
    }
    if (ok) {
        // Back-references may hand the object out from now on.
        if (ArchiveObjectEntry* made = findEntry(entry.position, object)) made->complete = true;
        object->addRef(); // the caller's reference
        if (stream->tell() != dataEnd) moveTo(dataEnd);
        version = savedVersion;
        return object;
    }

    int16 held = removeEntry(entry.position, object);
    if (held < 1) held = 1; // the creation reference, also when the entry could not be made
    setArchiveError(kErrorObjectFailed, object->className());
    for (int16 n = 0; n < held; ++n)
        object->release();
    moveTo(dataEnd);
    version = savedVersion;
    return nullptr;
}

CmObject* BinaryObjectArchive::followReference(int32 offset, const char8* expectedClassName) {
    ArchiveObjectEntry probe;
    probe.position = offset;
    const int32 index = readObjects->indexOf(probe);
    CmObject* object = index >= 0 ? readObjects->at(index).object : nullptr;
    // An object still reading its data would come to hold itself.
    if (!object || !readObjects->at(index).complete) {
        setArchiveError(kErrorObjectFailed, expectedClassName);
        return nullptr;
    }
    if (expectedClassName && !object->isTypeOf(expectedClassName, true)) {
        setArchiveError(kErrorObjectFailed, expectedClassName);
        return nullptr;
    }
    object->addRef();
    return object;
}

CmObject* BinaryObjectArchive::readObject(const char8* expectedClassName, bool /*flag*/) {
    if (writing || !usable()) return nullptr;
    resetArchiveError();
    if (getArchiveStatus() != kStatusOk) return nullptr;

    ClassPart part;
    readClassPart(part);
    if (part.metaClass) return makeObject(part, expectedClassName);
    if (getArchiveStatus() != kStatusOk) return nullptr;
    if (part.tag == kNullObject) return nullptr;
    if (part.tag > 0) return followReference(part.tag, expectedClassName);
    setArchiveError(kErrorObjectFailed, expectedClassName);
    return nullptr;
}

const MetaClass* BinaryObjectArchive::readClass() {
    if (writing || !usable()) return nullptr;
    ClassPart part;
    readClassPart(part);
    if (part.metaClass) version = part.version;
    return part.metaClass;
}

int32 BinaryObjectArchive::getClassVersion(const char8* className) const {
    if (!readClasses || !className) return 0;
    for (int32 i = 0; i < readClasses->count(); ++i) {
        const ArchiveClassEntry& entry = readClasses->at(i);
        if (entry.metaClass && classNameEquals(className, entry.metaClass->getClassName())) return entry.version;
    }
    return 0;
}

bool BinaryObjectArchive::holdObject(CmObject* object) {
    if (!readObjects || !object) return false;
    for (int32 i = readObjects->count() - 1; i >= 0; --i) {
        ArchiveObjectEntry& entry = readObjects->at(i);
        if (entry.object != object) continue;
        if (entry.references == INT16_MAX) return false; // the count cannot hold more
        ++entry.references;
        object->addRef();
        return true;
    }
    return false;
}

} // namespace Korvane
