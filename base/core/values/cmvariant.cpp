#include "base/core/values/cmvariant.h"

#include "base/core/attributes/attrvariant.h"
#include "base/core/attributes/fattributes.h"
#include "base/core/text/fstring.h"
#include "base/core/values/cmdelegatingunknown.h"
#include "base/core/values/cmstring.h"
#include "base/core/values/cmtime.h"
#include "base/core/values/truncation.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(CmVariant, CmObject)

namespace {

// Own copies of texts, with new[] (the variant's buffers).
char8* copyText8(const char8* text) {
    size_t size = std::strlen(text) + 1;
    auto* copy = new (std::nothrow) char8[size];
    if (copy) std::memcpy(copy, text, size);
    return copy;
}

char16* copyText16(const char16* text) {
    size_t size = ConstString::textLengthWide(text) + 1;
    auto* copy = new (std::nothrow) char16[size];
    if (copy) std::memcpy(copy, text, size * sizeof(char16));
    return copy;
}

constexpr int32 signOf(int32 value) {
    return value > 0 ? 1 : (value < 0 ? -1 : 0);
}

bool isValidTypeWord(uint16 word) {
    switch (word & ~CmVariant::kOwner) {
    case CmVariant::kEmpty:
    case CmVariant::kInteger:
    case CmVariant::kObject:
    case CmVariant::kFloat:
    case CmVariant::kString8:
    case CmVariant::kString16:
        return true;
    default:
        return false;
    }
}

// A date and a time text joined by a blank: the text form of an object holding a moment.
bool timeToString(const CmObject& object, String& out);

} // namespace

//------------------------------------------------------------------------------------------------
// Construction and setting
//------------------------------------------------------------------------------------------------

CmVariant::CmVariant() = default;

CmVariant::CmVariant(int64 value) : type(kInteger) {
    intValue = value;
}

CmVariant::CmVariant(double value) : type(kFloat) {
    floatValue = value;
}

CmVariant::CmVariant(const char16* text) : type(kString16) {
    string16 = text;
}

CmVariant::CmVariant(const CmVariant& other) : CmObject(other) {
    assign(other);
}

CmVariant& CmVariant::operator=(const CmVariant& other) {
    if (&other != this) assign(other);
    return *this;
}

CmVariant::~CmVariant() {
    clear();
}

void CmVariant::clear() {
    if (type & kOwner) {
        switch (getType()) {
        case kString8:
            delete[] string8;
            string8 = nullptr;
            break;
        case kString16:
            delete[] string16;
            string16 = nullptr;
            break;
        case kObject:
            if (object) object->release();
            object = nullptr;
            break;
        default:
            break;
        }
    }
    type = kEmpty;
}

uint16 CmVariant::setString8(const char8* text, bool copy) {
    clear();
    if (copy && text) {
        string8 = copyText8(text);
        type = string8 ? kString8 | kOwner : kString8;
    } else {
        string8 = text;
        type = kString8;
    }
    return type;
}

uint16 CmVariant::setString16(const char16* text, bool copy) {
    clear();
    if (copy && text) {
        string16 = copyText16(text);
        type = string16 ? kString16 | kOwner : kString16;
    } else {
        string16 = text;
        type = kString16;
    }
    return type;
}

void CmVariant::setObject(FUnknown* unknown) {
    clear();
    type = kObject;
    object = nullptr;
    if (!unknown) return;
    object = CmObject::fromUnknown(unknown);
    if (object) return;
    object = new (std::nothrow) CmDelegatingUnknown(unknown);
    type = kObject | kOwner;
}

void CmVariant::setOwner(bool state) {
    type = static_cast<uint16>(state ? type | kOwner : type & ~kOwner);
}

void CmVariant::makeOwned() {
    if (type == kString8 && string8) {
        if (const char8* copy = copyText8(string8)) {
            string8 = copy;
            type = kString8 | kOwner;
        }
    } else if (type == kString16 && string16) {
        if (const char16* copy = copyText16(string16)) {
            string16 = copy;
            type = kString16 | kOwner;
        }
    }
}

