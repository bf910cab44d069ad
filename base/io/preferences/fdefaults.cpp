#include "base/io/preferences/fdefaults.h"

#include <cctype>
#include <cstring>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(FDefaults, CmObject)

namespace {

int32 compareNames(const String& a, const String& b) {
    const char16* x = a.text16();
    const char16* y = b.text16();
    for (;; ++x, ++y) {
        char16 p = *x, q = *y;
        if (p < 128) p = static_cast<char16>(std::tolower(p));
        if (q < 128) q = static_cast<char16>(std::tolower(q));
        if (p != q) return p < q ? -1 : 1;
        if (!p) return 0;
    }
}

} // namespace

FDefaults::FDefaults(const char8* name, int32 version) : name(name ? name : ""), version(version) {}

FDefaults::FDefaults(const FDefaults& other)
    : CmObject(other), name(other.name), values(other.values), version(other.version) {}

FDefaults::~FDefaults() = default;

bool FDefaults::equals(const CmObject* other) const {
    auto* group = other && other->isTypeOf(staticClassName()) ? static_cast<const FDefaults*>(other) : nullptr;
    return group && compareNames(name, group->name) == 0;
}

int32 FDefaults::compare(const CmObject* other) const {
    auto* group = other && other->isTypeOf(staticClassName()) ? static_cast<const FDefaults*>(other) : nullptr;
    return group ? compareNames(name, group->name) : -1;
}

bool FDefaults::hasName(const char8* text) const {
    return text && std::strcmp(name.text8(), text) == 0;
}

bool FDefaults::storeAttributes(FAttributes& attributes) {
    // The values carried into a set of their own, without those marked as not exported.
    auto* carried = new (std::nothrow) FAttributes(values);
    if (!carried) return false;
    FAttributes::EntryList& list = carried->getAttributeList();
    for (int32 i = list.count() - 1; i >= 0; --i) {
        FStringIDAttribute* entry = list.at(i);
        if (entry && (entry->getFlags() & FAttributeValue::kNoExport)) list.remove(entry->getName().text8());
    }
    attributes.setString("Group", name);
    if (version != 0) attributes.setInt("Version", version);
    return attributes.setObject("Values", carried, true);
}

bool FDefaults::restoreAttributes(FAttributes& attributes) {
    String text;
    if (!attributes.getString("Group", text)) return false;
    // Group names are 8-bit texts in the ANSI code page.
    name.assign(String(text.text8()));
    int32 stored = 0;
    version = attributes.getInt32("Version", stored) ? stored : 0;
    values.removeAll();
    CmObject* object = attributes.getObjectOfType("Values", FAttributes::staticClassName());
    if (FAttributes* stored = FAttributes::castFrom(object)) {
        FAttributes copy(*stored);
        values.restoreAttributes(copy);
    }
    if (object) object->release();
    return true;
}

int32 FDefaults::getInt(const char8* key) {
    int32 value = 0;
    getInt(key, value);
    return value;
}
bool FDefaults::getInt(const char8* key, int32& value) {
    FStringIDAttribute* entry = values.getAttributeList().find(key);
    if (!entry) return false;
    value = static_cast<int32>(entry->getInt());
    return true;
}
bool FDefaults::setInt(const char8* key, int32 value, int32 options) {
    return values.getAttributeList().setInt(key, value, options);
}
bool FDefaults::setIntIfAbsent(const char8* key, int32 value) {
    return !hasKey(key) && setInt(key, value);
}

int64 FDefaults::getInt64(const char8* key) {
    int64 value = 0;
    getInt64(key, value);
    return value;
}
bool FDefaults::getInt64(const char8* key, int64& value) {
    FStringIDAttribute* entry = values.getAttributeList().find(key);
    if (!entry) return false;
    value = entry->getInt();
    return true;
}
bool FDefaults::setInt64(const char8* key, int64 value, int32 options) {
    return values.getAttributeList().setInt(key, value, options);
}
bool FDefaults::setInt64IfAbsent(const char8* key, int64 value) {
    return !hasKey(key) && setInt64(key, value);
}

double FDefaults::getFloat(const char8* key) {
    double value = 0;
    getFloat(key, value);
    return value;
}
bool FDefaults::getFloat(const char8* key, double& value) {
    FStringIDAttribute* entry = values.getAttributeList().find(key);
    if (!entry) return false;
    value = entry->getFloat();
    return true;
}
bool FDefaults::setFloat(const char8* key, double value, int32 options) {
    return values.getAttributeList().setFloat(key, value, options);
}
bool FDefaults::setFloatIfAbsent(const char8* key, double value) {
    return !hasKey(key) && setFloat(key, value);
}

const char8* FDefaults::getString8(const char8* key) {
    FStringIDAttribute* entry = values.getAttributeList().find(key);
    return entry ? entry->getString8() : nullptr;
}
bool FDefaults::getString8(const char8* key, String& value) {
    const char8* text = getString8(key);
    if (!text) return false;
    value.assign(String(text));
    return true;
}
bool FDefaults::setString8(const char8* key, const char8* text, int32 options) {
    return values.getAttributeList().setString8(key, text, false, options);
}
bool FDefaults::setString8IfAbsent(const char8* key, const char8* text) {
    return !hasKey(key) && setString8(key, text);
}

const char16* FDefaults::getString16(const char8* key) {
    FStringIDAttribute* entry = values.getAttributeList().find(key);
    return entry ? entry->getString16() : nullptr;
}
bool FDefaults::getString16(const char8* key, String& value) {
    const char16* text = getString16(key);
    if (!text) return false;
    value.assign(String(text));
    return true;
}
bool FDefaults::setString16(const char8* key, const char16* text, int32 options) {
    return values.getAttributeList().setString16(key, text, false, options);
}
bool FDefaults::setString16IfAbsent(const char8* key, const char16* text) {
    return !hasKey(key) && setString16(key, text);
}

CmObject* FDefaults::getObject(const char8* key, const char8* className) {
    FStringIDAttribute* entry = values.getAttributeList().find(key);
    CmObject* object = entry ? entry->resolveObject() : nullptr;
    if (object && className && !object->isTypeOf(className, true)) return nullptr;
    return object;
}
bool FDefaults::setObject(const char8* key, CmObject* object, int32 options) {
    using List = FAttributes::EntryList;
    return values.getAttributeList().setObject(key, object, List::kTakeOver, options);
}
bool FDefaults::setObjectIfAbsent(const char8* key, CmObject* object) {
    return !hasKey(key) && setObject(key, object);
}

bool FDefaults::hasKey(const char8* key) {
    return values.getAttributeList().find(key) != nullptr;
}
bool FDefaults::removeKey(const char8* key) {
    return values.getAttributeList().remove(key);
}
void FDefaults::clearValues() {
    values.removeAll();
}
bool FDefaults::isEmpty() {
    return values.getAttributeList().count() == 0;
}

} // namespace Korvane
