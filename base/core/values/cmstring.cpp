#include "base/core/values/cmstring.h"

#include "base/core/attributes/fattributes.h"
#include "base/core/collections/cmcontainer.h"
#include "base/core/text/textunits.h"

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(CmString, CmObject)

const FString emptyFString;

namespace {

// A count of -1 always means "up to the zero".
inline bool takesToZero(int32 count, bool terminated) {
    return terminated || count < 0;
}

} // namespace

CmString::CmString(const char8* text, int32 count, bool terminated)
    : FString(text, count, takesToZero(count, terminated)) {}

CmString::CmString(const char16* text, int32 count, bool terminated)
    : FString(text, count, takesToZero(count, terminated)) {}

CmString::CmString(const ConstString& source, int32 count) : FString(source, count) {}

CmString::CmString(const AttrVariant& value) {
    fromVariant(value);
}

CmString::CmString(const CmString& other) : CmObject(other), FString(other), IStringResult(), IString() {}

CmString::~CmString() = default;

tresult CmString::queryInterface(const TUID queryIid, void** obj) {
    KR_QUERY_INTERFACE(queryIid, obj, IStringResult)
    KR_QUERY_INTERFACE(queryIid, obj, IString)
    return CmObject::queryInterface(queryIid, obj);
}

bool CmString::equals(const CmObject* other) const {
    if (other && other->isTypeOf(staticClassName(), true))
        return ConstString::compare(*static_cast<const CmString*>(other), caseSensitive) == 0;
    return CmObject::equals(other);
}

int32 CmString::compare(const CmObject* other) const {
    if (other && other->isTypeOf(staticClassName(), true))
        return ConstString::compare(*static_cast<const CmString*>(other), caseSensitive);
    return CmObject::compare(other);
}

uint32 CmString::hash(uint32 size) const {
    if (!buffer || size == 0) return 0;
    return wide ? hashStringWide(buffer16(), size) : hashString8(buffer8(), size);
}

bool CmString::read(FObjectArchive& archive) {
    return readFromStreamer(archive);
}

bool CmString::write(FObjectArchive& archive) {
    return writeToStreamer(archive);
}

bool CmString::storeAttributes(FAttributes& attributes) {
    return attributes.setString("s", *this, true);
}

bool CmString::restoreAttributes(FAttributes& attributes) {
    return attributes.getString("s", *this);
}

void CmString::assign8(const char8* text) {
    assignFrom8(text, -1, true);
}

void CmString::assignWide(const char16* text) {
    assignFromWide(text, -1, true);
}

const char8* CmString::text8() {
    return String::text8();
}

const char16* CmString::text16() {
    return String::text16();
}

void CmString::adoptBuffer(void* block, bool wideText) {
    String::adoptBuffer(block, wideText);
}

bool CmString::isWide() {
    return ConstString::isWide();
}

//------------------------------------------------------------------------------------------------
// Splitting
//------------------------------------------------------------------------------------------------

namespace {

// Adds a CmString holding count characters of the text from start, trimmed when asked; an empty piece
// is dropped unless keepEmpty is set. A piece the container refuses is released again.
template <typename Char>
void addPiece(CmContainer& container, const Char* text, uint32 start, uint32 count, bool trim, bool keepEmpty) {
    auto* piece = new (std::nothrow) CmString(text + start, static_cast<int32>(count), false);
    if (!piece) return;
    if (trim) piece->trim(String::whiteSpace);
    if ((piece->isEmpty() && !keepEmpty) || !container.add(piece)) piece->release();
}

template <typename Char>
int32 splitText(const Char* text, CmContainer& container, Char separator, bool trim, bool dropEmptyLast) {
    container.setOwnership(true);
    uint32 length = text ? TextUnits::clampLength(TextUnits::length(text)) : 0;
    uint32 start = 0;
    for (uint32 i = 0; i < length; ++i) {
        if (text[i] != separator) continue;
        addPiece(container, text, start, i - start, trim, false);
        start = i + 1;
    }
    static constexpr Char kEmpty[1] = {0};
    addPiece(container, text ? text : kEmpty, start, length - start, trim, !dropEmptyLast);
    return container.count();
}

} // namespace

int32 splitTextToStrings(const char8* text, CmContainer& container, char8 separator, bool trim, bool dropEmptyLast) {
    return splitText(text, container, separator, trim, dropEmptyLast);
}

int32 splitTextToStrings(const char16* text, CmContainer& container, char16 separator, bool trim, bool dropEmptyLast) {
    return splitText(text, container, separator, trim, dropEmptyLast);
}

} // namespace Korvane
