#include "base/core/attributes/attrvariant.h"

#include "base/core/object/funknown.h"

#include <cstdlib>
#include <cstring>

namespace Korvane {

namespace {

char8* duplicateText8(const char8* text) {
    size_t size = std::strlen(text) + 1;
    auto* copy = static_cast<char8*>(std::malloc(size));
    if (copy) std::memcpy(copy, text, size);
    return copy;
}

char16* duplicateText16(const char16* text) {
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    auto* copy = static_cast<char16*>(std::malloc((length + 1) * sizeof(char16)));
    if (copy) {
        std::memcpy(copy, text, length * sizeof(char16));
        copy[length] = 0;
    }
    return copy;
}

} // namespace

AttrVariant::AttrVariant(FUnknown* obj, bool owner) : type(owner ? kObject | kOwner : kObject) {
    object = obj;
}

AttrVariant AttrVariant::constructInt(int64 value) {
    AttrVariant v;
    v.type = kInteger;
    v.intValue = value;
    return v;
}

AttrVariant AttrVariant::constructFloat(double value) {
    AttrVariant v;
    v.type = kFloat;
    v.floatValue = value;
    return v;
}

AttrVariant AttrVariant::fromString8(const char8* text) {
    AttrVariant v;
    v.type = kString8;
    v.string8 = text;
    return v;
}

AttrVariant AttrVariant::initString16(const char16* text) {
    AttrVariant v;
    v.type = kString16;
    v.string16 = text;
    return v;
}

void AttrVariant::copyConstruct(const AttrVariant& other) {
    type = other.type;
    if ((other.type & kString8) && other.string8) {
        string8 = duplicateText8(other.string8);
        // Without memory the copy keeps its kind but holds no text (and so owns nothing).
        setOwner(string8 != nullptr);
    } else if ((other.type & kString16) && other.string16) {
        string16 = duplicateText16(other.string16);
        setOwner(string16 != nullptr);
    } else if ((other.type & kObject) && other.object) {
        object = other.object;
        object->addRef();
        type |= kOwner;
    } else {
        intValue = other.intValue;
    }
}

AttrVariant& AttrVariant::assign(const AttrVariant& other) {
    // Copy before emptying: other may be this value, or may point at the text or object this value owns.
    AttrVariant copy(other);
    empty();
    type = copy.type;
    intValue = copy.intValue;
    copy.type = 0;
    copy.intValue = 0;
    return *this;
}

void AttrVariant::empty() {
    if (type & kOwner) {
        if (type & kString8) {
            if (string8) std::free(const_cast<char8*>(string8));
        } else if (type & kString16) {
            if (string16) std::free(const_cast<char16*>(string16));
        } else if (type & kObject) {
            if (object) object->release();
        }
    }
    type = 0;
    intValue = 0;
}

void AttrVariant::setInt(int64 value) {
    empty();
    type = kInteger;
    intValue = value;
}

void AttrVariant::setFloat(double value) {
    empty();
    type = kFloat;
    floatValue = value;
}

void AttrVariant::setString8(const char8* text) {
    empty();
    type = kString8;
    string8 = text;
}

void AttrVariant::setString16(const char16* text) {
    empty();
    type = kString16;
    string16 = text;
}

void AttrVariant::setObject(FUnknown* obj) {
    empty();
    type = kObject;
    object = obj;
}

void AttrVariant::setOwner(bool state) {
    type = static_cast<uint16>(state ? type | kOwner : type & ~kOwner);
}

} // namespace Korvane
