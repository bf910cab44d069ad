// FAttributeList: the light-weight holder of named values that many objects carry beside their fixed
// fields. It costs one pointer until the first value is stored.
#pragma once

#include "base/core/archive/fobjectarchive.h"
#include "base/core/attributes/fattributevalue.h"
#include "base/core/collections/arrays/cmarray.h"
#include "base/core/collections/arrays/cmorderedarray.h"
#include "base/core/streamer/fstreamer.h"

#include <new>
#include <type_traits>

namespace Korvane {

// A holder of one pointer to a container of entries (Attribute: FStringIDAttribute or FIntIDAttribute,
// looked up by Key). The container is made on first need (capacity 0, growth step 10) and owns its
// entries. With CmOrderedArray (the default, and the usual attribute list) the entries stay sorted by
// their keys and are found by binary search; with CmArray they stay in insertion order and are found by
// a linear search. Either way the first of equal keys is found.
//
// The container is reference counted: two holders may share one (share), and each releases its
// reference when it is destroyed.
//
// Options of a new entry: those of FAttributeValue (kOptionNoExport, kOptionNoCopy, kOptionFullObject)
// are passed to the entry; kOptionAppend adds a new entry without looking for one with the same key.
// Ownership kinds of the object setters: 0 a plain pointer; 1 the entry takes over the caller's
// reference; 2 the entry adds its own. With 1 and 2 the entry releases the object when it is
// overwritten or destroyed.
template <class Attribute = FStringIDAttribute, class Key = const char8*, class Container = CmOrderedArray>
class FAttributeList {
public:
    enum ObjectKind : int32 { kPlain = 0, kTakeOver = 1, kAddReference = 2 };

    FAttributeList() = default;
    FAttributeList(const FAttributeList&) = delete;
    FAttributeList& operator=(const FAttributeList&) = delete;
    ~FAttributeList() {
        if (array) array->release();
    }

    // The container, made on first use; null only when it cannot be allocated.
    Container* list() {
        if (!array) {
            array = new (std::nothrow) Container(0, 10);
            if (array) array->setOwnership(true);
        }
        return array;
    }
    // The container as it is (null until first needed).
    Container* getArray() const { return array; }
    int32 count() const { return array ? array->count() : 0; }
    Attribute* at(int32 index) const { return array ? static_cast<Attribute*>(array->at(index)) : nullptr; }

    // Index of the first entry with that key; -1 when none or no container (none is made).
    int32 indexOf(Key key) const {
        if (!array) return -1;
        Attribute probe(key, 0, true); // refers to the caller's key without copying it
        if constexpr (std::is_same_v<Container, CmOrderedArray>) {
            return array->findIndex(&probe);
        } else {
            for (int32 i = 0, n = array->count(); i < n; ++i)
                if (probe.compare(array->at(i)) == 0) return i;
            return -1;
        }
    }
    Attribute* find(Key key) const {
        int32 index = indexOf(key);
        return index >= 0 ? static_cast<Attribute*>(array->at(index)) : nullptr;
    }

    bool setInt(Key key, int64 value, int32 options = 0) {
        Attribute* entry = findOrMake(key, options);
        if (!entry) return false;
        entry->setInt(value);
        return true;
    }
    bool setFloat(Key key, double value, int32 options = 0) {
        Attribute* entry = findOrMake(key, options);
        if (!entry) return false;
        entry->setFloat(value);
        return true;
    }
    // keepPointer: the entry keeps the caller's text (which must outlive it); else it holds a copy.
    bool setString8(Key key, const char8* text, bool keepPointer, int32 options = 0) {
        Attribute* entry = findOrMake(key, options);
        if (!entry) return false;
        entry->setString8(text, keepPointer);
        return true;
    }
    bool setString16(Key key, const char16* text, bool keepPointer, int32 options = 0) {
        Attribute* entry = findOrMake(key, options);
        if (!entry) return false;
        entry->setString16(text, keepPointer);
        return true;
    }
    // A plain pointer, never released and never written; a new entry is also left out of exports.
    bool setMember(Key key, void* pointer, int32 options = 0) {
        Attribute* entry = findOrMake(key, options | FAttributeValue::kOptionNoExport);
        if (!entry) return false;
        entry->setMember(pointer);
        return true;
    }
    // A non-null object replaces the value of the entry (made when missing); a null object removes and
    // releases an existing entry and otherwise changes nothing. The container is made either way.
    bool setObject(Key key, CmObject* object, int32 kind, int32 options = 0) {
        return setPointer(key, object, kind, options,
                          [](Attribute* entry, CmObject* o, uint16 ownership) { entry->setObject(o, ownership); });
    }
    // The same for an interface pointer.
    bool setInterface(Key key, FUnknown* object, int32 kind, int32 options = 0) {
        return setPointer(key, object, kind, options,
                          [](Attribute* entry, FUnknown* o, uint16 ownership) { entry->setInterface(o, ownership); });
    }
    // Removes and releases the first entry with that key; false when there is none.
    bool remove(Key key) {
        int32 index = indexOf(key);
        return index >= 0 && array->removeAt(index);
    }

