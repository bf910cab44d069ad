#include "base/core/values/cmtokens.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(CmTokens, CmObject)

namespace {

bool isDelimiter(char16 c, const char16* delimiters) {
    for (; *delimiters; ++delimiters)
        if (*delimiters == c) return true;
    return false;
}

} // namespace

CmTokens::CmTokens() : CmTokens(nullptr) {}

CmTokens::CmTokens(const char16* text) : source(text ? text : u"") {
    token.assignWide(u"");
}

CmTokens::CmTokens(const CmTokens& other)
    : CmObject(other), source(other.source), token(other.token), lastDelimiter(other.lastDelimiter) {}

CmTokens& CmTokens::operator=(const CmTokens& other) {
    if (&other == this) return *this;
    source.assign(other.source);
    token.assign(other.token);
    position = 0;
    lastDelimiter = other.lastDelimiter;
    return *this;
}

CmTokens::~CmTokens() = default;

const char16* CmTokens::nextToken(const char16* delimiters) {
    if (!delimiters) delimiters = u"";
    const char16* start = source.text16();
    const int32 length = static_cast<int32>(source.length());
    if (position >= length) {
        token.assignWide(u"");
        lastDelimiter = 0;
        return token.text16();
    }

    while (position < length && isDelimiter(start[position], delimiters))
        ++position;
    if (position >= length) {
        token.assignWide(u"");
        return token.text16();
    }

    int32 end = position;
    while (end < length && !isDelimiter(start[end], delimiters))
        ++end;
    lastDelimiter = end < length ? start[end] : char16(0);
    source.extract(token, static_cast<uint32>(position), end - position);
    position = end;
    return token.text16();
}

void CmTokens::reset() {
    position = 0;
}

bool CmTokens::equals(const CmObject* other) const {
    if (other && other->isTypeOf(staticClassName(), true))
        return source.equals(&static_cast<const CmTokens*>(other)->source);
    return CmObject::equals(other);
}

int32 CmTokens::compare(const CmObject* other) const {
    if (other && other->isTypeOf(staticClassName(), true))
        return source.compare(&static_cast<const CmTokens*>(other)->source);
    return CmObject::compare(other);
}

uint32 CmTokens::hash(uint32 size) const {
    return source.hash(size);
}

} // namespace Korvane