void CmVariant::assign(const CmVariant& other) {
    if (&other == this) return;
    clear();
    const uint16 kind = other.getType();
    type = kind;
    intValue = other.intValue;
    switch (kind) {
    case kString8:
        if (other.string8) {
            string8 = copyText8(other.string8);
            if (string8) type |= kOwner;
        }
        break;
    case kString16:
        if (other.string16) {
            string16 = copyText16(other.string16);
            if (string16) type |= kOwner;
        }
        break;
    case kObject:
        if (other.object) {
            object = other.object->clone();
            if (object) type |= kOwner;
        }
        break;
    default:
        break;
    }
}

//------------------------------------------------------------------------------------------------
// Reading
//------------------------------------------------------------------------------------------------

int64 CmVariant::getInt() const {
    switch (getType()) {
    case kInteger:
        return intValue;
    case kFloat:
        return truncateToInt64(floatValue);
    case kString8: {
        int64 value = 0;
        if (!string8 || !ConstString(string8).scanInt64(value, 0, false)) return 0;
        return value;
    }
    case kString16: {
        int64 value = 0;
        if (!string16 || !ConstString(string16).scanInt64(value, 0, true)) return 0;
        return value;
    }
    default:
        return 0;
    }
}

double CmVariant::getFloat() const {
    switch (getType()) {
    case kInteger:
        return static_cast<double>(intValue);
    case kFloat:
        return floatValue;
    case kString8: {
        double value = 0;
        if (!string8 || !ConstString(string8).scanFloat(value, 0, false)) return 0;
        return value;
    }
    case kString16: {
        double value = 0;
        if (!string16 || !ConstString(string16).scanFloat(value, 0, true)) return 0;
        return value;
    }
    default:
        return 0;
    }
}

bool CmVariant::toString(String& out) const {
    switch (getType()) {
    case kString8:
        out.assign8(string8 ? string8 : "");
        return true;
    case kString16:
        out.assignWide(string16 ? string16 : u"");
        return true;
    case kInteger:
        out.printfWide(u"%I64d", intValue);
        return true;
    case kFloat:
        out.printfWide(u"%.2lf", floatValue);
        return true;
    case kObject:
        if (!object) return false;
        if (object->isTypeOf(CmString::staticClassName(), true)) {
            out.assign(*static_cast<const CmString*>(object));
            return true;
        }
        return timeToString(*object, out);
    default:
        return false;
    }
}

CmObject* CmVariant::getObjectOfType(const char8* className) const {
    if (getType() != kObject || !object || !object->isTypeOf(className, true)) return nullptr;
    return object;
}

//------------------------------------------------------------------------------------------------
// AttrVariant
//------------------------------------------------------------------------------------------------

void CmVariant::fromAttrVariant(const AttrVariant& source) {
    clear();
    switch (source.getType()) {
    case AttrVariant::kInteger:
        type = kInteger;
        intValue = source.intValue;
        break;
    case AttrVariant::kFloat:
        type = kFloat;
        floatValue = source.floatValue;
        break;
    case AttrVariant::kString8:
        setString8(source.string8, true);
        break;
    case AttrVariant::kString16:
        setString16(source.string16, true);
        break;
    case AttrVariant::kObject:
        setObject(source.object);
        // An object that is itself a CmObject is held as a plain pointer; when the tagged value owned
        // it, the variant owns it too. (A wrapper made for another interface is owned already.)
        if (object && !isOwned() && source.isOwned()) {
            object->addRef();
            type |= kOwner;
        }
        break;
    default:
        intValue = 0;
        break;
    }
}

