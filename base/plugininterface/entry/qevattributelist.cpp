#include "base/plugininterface/entry/qevattributelist.h"

#include "base/core/text/fstring.h"
#include "base/core/text/textunits.h"

#include <algorithm>

namespace Korvane::Qev {

KR_IMPLEMENT_CMOBJECT(QevAttributeList, CmObject)

namespace {
tresult resultOf(bool done) {
    return done ? kResultOk : kResultFalse;
}
} // namespace

QevAttributeList::QevAttributeList(const QevAttributeList& other)
    : CmObject(other), IAttributeList(), attributes(other.attributes) {}

tresult QevAttributeList::queryInterface(const TUID iid, void** obj) {
    KR_QUERY_INTERFACE(iid, obj, IAttributeList)
    return CmObject::queryInterface(iid, obj);
}

tresult QevAttributeList::setInt(AttrID name, int64 value) {
    return resultOf(name && attributes.setInt(name, value));
}

tresult QevAttributeList::getInt(AttrID name, int64& value) {
    AttrVariant stored;
    if (!name || attributes.getValue(name, stored) != kResultOk) return kResultFalse;
    // The value in its stored kind: anything but an integer reads as 0.
    value = stored.getInt();
    return kResultOk;
}

tresult QevAttributeList::setFloat(AttrID name, double value) {
    return resultOf(name && attributes.setFloat(name, value));
}

tresult QevAttributeList::getFloat(AttrID name, double& value) {
    AttrVariant stored;
    if (!name || attributes.getValue(name, stored) != kResultOk) return kResultFalse;
    value = stored.getFloat();
    return kResultOk;
}

tresult QevAttributeList::setString(AttrID name, const TChar* string) {
    return resultOf(name && attributes.setString16(name, string, true));
}

tresult QevAttributeList::getString(AttrID name, TChar* string, uint32 sizeInBytes) {
    if (!string || sizeInBytes < sizeof(TChar)) return kResultFalse;
    const uint32 maxChars = sizeInBytes / sizeof(TChar) - 1;
    String text;
    AttrVariant stored;
    if (name && attributes.getValue(name, stored) == kResultOk) {
        if (stored.getType() == AttrVariant::kString16 && stored.string16)
            text = String(stored.string16);
        else if (stored.getType() == AttrVariant::kString8 && stored.string8)
            text = String(stored.string8);
    }
    const TChar* wide = text.isEmpty() ? nullptr : text.text16();
    const uint32 count = wide ? TextUnits::length(wide, maxChars) : 0;
    std::copy(wide, wide + count, string);
    string[count] = 0;
    return kResultOk;
}

tresult QevAttributeList::setBinary(AttrID name, const void* data, uint32 sizeInBytes) {
    if (!name || (!data && sizeInBytes > 0)) return kResultFalse;
    return resultOf(attributes.setBinaryData(name, data, sizeInBytes, true));
}

tresult QevAttributeList::getBinary(AttrID name, const void*& data, uint32& sizeInBytes) {
    data = name ? attributes.getBinaryPointer(name) : nullptr;
    sizeInBytes = name ? attributes.getBinarySize(name) : 0;
    if (data && sizeInBytes > 0) return kResultOk;
    return kResultFalse;
}

} // namespace Korvane::Qev