    // Makes this list a copy of other: a clone of each of other's entries, in order, except those
    // marked not to be copied. When other has no container this list gives up its own as well.
    void assign(const FAttributeList& other) {
        if (&other == this || other.array == array) return;
        if (!other.array) {
            if (array) array->release();
            array = nullptr;
            return;
        }
        Container* own = list();
        if (!own) return;
        own->removeAll();
        for (int32 i = 0, n = other.array->count(); i < n; ++i) {
            auto* entry = static_cast<Attribute*>(other.array->at(i));
            if (!entry || (entry->getFlags() & FAttributeValue::kNoCopy)) continue;
            if (CmObject* copy = entry->clone()) {
                if (!own->add(copy)) copy->release();
            }
        }
    }

    // Makes this holder use other's container (made when other has none), giving up its own.
    void share(FAttributeList& other) {
        if (&other == this) return;
        Container* shared = other.list();
        if (shared == array) return;
        if (shared) shared->addRef();
        if (array) array->release();
        array = shared;
    }

    // Reads entries written by write: a 32-bit count (unreadable counts as 0), then that many entries.
    // A count of 0 or less leaves the list as it is; otherwise the list is emptied first. An entry that
    // fails to read is dropped; the read goes on with the next unless the stream failed (-100) or an
    // entry's flags were unreadable (-97), which end it with false.
    bool read(FObjectArchive& archive) {
        FStreamer* streamer = archive.getStreamer();
        int32 entries = 0;
        if (!streamer || !streamer->readInt32(entries)) entries = 0;
        if (entries <= 0) return true;
        Container* own = list();
        if (!own) return false;
        own->removeAll();
        for (int32 i = 0; i < entries; ++i) {
            auto* entry = new (std::nothrow) Attribute;
            if (!entry) return false;
            if (entry->read(archive)) {
                if (!own->add(entry)) entry->release();
                continue;
            }
            entry->release();
            int32 status = archive.getArchiveStatus();
            if (status == FObjectArchive::kErrorStreamFailed || status == FObjectArchive::kErrorBadRecord) return false;
            archive.resetArchiveError();
        }
        return true;
    }
    // Writes a 32-bit count of the entries that are neither left out of exports nor members, then each
    // of those entries in list order; false as soon as one fails.
    bool write(FObjectArchive& archive) const {
        FStreamer* streamer = archive.getStreamer();
        if (!streamer) return false;
        int32 written = 0;
        for (int32 i = 0, n = count(); i < n; ++i)
            if (isWritten(at(i))) ++written;
        if (!streamer->writeInt32(written)) return false;
        for (int32 i = 0, n = count(); i < n; ++i) {
            Attribute* entry = at(i);
            if (isWritten(entry) && !entry->write(archive)) return false;
        }
        return true;
    }

private:
    static bool isWritten(const Attribute* entry) {
        return entry && !(entry->getFlags() & FAttributeValue::kNoExport) &&
               entry->getKind() != FAttributeValue::kMember;
    }
    static uint16 ownershipOf(int32 kind) {
        if (kind == kTakeOver) return FAttributeValue::kOwned;
        if (kind == kAddReference) return FAttributeValue::kShared;
        return 0;
    }

    // Unless kOptionAppend is given, the entry with that key; else (or when there is none) a new entry
    // with a copy of the key and the options, inserted into the container. Null when none can be made.
    Attribute* findOrMake(Key key, int32 options) {
        Container* own = list();
        if (!own) return nullptr;
        if (!(options & FAttributeValue::kOptionAppend)) {
            if (Attribute* entry = find(key)) return entry;
        }
        auto* entry = new (std::nothrow) Attribute(key, options, false);
        if (!entry) return nullptr;
        if (!own->add(entry)) {
            entry->release();
            return nullptr;
        }
        return entry;
    }

    template <class Pointer, class Store>
    bool setPointer(Key key, Pointer* object, int32 kind, int32 options, Store store) {
        Container* own = list();
        if (!own) return false;
        int32 index = (options & FAttributeValue::kOptionAppend) ? -1 : indexOf(key);
        if (index >= 0) {
            if (object)
                store(static_cast<Attribute*>(own->at(index)), object, ownershipOf(kind));
            else
                own->removeAt(index);
            return true;
        }
        if (!object) return true;
        // Inserted before the object is stored: a refused insertion leaves the caller's reference alone.
        auto* entry = new (std::nothrow) Attribute(key, options, false);
        if (!entry) return false;
        if (!own->add(entry)) {
            entry->release();
            return false;
        }
        store(entry, object, ownershipOf(kind));
        return true;
    }

    Container* array = nullptr;
};

} // namespace Korvane
