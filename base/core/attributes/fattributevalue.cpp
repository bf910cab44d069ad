#include "base/core/attributes/fattributevalue.h"

#include "base/core/archive/fobjectarchive.h"
#include "base/core/streamer/fstreamer.h"
#include "base/core/values/cmdelegatingunknown.h"
#include "base/core/values/cmstring.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(FAttributeValue, CmObject)
KR_IMPLEMENT_CMOBJECT(FStringIDAttribute, FAttributeValue)
KR_IMPLEMENT_CMOBJECT(FIntIDAttribute, FAttributeValue)

namespace {

uint16 optionFlags(int32 options) {
    uint16 flags = 0;
    if (options & FAttributeValue::kOptionNoExport) flags |= FAttributeValue::kNoExport;
    if (options & FAttributeValue::kOptionNoCopy) flags |= FAttributeValue::kNoCopy;
    if (options & FAttributeValue::kOptionFullObject) flags |= FAttributeValue::kFullObject;
    return flags;
}

// Only one kind bit may be set in a stored flags word; anything else is no value this class can hold.
bool isSingleKind(uint16 kind) {
    return kind == FAttributeValue::kInteger || kind == FAttributeValue::kObject || kind == FAttributeValue::kFloat ||
           kind == FAttributeValue::kString || kind == FAttributeValue::kInterface;
}

} // namespace

//------------------------------------------------------------------------------------------------
// FAttributeValue
//------------------------------------------------------------------------------------------------

FAttributeValue::FAttributeValue(int32 options) : flags(optionFlags(options)) {}

FAttributeValue::FAttributeValue(const FAttributeValue& other) : CmObject(other) {
    copyConstruct(other);
}

FAttributeValue::~FAttributeValue() {
    releaseValue();
}

void FAttributeValue::releaseValue() {
    switch (getKind()) {
    case kObject:
        if (value.object && (flags & kOwnershipMask)) value.object->release();
        break;
    case kInterface:
        if (value.unknown && (flags & kOwnershipMask)) value.unknown->release();
        break;
    case kString:
        if (!(flags & kShared) && value.string) value.string->release();
        break;
    default:
        break;
    }
}

void FAttributeValue::clear() {
    releaseValue();
    value.integer = 0;
}

void FAttributeValue::setInt(int64 newValue) {
    releaseValue();
    value.integer = newValue;
    setFlags(kInteger);
}

void FAttributeValue::setFloat(double newValue) {
    releaseValue();
    value.number = newValue;
    setFlags(kFloat);
}

void FAttributeValue::setObject(CmObject* object, uint16 ownership) {
    if (getKind() == kObject && value.object == object) return;
    releaseValue();
    value.object = object;
    setFlags(static_cast<uint16>(kObject | (ownership & kOwnershipMask)));
    if ((ownership & kShared) && object) object->addRef();
}

void FAttributeValue::setInterface(FUnknown* object, uint16 ownership) {
    if (getKind() == kInterface && value.unknown == object) return;
    releaseValue();
    value.unknown = object;
    setFlags(static_cast<uint16>(kInterface | (ownership & kOwnershipMask)));
    if ((ownership & kShared) && object) object->addRef();
}

void FAttributeValue::setMember(void* pointer) {
    releaseValue();
    value.pointer = pointer;
    setFlags(kMember);
}

void FAttributeValue::setString8(const char8* text, bool keepPointer) {
    if (getKind() != kString) {
        releaseValue();
        if (keepPointer)
            value.text8 = text;
        else
            value.string = new (std::nothrow) CmString(text);
    } else if (flags & kShared) {
        // The borrowed pointer was never ours: simply replaced.
        if (keepPointer)
            value.text8 = text;
        else
            value.string = new (std::nothrow) CmString(text);
    } else if (keepPointer) {
        releaseValue();
        value.text8 = text;
    } else if (value.string) {
        value.string->assignFrom8(text);
    } else {
        value.string = new (std::nothrow) CmString(text);
    }
    setFlags(static_cast<uint16>(kString | (keepPointer ? kShared : 0)));
}

