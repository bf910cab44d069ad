#include "base/core/attributes/fattrlist.h"

#include <new>

namespace Korvane {

KR_IMPLEMENT_ABSTRACT_CMOBJECT(FAttrList, CmObject)
KR_IMPLEMENT_CMOBJECT(FIntList, FAttrList)
KR_IMPLEMENT_CMOBJECT(FFloatList, FAttrList)
KR_IMPLEMENT_CMOBJECT(FStringList, FAttrList)
KR_IMPLEMENT_CMOBJECT(FObjectList, FAttrList)
KR_IMPLEMENT_CMOBJECT(FSubList, FAttrList)
KR_IMPLEMENT_CMOBJECT(FAttrBuffer, CmObject)

namespace {

char16* copyText(const char16* text) {
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    auto* copy = new (std::nothrow) char16[length + 1];
    if (copy) {
        for (size_t i = 0; i <= length; ++i)
            copy[i] = text[i];
    }
    return copy;
}

} // namespace

FAttrList::~FAttrList() = default;

int32 FAttrList::nextReadIndex() {
    int32 index = readPosition;
    if (index < 0 || index >= count()) {
        readPosition = 0;
        return -1;
    }
    readPosition = index + 1;
    return index;
}

FIntList::~FIntList() = default;
FFloatList::~FFloatList() = default;
FObjectList::~FObjectList() = default;
FSubList::~FSubList() = default;
FAttrBuffer::~FAttrBuffer() = default;

FStringList::FStringList(const FStringList& other) : FAttrList(other), ownsTexts(true) {
    readPosition = 0;
    const auto& source = other.texts;
    for (int32 i = 0, n = source.count(); i < n; ++i)
        if (const char16* text = source.at(i)) add(text);
}

FStringList::~FStringList() {
    if (ownsTexts) {
        for (int32 i = 0, n = texts.count(); i < n; ++i)
            delete[] texts.at(i);
    }
}

bool FStringList::add(const char16* text) {
    if (!text) return false;
    if (!ownsTexts) return texts.add(const_cast<char16*>(text));
    char16* copy = copyText(text);
    if (!copy) return false;
    if (texts.add(copy)) return true;
    delete[] copy;
    return false;
}

bool FStringList::adopt(char16* text) {
    if (!text || !ownsTexts) return false;
    return texts.add(text);
}

} // namespace Korvane
