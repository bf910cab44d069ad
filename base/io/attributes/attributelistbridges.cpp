#include "base/io/attributes/attributelistbridges.h"

#include "base/core/attributes/fattributes.h"
#include "base/core/attributes/fxmlobject.h"
#include "base/core/text/fstring.h"

#include <cstdio>
#include <cstring>
#include <new>

namespace Korvane {

namespace {

using EntryList = FAttributes::EntryList;
constexpr int32 kAppend = FAttributeValue::kOptionAppend;

const char8* entryNameOr(const char8* name) {
    return name ? name : kAdditionalAttributesName;
}

// The carried name of an identifier: its bytes, lowest first, up to the first zero, when all are ASCII.
void nameOfIdentifier(uint32 identifier, char8 (&name)[32]) {
    for (int32 i = 0; i < 4; ++i)
        name[i] = static_cast<char8>((identifier >> (8 * i)) & 0xFF);
    name[4] = 0;
    // The text must also give the identifier back: a non-zero byte after the first zero one would be lost.
    const auto length = static_cast<int32>(std::strlen(name));
    bool usable = length == 4 || (identifier >> (8 * length)) == 0;
    for (int32 i = 0; usable && i < length; ++i)
        usable = static_cast<uint8>(name[i]) <= 127;
    if (!usable) std::snprintf(name, sizeof name, "IntID:%u", identifier);
}

// The identifier a carried name stands for; false when an "IntID:" name holds no number.
bool identifierOfName(const char8* name, uint32& identifier) {
    if (std::strstr(name, "IntID:")) {
        for (const char8* p = name; *p; ++p) {
            unsigned long long value = 0;
            if (std::sscanf(p, "%llu", &value) == 1) {
                identifier = static_cast<uint32>(value);
                return true;
            }
        }
        return false;
    }
    identifier = 0;
    for (int32 i = 0; i < 4 && name[i]; ++i)
        identifier |= static_cast<uint32>(static_cast<uint8>(name[i])) << (8 * i);
    return true;
}

// Appends one list entry to the nested attributes; false when it is of a kind that is not carried.
template <class Entry> bool carry(FAttributes& nested, const char8* name, Entry& entry, bool textAsWide) {
    EntryList& out = nested.getAttributeList();
    switch (entry.getKind()) {
    case FAttributeValue::kInteger:
        return out.setInt(name, entry.getInt(), kAppend);
    case FAttributeValue::kFloat:
        return out.setFloat(name, entry.getFloat(), kAppend);
    case FAttributeValue::kString:
        if (textAsWide || entry.isWideString()) return out.setString16(name, entry.getString16(), true, kAppend);
        return out.setString8(name, entry.getString8(), true, kAppend);
    case FAttributeValue::kObject:
        return entry.getObject() && out.setObject(name, entry.getObject(), EntryList::kPlain, kAppend);
    default:
        return false;
    }
}

template <class List, class NameOf>
bool storeList(FAttributes& attributes, List& list, const char8* name, bool textAsWide, NameOf nameOf) {
    FAttributes* nested = nullptr;
    for (int32 i = 0, n = list.count(); i < n; ++i) {
        auto* entry = list.at(i);
        if (!entry || (entry->getFlags() & FAttributeValue::kNoExport) || entry->getKind() == FAttributeValue::kMember)
            continue;
        if (!nested) {
            nested = new (std::nothrow) FAttributes;
            if (!nested) return false;
        }
        char8 buffer[32];
        carry(*nested, nameOf(*entry, buffer), *entry, textAsWide);
    }
    if (!nested) return true;
    if (nested->countAttributes() == 0) {
        nested->release();
        return true;
    }
    if (!attributes.getAttributeList().setObject(entryNameOr(name), nested, EntryList::kTakeOver)) nested->release();
    return true;
}

template <class List, class Key> void restoreEntry(List& list, Key key, FStringIDAttribute& entry, int32 flags) {
    switch (entry.getKind()) {
    case FAttributeValue::kInteger:
        list.setInt(key, entry.getInt(), flags);
        break;
    case FAttributeValue::kFloat:
        list.setFloat(key, entry.getFloat(), flags);
        break;
    case FAttributeValue::kString:
        if (entry.isWideString())
            list.setString16(key, entry.getString16(), false, flags);
        else
            list.setString8(key, entry.getString8(), false, flags);
        break;
    case FAttributeValue::kObject: {
        CmObject* object = FXmlObject::resolve(entry.getObject());
        if (!object) break;
        object->addRef();
        if (!list.setObject(key, object, EntryList::kTakeOver, flags)) object->release();
        break;
    }
    default:
        break;
    }
}

} // namespace

bool storeIntIDList(FAttributes& attributes, FIntIDAttributeList& list, const char8* name) {
    return storeList(attributes, list, name, true, [](FIntIDAttribute& entry, char8(&buffer)[32]) {
        nameOfIdentifier(entry.getId(), buffer);
        return static_cast<const char8*>(buffer);
    });
}

bool storeAttributeList(FAttributes& attributes, FAttributeList<>& list, const char8* name) {
    return storeList(attributes, list, name, false, [](FStringIDAttribute& entry, char8(&)[32]) {
        const char8* text = entry.getName().text8();
        return text ? text : "";
    });
}

bool restoreIntIDList(FAttributes& attributes, FIntIDAttributeList& list, const char8* name, bool onlyMissing) {
    FAttributes* nested = attributes.getAttributes(entryNameOr(name));
    if (!nested) return false;
    const int32 flags = list.isEmpty() && !onlyMissing ? kAppend : 0;
    EntryList& entries = nested->getAttributeList();
    for (int32 i = 0, n = entries.count(); i < n; ++i) {
        FStringIDAttribute* entry = entries.at(i);
        const char8* entryName = entry ? entry->getName().text8() : nullptr;
        uint32 identifier = 0;
        if (!entryName || !identifierOfName(entryName, identifier)) continue;
        if (onlyMissing && list.contains(identifier)) continue;
        restoreEntry(list, identifier, *entry, flags);
    }
    return true;
}

bool restoreAttributeList(FAttributes& attributes, FAttributeList<>& list, const char8* name, bool onlyMissing) {
    FAttributes* nested = attributes.getAttributes(entryNameOr(name));
    if (!nested) return false;
    const int32 flags = list.count() == 0 && !onlyMissing ? kAppend : 0;
    EntryList& entries = nested->getAttributeList();
    for (int32 i = 0, n = entries.count(); i < n; ++i) {
        FStringIDAttribute* entry = entries.at(i);
        const char8* entryName = entry ? entry->getName().text8() : nullptr;
        if (!entryName) continue;
        if (onlyMissing && list.indexOf(entryName) >= 0) continue;
        restoreEntry(list, entryName, *entry, flags);
    }
    return true;
}

} // namespace Korvane