void FAttributeValue::setString16(const char16* text, bool keepPointer) {
    if (getKind() != kString) {
        releaseValue();
        if (keepPointer)
            value.text16 = text;
        else
            value.string = new (std::nothrow) CmString(text);
    } else if (flags & kShared) {
        if (keepPointer)
            value.text16 = text;
        else
            value.string = new (std::nothrow) CmString(text);
    } else if (keepPointer) {
        releaseValue();
        value.text16 = text;
    } else if (value.string) {
        value.string->assignFromWide(text);
    } else {
        value.string = new (std::nothrow) CmString(text);
    }
    setFlags(static_cast<uint16>(kString | kWide | (keepPointer ? kShared : 0)));
}

void FAttributeValue::makeTextOwned() {
    if (getKind() != kString || !(flags & kShared)) return;
    if (flags & kWide)
        setString16(value.text16, false);
    else
        setString8(value.text8, false);
}

CmString* FAttributeValue::textObject() const {
    switch (getKind()) {
    case kString:
        return (flags & kShared) ? nullptr : value.string;
    case kObject:
        if (value.object && value.object->isTypeOf(CmString::staticClassName(), true))
            return static_cast<CmString*>(value.object);
        return nullptr;
    default:
        return nullptr;
    }
}

int64 FAttributeValue::getInt() {
    uint16 kind = getKind();
    if (kind == kInteger) return value.integer;
    int64 result = 0;
    if (kind == kString && (flags & kShared)) {
        if (flags & kWide) {
            if (!ConstString(value.text16).scanInt64(result, 0, true)) result = 0;
            return result;
        }
        makeTextOwned();
    }
    if (CmString* text = textObject()) {
        if (!static_cast<const ConstString&>(*text).scanInt64(result, 0, true)) result = 0;
    }
    return result;
}

double FAttributeValue::getFloat() {
    uint16 kind = getKind();
    if (kind == kFloat) return value.number;
    double result = 0;
    if (kind == kString && (flags & kShared)) {
        if (flags & kWide) {
            if (!ConstString(value.text16).scanFloat(result, 0, true)) result = 0;
            return result;
        }
        makeTextOwned();
    }
    if (CmString* text = textObject()) {
        if (!static_cast<const ConstString&>(*text).scanFloat(result, 0, true)) result = 0;
    }
    return result;
}

const char8* FAttributeValue::getString8() {
    if (getKind() == kString && (flags & kShared)) {
        if (!(flags & kWide)) return value.text8;
        makeTextOwned();
    }
    CmString* text = textObject();
    return text ? static_cast<const String&>(*text).text8() : nullptr;
}

const char16* FAttributeValue::getString16() {
    if (getKind() == kString && (flags & kShared)) {
        if (flags & kWide) return value.text16;
        makeTextOwned();
    }
    CmString* text = textObject();
    return text ? static_cast<const String&>(*text).text16() : nullptr;
}

bool FAttributeValue::isWideString() {
    if (getKind() == kString && (flags & kShared)) return (flags & kWide) != 0;
    CmString* text = textObject();
    return text && static_cast<const ConstString&>(*text).isWide();
}

CmObject* FAttributeValue::resolveObject() const {
    switch (getKind()) {
    case kObject:
        return value.object;
    case kInterface:
        return CmObject::fromUnknown(value.unknown); // the value keeps the object alive
    default:
        return nullptr;
    }
}

CmObject* FAttributeValue::takeObject() {
    if (getKind() != kObject) return nullptr;
    CmObject* object = value.object;
    value.object = nullptr;
    return object;
}

