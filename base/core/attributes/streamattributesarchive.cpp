#include "base/core/attributes/streamattributesarchive.h"

#include "base/core/archive/fobjectarchive.h"
#include "base/core/attributes/fattributes.h"
#include "base/core/attributes/fattrlist.h"
#include "base/core/attributes/fxmlobject.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "base/core/text/fstring.h"
#include "base/os/system/codepage.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <type_traits>
#include <unordered_set>
#include <vector>

namespace Korvane {

namespace {

using EntryList = FAttributes::EntryList;

// Depth of the bodies being read or written on this thread, across archives.
thread_local int32 nestingDepth = 0;

class NestingGuard {
public:
    NestingGuard() : entered(nestingDepth < StreamAttributesArchive::kMaxNesting) {
        if (entered) ++nestingDepth;
    }
    ~NestingGuard() {
        if (entered) --nestingDepth;
    }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    bool entered;
};

bool isExactly(const CmObject* object, const char8* className) {
    return classNameEquals(object->className(), className);
}

FXmlInstance* asInstance(CmObject* object) {
    return object && object->isTypeOf(FXmlInstance::staticClassName(), true) ? static_cast<FXmlInstance*>(object)
                                                                             : nullptr;
}

FXmlReference* asReference(CmObject* object) {
    return object && object->isTypeOf(FXmlReference::staticClassName(), true) ? static_cast<FXmlReference*>(object)
                                                                              : nullptr;
}

// A wrapper's own identity, any other object's address.
uint64 identityOf(CmObject* object) {
    if (FXmlObject* wrapper = FXmlObject::castFrom(object)) return wrapper->getIdentity();
    return static_cast<uint64>(reinterpret_cast<std::uintptr_t>(object));
}

// The name objects of the class are stored under: the persistent name of its record, else its class name.
const char8* persistentNameOf(CmObject* object) {
    const MetaClass* record = object->getMetaClass();
    return record ? record->getPersistentName() : object->className();
}

// A text field. Texts written by this program never reach the reader's limit; one that would is refused
// (the write fails) rather than written in a form no reader takes back.
bool writeName(FStreamer& out, const ConstString& name) {
    if (name.isWide()) return writeWideTextUtf8(out, name.text16(), -1);
    return writeText8(out, name.text8(), -1);
}

// A text field into text; on failure the text is left empty.
bool readText(FStreamer& in, FString& text) {
    if (text.readFromStreamer(in)) return true;
    text.remove();
    return false;
}

// Names and class names are 8-bit texts; one stored wide is taken in the ANSI code page.
const char8* asName(FString& text) {
    if (text.isWide() && !text.toMultiByte(Os::kCodePageAnsi)) text.remove();
    const char8* name = text.text8();
    return name ? name : "";
}

// Appends the object as a new entry that takes over the caller's reference; on failure the object is
// released.
bool appendObject(FAttributes& attributes, const char8* name, CmObject* object) {
    if (attributes.getAttributeList().setObject(name, object, EntryList::kTakeOver, FAttributeValue::kOptionAppend))
        return true;
    object->release();
    return false;
}

// Appends a read number to the typed list under the name through the queue operation, which finds or
// makes the list; later numbers go straight into the list found.
template <class List, class Value> class NumberQueue {
public:
    NumberQueue(FAttributes& attributes, const char8* name) : attributes(attributes), name(name) {}

    bool add(Value value) {
        if (list) return list->add(value);
        bool queued = false;
        if constexpr (std::is_same_v<Value, double>)
            queued = attributes.queueFloat(name, value);
        else
            queued = attributes.queueInt(name, value);
        if (!queued) return false;
        FStringIDAttribute* entry = attributes.getAttributeList().find(name);
        CmObject* held = entry ? entry->getObject() : nullptr;
        if (held && held->isTypeOf(List::staticClassName(), true)) list = static_cast<List*>(held);
        return true;
    }

private:
    FAttributes& attributes;
    const char8* name;
    List* list = nullptr;
};

} // namespace

// The objects written so far in one write. Each is kept alive until the write ends: identities are
// addresses, and a temporary object freed during the write must not leave its address to another one,
// which would then be taken for the first.
struct StreamAttributesArchive::WriteState {
    std::unordered_set<const CmObject*> written;
    std::vector<IPtr<CmObject>> kept;

