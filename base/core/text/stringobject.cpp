#include "base/core/text/stringobject.h"

namespace Korvane {

StringObject::~StringObject() = default;

tresult StringObject::queryInterface(const TUID queryIid, void** obj) {
    KR_QUERY_INTERFACE(queryIid, obj, IStringResult)
    KR_QUERY_INTERFACE(queryIid, obj, IString)
    return FObject::queryInterface(queryIid, obj);
}

void StringObject::assign8(const char8* text) {
    assignFrom8(text, -1, true);
}

void StringObject::assignWide(const char16* text) {
    assignFromWide(text, -1, true);
}

const char8* StringObject::text8() {
    return String::text8();
}

const char16* StringObject::text16() {
    return String::text16();
}

void StringObject::adoptBuffer(void* buffer, bool wide) {
    if (wide)
        assignFromWide(static_cast<const char16*>(buffer), -1, true);
    else
        assignFrom8(static_cast<const char8*>(buffer), -1, true);
}

bool StringObject::isWide() {
    return ConstString::isWide();
}

} // namespace Korvane