void FAttributeValue::copyConstruct(const FAttributeValue& other) {
    if (&other == this) return;
    releaseValue();
    value.integer = 0;
    flags &= kOptionMask;
    uint16 ownership = other.flags & kOwnershipMask;
    switch (other.getKind()) {
    case kObject:
        if (other.flags & kOwned) {
            // The copy owns a clone of its own (only the clone's one reference, whatever else is set).
            setObject(other.value.object ? other.value.object->clone() : nullptr, kOwned);
        } else {
            setObject(other.value.object, ownership);
        }
        break;
    case kInterface: {
        FUnknown* copied = nullptr;
        if ((other.flags & kOwned) && other.value.unknown) {
            void* answer = nullptr;
            if (other.value.unknown->queryInterface(ICopyable::iid.toTUID(), &answer) == kResultOk && answer) {
                auto* copyable = static_cast<ICopyable*>(answer);
                copied = copyable->copy();
                copyable->release();
            }
        }
        if (copied)
            setInterface(copied, kOwned);
        else
            setInterface(other.value.unknown, kShared); // a reference of its own to the same object
        break;
    }
    case kString:
        if (other.flags & kShared) {
            if (other.flags & kWide)
                setString16(other.value.text16, true);
            else
                setString8(other.value.text8, true);
        } else {
            const String* text = other.value.string;
            if (other.flags & kWide)
                setString16(text ? text->text16() : nullptr, false);
            else
                setString8(text ? text->text8() : nullptr, false);
        }
        break;
    case kInteger:
        setInt(other.value.integer);
        break;
    case kFloat:
        setFloat(other.value.number);
        break;
    case kMember:
        setMember(other.value.pointer);
        break;
    default:
        break;
    }
    flags |= other.flags & kOptionMask;
}

// Stored form: the flags word (unsigned 16-bit, every bit as it is), then by kind: an object through the
// archive (shared unless kFullObject), an interface through a CmDelegatingUnknown written in place, an
// owned text as its CmString object (shared), an integer as signed 64-bit, a float as a double.
// Borrowed texts, members and empty values have no stored form: the flags are written, then false.
bool FAttributeValue::write(FObjectArchive& archive) {
    FStreamer* streamer = archive.getStreamer();
    if (!streamer) return false;
    streamer->writeInt16u(flags);
    switch (getKind()) {
    case kObject:
        archive.writeObject(value.object, !(flags & kFullObject));
        break;
    case kInterface: {
        auto* wrapper = new (std::nothrow) CmDelegatingUnknown(value.unknown);
        if (!wrapper) return false;
        bool written = wrapper->write(archive);
        wrapper->release();
        if (!written) return false;
        break;
    }
    case kString:
        if (flags & kShared) return false;
        archive.writeObject(value.string, true);
        break;
    case kInteger:
        streamer->writeInt64(value.integer);
        break;
    case kFloat:
        streamer->writeDouble(value.number);
        break;
    default:
        return false;
    }
    return archive.getArchiveStatus() == FObjectArchive::kStatusOk;
}

// Meant for an empty value (as the class registry makes it); whatever the value held is released first.
// A flags word that cannot be read or names no single kind is reported as -97 and leaves the value
// empty. Whatever the archive hands over carries a reference the value then holds: an object or an
// interface stored as a plain pointer comes back holding that reference (kShared), and a text always
// comes back owned.
bool FAttributeValue::read(FObjectArchive& archive) {
    releaseValue();
    value.integer = 0;
    FStreamer* streamer = archive.getStreamer();
    uint16 stored = 0;
    if (!streamer || !streamer->readInt16u(stored) || !isSingleKind(stored & kKindMask)) {
        flags = static_cast<uint16>(stored & kOptionMask);
        archive.setArchiveError(FObjectArchive::kErrorBadRecord, nullptr);
        return false;
    }
    flags = stored;
    switch (stored & kKindMask) {
    case kObject:
        value.object = archive.readObject(CmObject::staticClassName(), true);
        if (value.object && !(flags & kOwnershipMask)) flags |= kShared;
        break;
    case kString: {
        CmObject* object = archive.readObject(CmString::staticClassName(), true);
        if (object && !object->isTypeOf(CmString::staticClassName(), true)) {
            object->release();
            object = nullptr;
        }
        value.string = static_cast<CmString*>(object);
        flags &= static_cast<uint16>(~kShared);
        break;
    }
    case kInterface: {
        auto* wrapper = new (std::nothrow) CmDelegatingUnknown;
        if (!wrapper) return false;
        bool ok = wrapper->read(archive);
        FUnknown* wrapped = ok ? wrapper->getWrapped() : nullptr;
        if (wrapped) wrapped->addRef();
        wrapper->release();
        if (!ok) {
            flags = static_cast<uint16>(stored & kOptionMask);
            return false;
        }
        value.unknown = wrapped;
        if (!(flags & kOwnershipMask)) flags |= kShared;
        return true;
    }
    case kInteger:
        streamer->readInt64(value.integer);
        return true;
    case kFloat:
        streamer->readDouble(value.number);
        return true;
    }
    return archive.getArchiveStatus() == FObjectArchive::kStatusOk;
}

