#include "base/io/archive/taggedobjectarchive.h"
#include "base/io/archive/archivesupport.h"

#include "base/core/collections/keyed/cmbtreedictionary.h"
#include "base/core/object/metaclass.h"
#include "base/core/streams/fstream.h"

#include <cstdint>
#include <new>
#include <string>

namespace Korvane {

CmObject* FIndex::clone() const {
    return new (std::nothrow) FIndex(*this);
}

CmObject* FPointer::clone() const {
    return new (std::nothrow) FPointer(*this);
}

int32 FPointer::compare(const CmObject* other) const {
    const auto* that =
        other && other->isTypeOf(staticClassName(), true) ? static_cast<const FPointer*>(other) : nullptr;
    const auto mine = reinterpret_cast<std::uintptr_t>(pointer);
    const auto theirs = that ? reinterpret_cast<std::uintptr_t>(that->pointer) : std::uintptr_t(0);
    if (mine == theirs) return 0;
    return mine > theirs ? 1 : -1;
}

bool FPointer::equals(const CmObject* other) const {
    return other && other->isTypeOf(staticClassName(), true) && compare(other) == 0;
}

FTaggedObjectArchive::FTaggedObjectArchive(FStream* stream, bool mode, IArchiveErrorHandler* errorHandler)
    : FObjectArchive(stream, mode, errorHandler) {
    if (mode) {
        written = new (std::nothrow) CmBTreeDictionary(3);
        if (written) written->setOwnership(true);
    } else {
        table.reserve(kTableGrowth);
        table.push_back(Entry()); // index 0: the placeholder
    }
}

FTaggedObjectArchive::~FTaggedObjectArchive() {
    if (written) written->release();
    for (auto it = table.rbegin(); it != table.rend(); ++it)
        if (it->object) it->object->release();
}

FStreamer* FTaggedObjectArchive::getStreamer() const {
    return stream;
}

bool FTaggedObjectArchive::isStreamValid() {
    return stream && stream->isValid();
}

int32 FTaggedObjectArchive::getClassVersion(const char8* className) const {
    if (!className) return 0;
    for (const Entry& entry : table)
        if (entry.isClass && entry.metaClass && classNameEquals(className, entry.metaClass->getPersistentName()))
            return entry.classVersion;
    return 0;
}

// ---- writing

int32 FTaggedObjectArchive::writtenIndex(const void* address) const {
    if (!written) return 0;
    FPointer probe(address);
    CmObject* value = written->valueOf(&probe);
    return value ? static_cast<FIndex*>(value)->index : 0;
}

void FTaggedObjectArchive::enter(const void* address) {
    const int32 index = nextIndex++;
    if (!written) return;
    auto* key = new (std::nothrow) FPointer(address);
    auto* value = new (std::nothrow) FIndex(index);
    if (!key || !value || !written->add(key, value)) {
        if (key) key->release();
        if (value) value->release();
    }
}

bool FTaggedObjectArchive::put(int32 value) {
    if (stream->writeInt32(value)) return true;
    setArchiveError(kErrorStreamFailed);
    return false;
}

bool FTaggedObjectArchive::writeClass(const MetaClass* metaClass) {
    if (!writing || !stream || !metaClass || !metaClass->getPersistentName()) return false;
    const int32 known = writtenIndex(metaClass);
    if (known > 0) return put(static_cast<int32>(static_cast<uint32>(known) | kClassReferenceBit));
    if (!put(kClassTag) || !ArchiveSupport::writeText(*stream, metaClass->getPersistentName()) ||
        !stream->writeInt16(static_cast<int16>(metaClass->getVersion()))) {
        setArchiveError(kErrorStreamFailed, metaClass->getPersistentName());
        return false;
    }
    enter(metaClass);
    return true;
}

bool FTaggedObjectArchive::writeObject(CmObject* object, bool withReferences) {
    if (!writing || !stream) return false;
    if (!object) {
        put(0);
        return true;
    }
    if (withReferences) {
        const int32 known = writtenIndex(object);
        if (known > 0) {
            put(known);
            return true;
        }
    }
    if (!writeClass(object->getMetaClass())) return true;
    if (withReferences) enter(object);
    // A write that fails leaves a record a reader cannot take (there is no size to pass over it): the
    // archive fails with it rather than report success.
    if (!object->write(*this)) {
        setArchiveError(kErrorStreamFailed, object->className());
        return false;
    }
    return true;
}

// ---- reading

int32 FTaggedObjectArchive::append(const Entry& entry) {
    if (table.size() == table.capacity()) table.reserve(table.capacity() + kTableGrowth);
    table.push_back(entry);
    return static_cast<int32>(table.size() - 1);
}

int64 FTaggedObjectArchive::bytesLeft() {
    const int64 here = stream->tell();
    if (endPosition == -2) {
        // A stream that cannot seek (a network stream) does not land at an end past the position: the
        // end is then unknown and only the fixed limits apply.
        const int64 end = stream->seek(0, FStreamer::kSeekEnd);
        const bool back = stream->seek(here, FStreamer::kSeekSet) == here;
        endPosition = end >= here && back ? end : -1;
    }
    if (endPosition < 0) return INT64_MAX;
    return endPosition > here ? endPosition - here : 0;
}

bool FTaggedObjectArchive::readClassDescription(const MetaClass*& metaClass, int16& classVersion) {
    std::string name;
    const ArchiveSupport::TextRead text = ArchiveSupport::readText(*stream, name, bytesLeft());
    if (text == ArchiveSupport::TextRead::kFailed || !stream->readInt16(classVersion)) {
        setArchiveError(kErrorStreamFailed);
        return false;
    }
    metaClass = text == ArchiveSupport::TextRead::kText ? ArchiveSupport::findClass(name.c_str()) : nullptr;
    Entry entry;
    entry.isClass = true;
    entry.classVersion = classVersion;
    entry.metaClass = metaClass;
    append(entry); // also for an unknown class, so that later indices stay aligned
    nextIndex = static_cast<int32>(table.size());
    if (!metaClass) objectUnreadable(name.c_str());
    return true;
}

void FTaggedObjectArchive::objectUnreadable(const char8* className) {
    setArchiveError(kErrorObjectFailed, className);
    // The object's state follows without a size and cannot be passed over: inside another object's
    // state, that object would go on reading the wrong bytes as its own.
    if (nesting > 0) setArchiveError(kErrorStreamFailed, className);
}

const MetaClass* FTaggedObjectArchive::readClass() {
    if (writing || !stream || table.empty()) return nullptr;
    int32 tag = 0;
    if (!stream->readInt32(tag)) {
        setArchiveError(kErrorStreamFailed);
        return nullptr;
    }
    if (tag == 0) return nullptr;
    if (tag == kClassTag) {
        const MetaClass* metaClass = nullptr;
        int16 classVersion = 0;
        if (!readClassDescription(metaClass, classVersion)) return nullptr;
        return metaClass;
    }
    if (tag < 0) {
        const auto k = static_cast<size_t>(static_cast<uint32>(tag) & ~kClassReferenceBit);
        if (k > 0 && k < table.size() && table[k].isClass && table[k].metaClass) return table[k].metaClass;
    }
    setArchiveError(kErrorObjectFailed);
    return nullptr;
}

CmObject* FTaggedObjectArchive::makeObject(const MetaClass* metaClass, int16 classVersion, const char8* className,
                                           bool registerObject) {
    CmObject* object = ArchiveSupport::createObject(metaClass);
    if (!object) {
        objectUnreadable(metaClass->getClassName());
        return nullptr;
    }
    int32 index = 0;
    if (registerObject) {
        Entry entry;
        entry.object = object;
        object->addRef(); // the table's reference
        index = append(entry);
        nextIndex = static_cast<int32>(table.size());
    }
    const int32 savedVersion = version;
    version = classVersion;
    bool ok = nesting < ArchiveSupport::kMaxNesting;
    ++nesting;
    ok = ok && object->read(*this) && isStreamValid();
    --nesting;
    version = savedVersion;
    if (!ok) {
        if (index > 0) {
            table[static_cast<size_t>(index)].object = nullptr;
            object->release();
        }
        object->release();
        setArchiveError(kErrorStreamFailed, metaClass->getClassName());
        return nullptr;
    }
    if (index > 0) table[static_cast<size_t>(index)].complete = true;
    if (className && !object->isTypeOf(className, true)) {
        object->release();
        setArchiveError(kErrorObjectFailed, className);
        return nullptr;
    }
    return object;
}

CmObject* FTaggedObjectArchive::readObject(const char8* className, bool registerObject) {
    if (writing || !stream || table.empty()) return nullptr;
    resetArchiveError();
    int32 tag = 0;
    if (!stream->readInt32(tag)) {
        setArchiveError(kErrorStreamFailed);
        return nullptr;
    }
    const MetaClass* metaClass = nullptr;
    int16 classVersion = 0;
    if (tag == kClassTag) {
        if (!readClassDescription(metaClass, classVersion)) return nullptr;
    } else if (tag < 0) {
        const auto k = static_cast<size_t>(static_cast<uint32>(tag) & ~kClassReferenceBit);
        if (k > 0 && k < table.size() && table[k].isClass && table[k].metaClass) {
            metaClass = table[k].metaClass;
            classVersion = table[k].classVersion;
        } else {
            objectUnreadable(nullptr);
            return nullptr;
        }
    }
    if (metaClass) return makeObject(metaClass, classVersion, className, registerObject);

    if (getArchiveStatus() != kStatusOk || tag == 0) return nullptr;
    const auto n = static_cast<size_t>(tag);
    if (tag > 0 && n < table.size() && !table[n].isClass && table[n].object && table[n].complete) {
        CmObject* object = table[n].object;
        if (className && !object->isTypeOf(className, true)) {
            setArchiveError(kErrorObjectFailed, className);
            return nullptr;
        }
        object->addRef();
        return object;
    }
    setArchiveError(kErrorObjectFailed, className);
    return nullptr;
}

} // namespace Korvane
