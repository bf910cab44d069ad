#include "base/io/xml/attributes/xmlattributesreader.h"

#include "base/core/attributes/fattributes.h"
#include "base/core/attributes/fattrlist.h"
#include "base/core/attributes/fxmlobject.h"
#include "base/core/collections/cmcontainer.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/xml/attributes/xmlattributesarchive.h"
#include "base/io/xml/parser/fxmlattribute.h"
#include "base/os/system/codepage.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

namespace Korvane {

namespace {

using EntryList = FAttributes::EntryList;
constexpr int32 kAppend = FAttributeValue::kOptionAppend;

const char8* findAttribute(CmContainer& attributes, const char8* name) {
    for (int32 i = 0, n = attributes.count(); i < n; ++i) {
        auto* attribute = static_cast<FXmlAttribute*>(attributes.at(i));
        if (attribute && attribute->getName() && std::strcmp(attribute->getName(), name) == 0)
            return attribute->getValue() ? attribute->getValue() : "";
    }
    return nullptr;
}

// The first number found scanning from each character in turn; 0 when there is none.
int64 scanInt64(const char8* text) {
    for (const char8* p = text; p && *p; ++p) {
        long long value = 0;
        if (std::sscanf(p, "%lld", &value) == 1) return static_cast<int64>(value);
    }
    return 0;
}

uint64 scanUInt64(const char8* text) {
    for (const char8* p = text; p && *p; ++p) {
        unsigned long long value = 0;
        if (std::sscanf(p, "%llu", &value) == 1) return static_cast<uint64>(value);
    }
    return 0;
}

double scanDouble(const char8* text) {
    double value = 0;
    if (text && std::sscanf(text, "%lf", &value) == 1) return value;
    return 0;
}

bool isAscii(const char8* text) {
    for (const char8* p = text; *p; ++p)
        if (static_cast<uint8>(*p) > 127) return false;
    return true;
}

// Zero-terminated wide text decoded from the code page; false when the conversion fails.
bool toWide(uint32 codePage, const char8* text, std::u16string& out) {
    const int32 needed = Os::multiByteToWide(codePage, true, text, -1, nullptr, 0);
    if (needed <= 0) return false;
    out.assign(static_cast<size_t>(needed), u'\0');
    if (Os::multiByteToWide(codePage, true, text, -1, out.data(), needed) != needed) return false;
    out.resize(static_cast<size_t>(needed - 1));
    return true;
}

bool isA(CmObject* object, const char8* className) {
    return object && classNameEquals(object->className(), className);
}

bool storeOwned(FAttributes& into, const char8* name, CmObject* object, int32 options) {
    if (into.getAttributeList().setObject(name, object, EntryList::kTakeOver, options)) return true;
    object->release();
    return false;
}

int hexValue(char8 c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

XmlAttributesReader::XmlAttributesReader(FStream* stream, AttributesArchive::RootList* referenceRoots,
                                         AttributesArchive::RootList* contentRoots, const char8* rootFilter,
                                         XmlAttributesArchive* archive)
    : FXmlParser(stream), referenceRoots(referenceRoots), contentRoots(contentRoots), archive(archive),
      rootFilter(rootFilter) {}

XmlAttributesReader::XmlAttributesReader(FStream* stream, FAttributes* target, XmlAttributesArchive* archive)
    : FXmlParser(stream), target(target), archive(archive) {}

XmlAttributesReader::~XmlAttributesReader() = default;

void XmlAttributesReader::setMacEntities(bool on) {
    setFlags(on ? (getFlags() | kMacEntities) : (getFlags() & ~uint32(kMacEntities)));
}

bool XmlAttributesReader::readDocument(const char8* documentName) {
    Context context{kDocument, const_cast<char8*>(documentName)};
    const bool parsed = parse(&context);
    if (!parsed || getErrorCode() != kNoError || !found) return false;
    bindReferences();
    return true;
}

FAttributes* XmlAttributesReader::receiver(Context& context) const {
    if (context.kind == kDocument) return target;
    if (context.kind == kObjectContent || context.kind == kMemberContent || context.kind == kSubListItem)
        return static_cast<FAttributes*>(context.object);
    return nullptr;
}

bool XmlAttributesReader::parseNested(int32 kind, void* object) {
    if (depth >= kMaxDepth) {
        setErrorCode(kMalformed);
        return false;
    }
    Context context{kind, object};
    ++depth;
    const bool ok = parse(&context);
    --depth;
    return ok && getErrorCode() == kNoError;
}

void XmlAttributesReader::addPending(FXmlReference* reference) {
    wrappers.addReference(reference);
}

void XmlAttributesReader::bindReferences() {
    wrappers.bind();
}

bool XmlAttributesReader::startElement(const char8* name, CmContainer& attributes, bool isEmpty, void* userData) {
    if (isSkipping() || isStopped() || !userData) return true;
    return startElementIn(name, attributes, isEmpty, *static_cast<Context*>(userData));
}

bool XmlAttributesReader::startElementIn(const char8* name, CmContainer& attributes, bool isEmpty, Context& context) {
    FAttributes* into = receiver(context);
    if (std::strcmp(name, "int") == 0 || std::strcmp(name, "float") == 0) {
        if (!into) return false;
        const char8* entryName = findAttribute(attributes, "name");
        if (!entryName) return true;
        const char8* value = findAttribute(attributes, "value");
        if (name[0] == 'i') return into->getAttributeList().setInt(entryName, scanInt64(value), kAppend);
        return into->getAttributeList().setFloat(entryName, scanDouble(value), kAppend);
    }
    if (std::strcmp(name, "string") == 0) return readString(attributes, isEmpty, into);
    if (std::strcmp(name, "member") == 0) {
        const char8* entryName = findAttribute(attributes, "name");
        if (!entryName) return true;
        if (!into) return false;
        auto* nested = new (std::nothrow) FAttributes;
        if (!nested) return false;
        if (!isEmpty && !parseNested(kMemberContent, nested)) {
            nested->release();
            return false;
        }
        return storeOwned(*into, entryName, nested, 0);
    }
    if (std::strcmp(name, "list") == 0) {
        const char8* entryName = findAttribute(attributes, "name");
        const char8* type = findAttribute(attributes, "type");
        if (!into || !entryName || !type) return false;
        FAttrList* list = nullptr;
        int32 kind = 0;
        if (std::strcmp(type, "obj") == 0)
            list = new (std::nothrow) FObjectList(true), kind = kObjectItems;
        else if (std::strcmp(type, "list") == 0)
            list = new (std::nothrow) FSubList, kind = kSubListItems;
        else if (std::strcmp(type, "int") == 0)
            list = new (std::nothrow) FIntList, kind = kIntItems;
        else if (std::strcmp(type, "float") == 0)
            list = new (std::nothrow) FFloatList, kind = kFloatItems;
        else if (std::strcmp(type, "string") == 0)
            list = new (std::nothrow) FStringList(true), kind = kStringItems;
        else
            return true;
        if (!list) return false;
        if (!isEmpty && !parseNested(kind, list)) {
            list->release();
            return false;
        }
        return storeOwned(*into, entryName, list, kAppend);
    }
    if (std::strcmp(name, "item") == 0) return readItem(attributes, isEmpty, context);
    if (std::strcmp(name, "bin") == 0) {
        const char8* entryName = findAttribute(attributes, "name");
        if (!entryName || !into) return false;
        auto* memory = new (std::nothrow) FMemoryStream;
        if (!memory) return false;
        pendingDigit = -1;
        if (!isEmpty && !parseNested(kBinaryContent, memory)) {
            memory->release();
            return false;
        }
        memory->seek(0, 0);
        return storeOwned(*into, entryName, memory, kAppend);
    }
    if (std::strcmp(name, "obj") == 0) return readObject(attributes, isEmpty, context);
    if (std::strcmp(name, "rootObjects") == 0) return true;
    if (std::strcmp(name, "root") == 0) {
        // A plain document has no root lists: its roots are passed over.
        if (!referenceRoots || !contentRoots) return isEmpty || skipElement();
        return readRoot(attributes, isEmpty);
    }
    if (context.kind == kDocument) {
        const auto* expected = static_cast<const char8*>(context.object);
        if (expected && std::strcmp(name, expected) == 0) {
            found = true;
            return true;
        }
        setErrorCode(kMalformed);
        return false;
    }
    return false;
}

bool XmlAttributesReader::readString(CmContainer& attributes, bool isEmpty, FAttributes* into) {
    if (!into) return false;
    const char8* entryName = findAttribute(attributes, "name");
    const char8* wideFlag = findAttribute(attributes, "wide");
    const bool wide = wideFlag && (std::strcmp(wideFlag, "true") == 0 || std::strcmp(wideFlag, "1") == 0);
    const char8* value = findAttribute(attributes, "value");
    std::string content;
    bool fromContent = false;
    if (!value && entryName && !isEmpty) {
        if (!readContentText(content)) return false;
        fromContent = true;
    }
    if (!entryName) return true;
    const char8* text = value ? value : content.c_str();
    EntryList& entries = into->getAttributeList();
    if (!*text)
        return wide ? entries.setString16(entryName, u"", false, kAppend)
                    : entries.setString8(entryName, "", false, kAppend);
    if (!wide && !fromContent && isAscii(text)) return entries.setString8(entryName, text, false, kAppend);
    std::u16string decoded;
    if (!toWide(wide ? Os::kCodePageUtf8 : Os::kCodePageAnsi, text, decoded)) return true;
    return entries.setString16(entryName, decoded.c_str(), false, kAppend);
}

bool XmlAttributesReader::readContentText(std::string& text) {
    text.clear();
    if (!parseNested(kStringContent, &text)) return false;
    // The text stands on a line of its own; the line break and indentation before the end tag are
    // layout (the writer escapes line breaks and leading blanks of the text itself).
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
    text.push_back('\0');
    decodeReferences(text.data(), false, nullptr);
    text.resize(std::strlen(text.c_str()));
    return true;
}

bool XmlAttributesReader::readItem(CmContainer& attributes, bool isEmpty, Context& context) {
    const int32 kind = context.kind;
    auto* list = static_cast<CmObject*>(kind >= kIntItems && kind <= kSubListItems ? context.object : nullptr);
    const char8* value = findAttribute(attributes, "value");
    // Only a string item without a value has content (a text too long for the attribute form).
    if (kind >= kIntItems && kind <= kObjectItems && !isEmpty && (kind != kStringItems || value)) return false;
    switch (kind) {
    case kIntItems:
        return isA(list, FIntList::staticClassName()) && static_cast<FIntList*>(list)->add(scanInt64(value));
    case kFloatItems:
        return isA(list, FFloatList::staticClassName()) && static_cast<FFloatList*>(list)->add(scanDouble(value));
    case kStringItems: {
        if (!isA(list, FStringList::staticClassName())) return false;
        std::string content;
        if (!value && !isEmpty) {
            if (!readContentText(content)) return false;
            value = content.c_str();
        }
        if (!value) return true;
        std::u16string decoded;
        if (*value &&
            !toWide(getCodePage() == Os::kCodePageUtf8 ? Os::kCodePageUtf8 : Os::kCodePageAnsi, value, decoded))
            return false;
        return static_cast<FStringList*>(list)->add(decoded.c_str());
    }
    case kObjectItems: {
        if (!isA(list, FObjectList::staticClassName())) return false;
        const int64 identity = scanInt64(value);
        if (identity == 0) return false;
        auto* reference = new (std::nothrow) FXmlReference(static_cast<uint64>(identity));
        if (!reference) return false;
        addPending(reference);
        if (static_cast<FObjectList*>(list)->add(reference)) return true;
        reference->release();
        return false;
    }
    case kSubListItems: {
        if (isEmpty || !isA(list, FSubList::staticClassName())) return false;
        auto* nested = new (std::nothrow) FAttributes;
        if (!nested) return false;
        if (!parseNested(kSubListItem, nested) || !static_cast<FSubList*>(list)->add(nested)) {
            nested->release();
            return false;
        }
        return true;
    }
    default:
        return true;
    }
}

bool XmlAttributesReader::readObject(CmContainer& attributes, bool isEmpty, Context& context) {
    if (attributes.count() == 0) return true;
    const char8* className = findAttribute(attributes, "class");
    const char8* idText = findAttribute(attributes, "ID");
    const char8* entryName = findAttribute(attributes, "name");
    const uint64 identity = idText ? scanUInt64(idText) : 0;
    FAttributes* into = receiver(context);
    auto* objectList =
        context.kind == kObjectItems && isA(static_cast<CmObject*>(context.object), FObjectList::staticClassName())
            ? static_cast<FObjectList*>(context.object)
            : nullptr;

    if (identity != 0 && className) {
        if (wantedIdentity != 0 && wantedIdentity != identity) return isEmpty || skipElement();
        auto* state = new (std::nothrow) FAttributes;
        if (!state) return false;
        // What the content holds is read inside this object.
        const int32 record = wrappers.openRecord();
        if (!isEmpty && !parseNested(kObjectContent, state)) {
            wrappers.closeRecord(record, nullptr, true);
            state->release();
            return false;
        }
        auto* instance = new (std::nothrow) FXmlInstance(identity, className, state);
        if (!instance) {
            wrappers.closeRecord(record, nullptr, true);
            state->release();
            return false;
        }
        // The binder keeps the instance too (references bind to the first instance of an identity).
        wrappers.closeRecord(record, instance, (into && entryName) || objectList);
        bool stored = true;
        if (into && entryName) {
            stored = storeOwned(*into, entryName, instance, kAppend);
        } else if (objectList) {
            stored = objectList->add(instance);
            if (!stored) instance->release();
        } else {
            instance->release(); // only references keep it (or nothing, for a repeated identity)
        }
        if (stored && wantedIdentity != 0 && wantedIdentity == identity && wrappers.countReferences() == 1)
            setStop(true);
        return stored;
    }
    if (identity != 0 && entryName && (into || objectList)) {
        auto* reference = new (std::nothrow) FXmlReference(identity);
        if (!reference) return false;
        addPending(reference);
        if (into) return storeOwned(*into, entryName, reference, kAppend);
        if (objectList->add(reference)) return true;
        reference->release();
        return false;
    }
    if (identity == 0 && className) return isEmpty || skipElement();
    return true;
}

bool XmlAttributesReader::readRoot(CmContainer& attributes, bool isEmpty) {
    const char8* rootName = findAttribute(attributes, "name");
    const char8* idText = findAttribute(attributes, "ID");
    uint64 identity = 0;
    if (idText && idText[0] == '-') {
        identity = static_cast<uint32>(static_cast<int32>(scanInt64(idText)));
    } else if (idText) {
        identity = scanUInt64(idText);
    }
    if (isEmpty) {
        if (!rootName || identity == 0) return false;
        if (rootFilter) {
            if (std::strcmp(rootFilter, rootName) != 0) return true;
            wantedIdentity = identity;
        }
        auto* reference = new (std::nothrow) FXmlReference(identity);
        if (!reference) return false;
        addPending(reference);
        if (referenceRoots->setObject(rootName, reference, EntryList::kTakeOver)) return true;
        reference->release();
        return false;
    }
    if (!rootName) return false;
    auto* state = new (std::nothrow) FAttributes;
    if (!state) return false;
    if (!parseNested(kObjectContent, state)) {
        state->release();
        return false;
    }
    if (contentRoots->setObject(rootName, state, EntryList::kTakeOver)) return true;
    state->release();
    return false;
}

void XmlAttributesReader::characters(const char8* text, int32 length, void* userData) {
    if (!userData) return;
    auto& context = *static_cast<Context*>(userData);
    if (context.kind == kStringContent) {
        static_cast<std::string*>(context.object)->append(text, static_cast<size_t>(length));
        return;
    }
    if (context.kind != kBinaryContent) return;
    auto* memory = static_cast<FMemoryStream*>(context.object);
    if (length == 0) {
        // An unpaired last digit is dropped; the stream goes back to its start when the element ends.
        pendingDigit = -1;
        return;
    }
    for (int32 i = 0; i < length; ++i) {
        const int digit = hexValue(text[i]);
        if (digit < 0) continue;
        if (pendingDigit < 0) {
            pendingDigit = digit;
            continue;
        }
        const auto byte = static_cast<uint8>((pendingDigit << 4) | digit);
        pendingDigit = -1;
        memory->writeRaw(&byte, 1);
    }
}

} // namespace Korvane