    bool contains(const CmObject* object) const { return written.count(object) != 0; }
    void add(CmObject* object) {
        if (written.insert(object).second) kept.emplace_back(object);
    }
};

// The wrappers made in one read, with the record each was read in (the first instance of an identity is
// the one references are bound to), and the references to be bound. The binder holds references of its
// own, so that wrappers of a nested body dropped on failure can still be bound safely.
//
// All reads go through the input, which notices when the stream runs dry. Once it has, or once a count
// promised more than the stream holds or the nesting limit was hit, nothing read afterwards can be
// trusted: every level fails, also those that would otherwise drop a damaged part and go on.
struct StreamAttributesArchive::ReadState {
    // The stream's typed reads, in its byte order, watching for short reads.
    class Input : public FStreamer {
    public:
        explicit Input(FStream& stream) : FStreamer(stream.byteOrder), stream(stream) {}
        int64 readRaw(void* buffer, int64 size) override {
            const int64 got = stream.readRaw(buffer, size);
            if (got < size) ranDry = true;
            return got;
        }
        int64 writeRaw(const void*, int64) override { return 0; }
        // Only damaged text records skip (their announced bytes): one that lands past the stream's end
        // was cut short, as much as a short read.
        int64 seek(int64 position, int32 mode) override {
            const int64 landed = stream.seek(position, mode);
            if (landed < 0) return landed;
            const int64 end = stream.seek(0, FStreamer::kSeekEnd);
            if (stream.seek(landed, FStreamer::kSeekSet) != landed || (end >= 0 && landed > end)) ranDry = true;
            return landed;
        }
        int64 tell() override { return stream.tell(); }

        FStream& stream;
        bool ranDry = false;
    };

    explicit ReadState(FStream& stream) : input(stream) {}
    bool stopped() const { return aborted || input.ranDry; }