//------------------------------------------------------------------------------------------------
// FStringIDAttribute
//------------------------------------------------------------------------------------------------

FStringIDAttribute::FStringIDAttribute(const char8* text, int32 options, bool keepNamePointer)
    : FAttributeValue(options) {
    if (keepNamePointer)
        borrowedName = ConstString(text);
    else if (text)
        name.assignFrom8(text);
}

FStringIDAttribute::FStringIDAttribute(const FStringIDAttribute& other)
    : FAttributeValue(other), name(other.name), borrowedName(other.borrowedName) {}

void FStringIDAttribute::copyConstruct(const FStringIDAttribute& other) {
    if (&other == this) return;
    FAttributeValue::copyConstruct(other);
    name = other.name;
    borrowedName = other.borrowedName;
}

const ConstString& FStringIDAttribute::getName() const {
    return borrowedName.isEmpty() ? static_cast<const ConstString&>(name) : borrowedName;
}

bool FStringIDAttribute::equals(const CmObject* other) const {
    if (!other || !other->isTypeOf(staticClassName(), true)) return CmObject::equals(other);
    return compare(other) == 0;
}

int32 FStringIDAttribute::compare(const CmObject* other) const {
    if (!other || !other->isTypeOf(staticClassName(), true)) return CmObject::compare(other);
    return getName().compare(static_cast<const FStringIDAttribute*>(other)->getName(), ConstString::caseSensitive);
}

bool FStringIDAttribute::write(FObjectArchive& archive) {
    name.writeToStreamer(archive);
    return FAttributeValue::write(archive);
}

bool FStringIDAttribute::read(FObjectArchive& archive) {
    name.readFromStreamer(archive);
    return FAttributeValue::read(archive);
}

//------------------------------------------------------------------------------------------------
// FIntIDAttribute
//------------------------------------------------------------------------------------------------

FIntIDAttribute::FIntIDAttribute(uint32 id, int32 options, bool /*unused*/) : FAttributeValue(options), id(id) {}

FIntIDAttribute::FIntIDAttribute(const FIntIDAttribute& other) : FAttributeValue(other), id(other.id) {}

void FIntIDAttribute::copyConstruct(const FIntIDAttribute& other) {
    if (&other == this) return;
    FAttributeValue::copyConstruct(other);
    id = other.id;
}

bool FIntIDAttribute::equals(const CmObject* other) const {
    if (!other || !other->isTypeOf(staticClassName(), true)) return CmObject::equals(other);
    return id == static_cast<const FIntIDAttribute*>(other)->id;
}

int32 FIntIDAttribute::compare(const CmObject* other) const {
    if (!other || !other->isTypeOf(staticClassName(), true)) return CmObject::compare(other);
    uint32 otherId = static_cast<const FIntIDAttribute*>(other)->id;
    if (id == otherId) return 0;
    return id > otherId ? 1 : -1;
}

bool FIntIDAttribute::write(FObjectArchive& archive) {
    if (FStreamer* streamer = archive.getStreamer()) streamer->writeInt32u(id);
    return FAttributeValue::write(archive);
}

bool FIntIDAttribute::read(FObjectArchive& archive) {
    if (FStreamer* streamer = archive.getStreamer()) streamer->readInt32u(id);
    return FAttributeValue::read(archive);
}

} // namespace Korvane