AttrVariant CmVariant::toAttrVariant() const {
    switch (getType()) {
    case kInteger:
        return AttrVariant::constructInt(intValue);
    case kFloat:
        return AttrVariant::constructFloat(floatValue);
    case kString8:
        return AttrVariant::fromString8(string8);
    case kString16:
        return AttrVariant::initString16(string16);
    case kObject:
        if (!object) return AttrVariant();
        if (isOwned()) {
            object->addRef();
            return AttrVariant(object, true);
        }
        return AttrVariant(object, false);
    default:
        return AttrVariant();
    }
}

void CmVariant::copyToAttrVariant(AttrVariant& target) const {
    const bool owning = target.isOwned();
    switch (getType()) {
    case kInteger:
        target.setInt(intValue);
        break;
    case kFloat:
        target.setFloat(floatValue);
        break;
    case kString8:
        if (owning && string8) {
            target.assign(AttrVariant::fromString8(string8)); // AttrVariant's copy owns a C-heap copy
        } else {
            target.setString8(string8);
            target.setOwner(owning);
        }
        break;
    case kString16:
        if (owning && string16) {
            target.assign(AttrVariant::initString16(string16)); // AttrVariant's copy owns a C-heap copy
        } else {
            target.setString16(string16);
            target.setOwner(owning);
        }
        break;
    case kObject:
        if (owning && object) object->addRef();
        target.setObject(object);
        target.setOwner(owning);
        break;
    default:
        target.empty();
        break;
    }
}

//------------------------------------------------------------------------------------------------
// Comparison
//------------------------------------------------------------------------------------------------

bool CmVariant::equals(const CmVariant& other) const {
    if (type == kEmpty || other.type == kEmpty) return type == kEmpty && other.type == kEmpty;
    const uint16 kind = getType();
    if (kind != other.getType()) {
        if (isText() && other.isText()) {
            FString a;
            FString b;
            toString(a);
            other.toString(b);
            return a.compare(b, ConstString::caseSensitive) == 0;
        }
        return getFloat() == other.getFloat();
    }
    switch (kind) {
    case kFloat:
        return floatValue == other.floatValue;
    case kString8:
        if (string8 && other.string8) return std::strcmp(string8, other.string8) == 0;
        return (!string8 || !*string8) && (!other.string8 || !*other.string8);
    case kString16:
        return ConstString(string16).compare(ConstString(other.string16), ConstString::caseSensitive) == 0;
    case kObject:
        return object && other.object && object->equals(other.object);
    case kInteger:
        return intValue == other.intValue;
    default:
        return type == other.type;
    }
}

int32 CmVariant::compare(const CmVariant& other) const {
    const uint16 kind = getType();
    if (kind == other.getType()) {
        if (kind == kString8 && string8 && other.string8) return signOf(std::strcmp(string8, other.string8));
        if (kind == kString16 && string16 && other.string16)
            return signOf(ConstString(string16).compare(ConstString(other.string16), ConstString::caseSensitive));
        if (kind == kObject && object && other.object) return signOf(object->compare(other.object));
    } else if (isText() && other.isText()) {
        FString a;
        FString b;
        toString(a);
        other.toString(b);
        return signOf(a.compare(b, ConstString::caseSensitive));
    }
    double a = getFloat();
    double b = other.getFloat();
    if (a == b) return 0;
    return a > b ? 1 : -1;
}

bool CmVariant::equals(const CmObject* other) const {
    if (other && other->isTypeOf(staticClassName(), true)) return equals(*static_cast<const CmVariant*>(other));
    return CmObject::equals(other);
}

int32 CmVariant::compare(const CmObject* other) const {
    if (other && other->isTypeOf(staticClassName(), true)) return compare(*static_cast<const CmVariant*>(other));
    return CmObject::compare(other);
}

//------------------------------------------------------------------------------------------------
// Attributes
//------------------------------------------------------------------------------------------------