    Input input;
    WrapperBinder wrappers;
    bool aborted = false;
};

StreamAttributesArchive::StreamAttributesArchive(FStream* stream, int32 mode, FObjectArchive* owner)
    : AttributesArchive(stream, mode), owner(owner) {}

StreamAttributesArchive::~StreamAttributesArchive() = default;

FStreamer& StreamAttributesArchive::streamer() {
    return *stream;
}

FStreamer& StreamAttributesArchive::input(ReadState& state) {
    return state.input;
}

int64 StreamAttributesArchive::bytesLeft() {
    const int64 here = stream->tell();
    if (here < 0) return -1;
    const int64 end = stream->seek(0, FStreamer::kSeekEnd);
    const int64 back = stream->seek(here, FStreamer::kSeekSet);
    if (end < 0 || back != here) return -1;
    return end > here ? end - here : 0;
}

bool StreamAttributesArchive::fits(ReadState& state, int32 count, int64 minSize) {
    if (count <= 0) return true;
    const int64 left = bytesLeft();
    if (left < 0 || static_cast<int64>(count) * minSize <= left) return true;
    state.aborted = true;
    return false;
}

//------------------------------------------------------------------------------------------------
// Writing
//------------------------------------------------------------------------------------------------

bool StreamAttributesArchive::write(FAttributes& attributes) {
    if (!stream) return false;
    WriteState state;
    return writeBody(state, attributes);
}

bool StreamAttributesArchive::writeBody(WriteState& state, FAttributes& attributes) {
    NestingGuard guard;
    if (!guard.entered) return false;
    FStreamer& out = streamer();
    EntryList& entries = attributes.getAttributeList();
    const int32 n = entries.count();

    // An object entry without object could not be read back: it is left out (and not counted).
    auto isLeftOut = [](FStringIDAttribute* entry) {
        return entry->getKind() == FAttributeValue::kObject && !entry->getObject();
    };
    int32 count = 0;
    for (int32 i = 0; i < n; ++i) {
        FStringIDAttribute* entry = entries.at(i);
        if (!entry) return false;
        if (!isLeftOut(entry)) ++count;
    }
    if (!out.writeInt32(count)) return false;

    for (int32 i = 0; i < n; ++i) {
        FStringIDAttribute* entry = entries.at(i);
        if (!entry) return false;
        if (isLeftOut(entry)) continue;
        const uint16 kind = entry->getKind();
        if (!writeName(out, entry->getName()) || !out.writeInt16u(kind)) return false;
        bool written = true;
        switch (kind) {
        case FAttributeValue::kInteger:
            written = out.writeInt64(entry->getInt());
            break;
        case FAttributeValue::kFloat:
            written = out.writeDouble(entry->getFloat());
            break;
        case FAttributeValue::kString:
            written = entry->isWideString() ? writeWideTextUtf8(out, entry->getString16(), -1)
                                            : writeText8(out, entry->getString8(), -1);
            break;
        case FAttributeValue::kObject:
            written = writeObjectValue(state, entry->getObject());
            break;
        default: // empty entries, interfaces and plain pointers: name and kind only
            break;
        }
        if (!written) return false;
    }
    return true;
}

bool StreamAttributesArchive::writeObjectValue(WriteState& state, CmObject* object) {
    FStreamer& out = streamer();
    if (isExactly(object, FAttributes::staticClassName()))
        return out.writeInt16u(kTagAttributes) && writeBody(state, *static_cast<FAttributes*>(object));

    if (object->isTypeOf(FAttrList::staticClassName(), true)) {
        for (const char8* listClass :
             {FObjectList::staticClassName(), FSubList::staticClassName(), FIntList::staticClassName(),
              FFloatList::staticClassName(), FStringList::staticClassName()})
            if (isExactly(object, listClass)) return writeListValue(state, object);
        // A list class of another name has no form of its own: it is written as any other object.
    }

    const void* data = nullptr;
    int64 size = 0;
    if (FAttributes::getBinaryBytes(object, data, size)) {
        if (size > std::numeric_limits<int32>::max()) return false; // the size field could not say it
        if (!out.writeInt16u(kTagBuffer) || !out.writeInt32(static_cast<int32>(size))) return false;
        return size == 0 || (data && out.writeRaw(data, size) == size);
    }

    return writeObjectOrReference(state, object);
}

bool StreamAttributesArchive::writeListValue(WriteState& state, CmObject* object) {
    FStreamer& out = streamer();
    auto* list = static_cast<FAttrList*>(object);
    list->setReadPosition(0);
    const int32 m = list->count();
    bool written = true;

    if (isExactly(object, FObjectList::staticClassName())) {
        auto* objects = static_cast<FObjectList*>(object);
        written = out.writeInt16u(kTagObjectList) && out.writeInt32(m);
        for (int32 i = 0; written && i < m; ++i)
            written = writeObjectOrReference(state, objects->at(i));
    } else if (isExactly(object, FSubList::staticClassName())) {
        auto* subList = static_cast<FSubList*>(object);
        written = out.writeInt16u(kTagSubList) && out.writeInt32(m);
        for (int32 i = 0; written && i < m; ++i) {
            FAttributes* nested = FAttributes::castFrom(subList->at(i));
            written = nested ? writeBody(state, *nested) : out.writeInt32(0);
        }
    } else if (isExactly(object, FIntList::staticClassName())) {
        auto* numbers = static_cast<FIntList*>(object);
        written = out.writeInt16u(kTagIntList) && out.writeInt32(m);
        for (int32 i = 0; written && i < m; ++i)
            written = out.writeInt64(numbers->at(i));
    } else if (isExactly(object, FFloatList::staticClassName())) {
        auto* numbers = static_cast<FFloatList*>(object);
        written = out.writeInt16u(kTagFloatList) && out.writeInt32(m);
        for (int32 i = 0; written && i < m; ++i)
            written = out.writeDouble(numbers->at(i));
    } else {
        auto* texts = static_cast<FStringList*>(object);
        written = out.writeInt16u(kTagStringList) && out.writeInt32(m);
        for (int32 i = 0; written && i < m; ++i)
            written = writeWideTextUtf8(out, texts->at(i), -1);
    }

    list->setReadPosition(0);
    return written;
}

bool StreamAttributesArchive::writeObjectOrReference(WriteState& state, CmObject* object) {
    FStreamer& out = streamer();
    // A reference stands for its target (a bounded walk: references to references are not made here,
    // but a chain read from elsewhere must not loop).
    for (int32 hops = 0; hops < 16; ++hops) {
        FXmlReference* reference = asReference(object);
        if (!reference) break;
        object = reference->getTarget();
    }
    if (!object) return out.writeInt16u(kTagReference) && out.writeInt64u(0);
    if (state.contains(object) || asReference(object))
        return out.writeInt16u(kTagReference) && out.writeInt64u(identityOf(object));
    return writeObjectRecord(state, object);
}

bool StreamAttributesArchive::writeObjectRecord(WriteState& state, CmObject* object) {
    state.add(object);

    // Class name, identity and state are gathered first: a record that fails writes nothing.
    const char8* className = nullptr;
    uint64 identity = identityOf(object);
    IPtr<FAttributes> attributes;
    FXmlInstance* instance = asInstance(object);
    if (instance && instance->getStoredAttributes()) {
        className = instance->getStoredClassName();
        attributes = instance->getStoredAttributes();
    } else {
        CmObject* source = instance ? instance->getObject() : object;
        if (!source) return false;
        attributes = IPtr<FAttributes>(new (std::nothrow) FAttributes, false);
        if (!attributes || !source->storeAttributes(*attributes)) return false;
        className = persistentNameOf(source);
    }

    FStreamer& out = streamer();
    return out.writeInt16u(kTagObject) && writeText8(out, className, -1) && out.writeInt64u(identity) &&
           writeBody(state, *attributes);
}

//------------------------------------------------------------------------------------------------
// Reading
//------------------------------------------------------------------------------------------------

bool StreamAttributesArchive::read(FAttributes& attributes) {
    if (!stream) return false;
    ReadState state(*stream);
    if (!readBody(state, attributes)) return false;
    // References that lead back to the object they are part of refer to it without holding it.
    state.wrappers.bind();
    return true;
}

bool StreamAttributesArchive::readBody(ReadState& state, FAttributes& attributes) {
    NestingGuard guard;
    if (!guard.entered) state.aborted = true;
    if (state.stopped()) return false;

    FStreamer& in = input(state);
    EntryList& entries = attributes.getAttributeList();
    int32 count = 0;
    // Every entry takes at least a name count and a kind.
    if (!in.readInt32(count) || !fits(state, count, 6)) return false;

    for (int32 i = 0; i < count; ++i) {
        if (state.stopped()) return false;
        FString nameText;
        readText(in, nameText); // an unreadable name is left empty
        const char8* name = asName(nameText);
        uint16 kind = 0;
        if (!in.readInt16u(kind)) return false;

        switch (kind) {
        case kKindInteger: {
            int64 value = 0;
            if (!in.readInt64(value) || !entries.setInt(name, value, FAttributeValue::kOptionAppend)) return false;
            break;
        }
        case kKindFloat: {
            double value = 0;
            if (!in.readDouble(value) || !entries.setFloat(name, value, FAttributeValue::kOptionAppend)) return false;
            break;
        }
        case kKindText: {
            FString text;
            if (!readText(in, text)) return false;
            // The entry keeps the text up to its first zero: one that starts with a zero is as empty as an
            // empty text (and would be written as one), so it is dropped the same way.
            const bool empty = text.isWide() ? !text.text16() || !text.text16()[0] : !text.text8() || !text.text8()[0];
            if (text.isEmpty() || empty) break;
            bool set = text.isWide() ? entries.setString16(name, text.text16(), false, FAttributeValue::kOptionAppend)
                                     : entries.setString8(name, text.text8(), false, FAttributeValue::kOptionAppend);
            if (!set) return false;
            break;
        }
        case kKindObject:
            if (!readObjectValue(state, attributes, name)) return false;
            break;
        default: // empty entries, interfaces, plain pointers and unknown kinds carry no value: dropped
            break;
        }
    }
    return !state.stopped();
}

bool StreamAttributesArchive::readObjectValue(ReadState& state, FAttributes& attributes, const char8* name) {
    FStreamer& in = input(state);
    uint16 tag = 0;
    if (!in.readInt16u(tag)) return false;

    switch (tag) {
    case kTagAttributes: {
        auto* nested = new (std::nothrow) FAttributes;
        if (!nested) return false;
        if (!readBody(state, *nested)) {
            nested->release(); // dropped; reading goes on
            return !state.stopped();
        }
        if (attributes.setObject(name, nested, true)) return true;
        nested->release();
        return false;
    }

    case kTagSubList: {
        int32 m = 0;
        if (!in.readInt32(m) || !fits(state, m, 4)) return false;
        auto* list = new (std::nothrow) FSubList;
        if (!list) return false;
        for (int32 i = 0; i < m; ++i) {
            auto* nested = new (std::nothrow) FAttributes;
            bool added = nested && readBody(state, *nested) && list->add(nested);
            if (!added) {
                if (nested) nested->release();
                list->release();
                return false;
            }
        }
        return appendObject(attributes, name, list);
    }

    case kTagIntList:
    case kTagFloatList: {
        int32 m = 0;
        if (!in.readInt32(m) || !fits(state, m, 8)) return false;
        NumberQueue<FIntList, int64> integers(attributes, name);
        NumberQueue<FFloatList, double> doubles(attributes, name);
        for (int32 i = 0; i < m; ++i) {
            if (tag == kTagIntList) {
                int64 value = 0;
                if (!in.readInt64(value) || !integers.add(value)) return false;
            } else {
                double value = 0;
                if (!in.readDouble(value) || !doubles.add(value)) return false;
            }
        }
        return true;
    }

    case kTagStringList:
    case kTagUtf8StringList: {
        int32 m = 0;
        if (!in.readInt32(m) || !fits(state, m, 4)) return false;
        auto* list = new (std::nothrow) FStringList(true);
        if (!list) return false;
        const uint32 codePage = tag == kTagUtf8StringList ? Os::kCodePageUtf8 : Os::kCodePageAnsi;
        for (int32 i = 0; i < m; ++i) {
            FString text;
            bool added = readText(in, text) && text.toWideString(codePage);
            if (added) {
                const char16* wide = text.text16();
                added = list->add(wide ? wide : u"");
            }
            if (!added) {
                list->release();
                return false;
            }
        }
        return appendObject(attributes, name, list);
    }

    case kTagBuffer: {
        int32 size = 0;
        if (!in.readInt32(size) || size < 0) return false;
        // Checked against what the stream holds before anything is allocated.
        const int64 left = bytesLeft();
        if (left >= 0 && size > left) {
            state.aborted = true;
            return false;
        }
        auto* memory = new (std::nothrow) FMemoryStream;
        if (!memory) return false;
        bool copied = false;
        if (left >= 0) {
            copied = memory->copyFrom(stream, static_cast<uint32>(size)) && memory->tell() == size;
        } else {
            // A stream that cannot tell its end: the memory grows only with the bytes that arrive.
            uint8 chunk[FStream::kCopyChunkSize];
            int64 total = 0;
            while (total < size) {
                const int64 want = std::min<int64>(sizeof(chunk), size - total);
                const int64 got = stream->readRaw(chunk, want);
                if (got <= 0 || memory->writeRaw(chunk, got) != got) break;
                total += got;
            }
            copied = total == size;
        }
        if (!copied) {
            memory->release();
            state.aborted = true; // the stream ran dry
            return false;
        }
        memory->reset();
        return appendObject(attributes, name, memory);
    }

    case kTagObject: {
        FXmlInstance* instance = readObjectRecord(state);
        if (!instance) return !state.stopped(); // nothing added; reading goes on
        return appendObject(attributes, name, instance);
    }

    case kTagReference: {
        FXmlReference* reference = readReference(state);
        return reference && appendObject(attributes, name, reference);
    }

    case kTagObjectList: {
        int32 m = 0;
        if (!in.readInt32(m) || !fits(state, m, 2)) return false;
        auto* list = new (std::nothrow) FObjectList(true);
        if (!list) return false;
        for (int32 i = 0; i < m; ++i) {
            uint16 elementTag = 0;
            if (!in.readInt16u(elementTag)) {
                list->release();
                return false;
            }
            CmObject* element = nullptr;
            if (elementTag == kTagObject)
                element = readObjectRecord(state);
            else if (elementTag == kTagReference)
                element = readReference(state);
            else
                continue; // nothing read, nothing added
            if (!element || !list->add(element)) {
                if (element) element->release();
                list->release();
                return false;
            }
        }
        return appendObject(attributes, name, list);
    }

    case kTagCreatedObjectList:
    case kTagCreatedObject: {
        const bool single = tag == kTagCreatedObject;
        int32 m = 1;
        // Each element takes at least a class name count and a body count.
        if (!single && (!in.readInt32(m) || !fits(state, m, 8))) return false;
        FObjectList* list = single ? nullptr : new (std::nothrow) FObjectList(true);
        if (!single && !list) return false;
        for (int32 i = 0; i < m; ++i) {
            FString classText;
            if (!readText(in, classText) && !single) {
                list->release();
                return false;
            }
            const char8* className = asName(classText);
            auto* objectState = new (std::nothrow) FAttributes;
            bool bodyRead = objectState && readBody(state, *objectState);
            // The class registry makes the object, which must be one of ours and take the state.
            CmObject* object = bodyRead ? createObjectFromAttributes(className, *objectState) : nullptr;
            if (objectState) objectState->release();
            if (state.stopped() || !objectState) {
                if (object) object->release();
                if (list) list->release();
                return false;
            }
            if (!object) continue;
            if (single) return appendObject(attributes, name, object);
            if (!list->add(object)) {
                object->release();
                list->release();
                return false;
            }
        }
        return single || appendObject(attributes, name, list);
    }

    case kTagOwnerObjectList: {
        if (!owner) return false;
        int32 m = 0;
        // However the owner writes an object, it takes at least a byte.
        if (!in.readInt32(m) || !fits(state, m, 1)) return false;
        auto* list = new (std::nothrow) FObjectList(true);
        if (!list) return false;
        for (int32 i = 0; i < m; ++i) {
            CmObject* object = owner->readObject(nullptr);
            if (object) {
                if (!list->add(object)) {
                    object->release();
                    list->release();
                    return false;
                }
            } else if (owner->getArchiveStatus() == FObjectArchive::kErrorStreamFailed) {
                list->release();
                state.aborted = true;
                return false;
            }
        }
        return appendObject(attributes, name, list);
    }

    case kTagOwnerObject: {
        if (!owner) return false;
        CmObject* object = owner->readObject(nullptr);
        if (!object) {
            if (owner->getArchiveStatus() != FObjectArchive::kErrorStreamFailed) return true;
            state.aborted = true;
            return false;
        }
        if (attributes.setObject(name, object, true)) return true;
        object->release();
        return false;
    }

    default: // an unknown sub-tag: the entry is dropped
        return true;
    }
}

FXmlInstance* StreamAttributesArchive::readObjectRecord(ReadState& state) {
    FStreamer& in = input(state);
    FString classText;
    uint64 identity = 0;
    if (!readText(in, classText) || !in.readInt64u(identity)) return nullptr;
    auto* attributes = new (std::nothrow) FAttributes;
    if (!attributes) return nullptr;
    // Whatever the body holds is read inside this record; the caller places the instance.
    const int32 record = state.wrappers.openRecord();
    if (!readBody(state, *attributes)) {
        state.wrappers.closeRecord(record, nullptr, true);
        attributes->release();
        return nullptr;
    }
    auto* instance = new (std::nothrow) FXmlInstance(identity, asName(classText), attributes);
    if (!instance) {
        state.wrappers.closeRecord(record, nullptr, true);
        attributes->release();
        return nullptr;
    }
    state.wrappers.closeRecord(record, instance, true);
    return instance;
}

FXmlReference* StreamAttributesArchive::readReference(ReadState& state) {
    uint64 identity = 0;
    if (!input(state).readInt64u(identity)) return nullptr;
    auto* reference = new (std::nothrow) FXmlReference(identity);
    if (!reference) return nullptr;
    // Identity 0 is what the writer writes for a reference that stands for no object: it binds to none,
    // not even to a record that happens to carry that identity.
    if (identity != 0) state.wrappers.addReference(reference);
    return reference;
}

} // namespace Korvane