bool CmVariant::storeAttributes(FAttributes& attributes) {
    attributes.setInt("type", type);
    switch (getType()) {
    case kFloat:
        attributes.setFloat("fValue", floatValue);
        break;
    case kString8:
        attributes.setString8("str", string8, true);
        break;
    case kString16:
        attributes.setString16("str", string16, true);
        break;
    case kObject:
        if (object) {
            attributes.setObjectIfValid("obj", object, false);
            break;
        }
        [[fallthrough]];
    default:
        attributes.setInt64("lValue", intValue);
        break;
    }
    return true;
}

bool CmVariant::restoreAttributes(FAttributes& attributes) {
    int16 word = 0;
    // A type word from outside that names no kind (or several) could make the value word be taken for
    // a pointer: refused, like a missing one.
    if (!attributes.getInt16("type", word) || !isValidTypeWord(static_cast<uint16>(word))) return false;
    clear();
    type = static_cast<uint16>(word);
    switch (getType()) {
    case kFloat:
        attributes.getDouble("fValue", floatValue);
        break;
    case kString8:
        string8 = attributes.getString8("str");
        setOwner(false);
        makeOwned();
        break;
    case kString16:
        string16 = attributes.getString16("str");
        setOwner(false);
        makeOwned();
        break;
    case kObject:
        object = attributes.getObjectOfType("obj");
        setOwner(true);
        break;
    default:
        attributes.getInt64("lValue", intValue);
        break;
    }
    return true;
}

//------------------------------------------------------------------------------------------------
// Ordering of tagged values
//------------------------------------------------------------------------------------------------

namespace {

int32 compareText8IgnoringCase(const char8* a, const char8* b) {
    for (;; ++a, ++b) {
        auto x = static_cast<uint8>(*a);
        auto y = static_cast<uint8>(*b);
        if (x >= 'A' && x <= 'Z') x = static_cast<uint8>(x + ('a' - 'A'));
        if (y >= 'A' && y <= 'Z') y = static_cast<uint8>(y + ('a' - 'A'));
        if (x != y) return x > y ? 1 : -1;
        if (x == 0) return 0;
    }
}

} // namespace

int32 compareAttrVariants(const AttrVariant& a, const AttrVariant& b) {
    const uint16 kind = a.getType();
    if (kind != b.getType()) return kind > b.getType() ? 1 : -1;
    switch (kind) {
    case AttrVariant::kInteger:
        return a.intValue == b.intValue ? 0 : (a.intValue > b.intValue ? 1 : -1);
    case AttrVariant::kFloat:
        if (a.floatValue > b.floatValue) return 1;
        return a.floatValue < b.floatValue ? -1 : 0;
    case AttrVariant::kString8:
        if (!a.string8 || !b.string8) return a.string8 == b.string8 ? 0 : (a.string8 ? -1 : 1);
        return compareText8IgnoringCase(a.string8, b.string8);
    case AttrVariant::kString16:
        if (!a.string16 || !b.string16) return a.string16 == b.string16 ? 0 : (a.string16 ? -1 : 1);
        return signOf(ConstString(a.string16).compare(ConstString(b.string16), ConstString::caseInsensitive));
    case AttrVariant::kObject: {
        if (a.object == b.object) return 0;
        if (!b.object) return 1;
        if (!a.object) return -1;
        CmObject* x = CmObject::fromUnknown(a.object);
        CmObject* y = CmObject::fromUnknown(b.object);
        if (x == y) return 0;
        if (!x) return 1;
        if (!y) return -1;
        return signOf(x->compare(y));
    }
    default:
        return 0;
    }
}

namespace {

bool timeToString(const CmObject& object, String& out) {
    if (!object.isTypeOf(CmTime::staticClassName(), true)) return false;
    const auto& time = static_cast<const CmTime&>(object);
    FString text;
    time.date().formatText(text, 0); // the short date form
    text.appendFrom8(" ");
    time.formatText(text, true); // with seconds
    out.assign(text);
    return true;
}

} // namespace

} // namespace Korvane
