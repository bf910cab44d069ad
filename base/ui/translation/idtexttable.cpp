#include "base/ui/translation/idtexttable.h"

#include <string_view>

namespace Korvane {

int32 IdTextTable::indexOf(int32 id) {
    const int32 n = count();
    for (int32 i = 0; i < n; ++i)
        if (idAt(i) == id) return i;
    return -1;
}

bool IdTextTable::getNameInto(int32 id, String& name) {
    const char16* text = nameOf(id);
    if (!text) return false;
    name = String(text);
    return true;
}

const char16* IdTextTable::nameOf(int32 id) {
    const int32 index = indexOf(id);
    return index >= 0 ? nameAt(index) : nullptr;
}

const char16* IdTextTable::secondTextOf(int32 id) {
    const int32 index = indexOf(id);
    return index >= 0 ? secondTextAt(index) : nullptr;
}

const char16* IdTextTable::thirdTextOf(int32 id) {
    const int32 index = indexOf(id);
    return index >= 0 ? thirdTextAt(index) : nullptr;
}

int32 IdTextTable::idOf(const char16* name) {
    int32 id = -1;
    return findId(name, id) ? id : -1;
}

bool IdTextTable::findId(const char16* name, int32& id) {
    if (!name) return false;
    const int32 n = count();
    for (int32 i = 0; i < n; ++i) {
        const char16* entryName = nameAt(i);
        if (entryName && std::u16string_view(entryName) == std::u16string_view(name)) {
            id = idAt(i);
            return true;
        }
    }
    return false;
}

const char16* StaticIdTextTable::nameAt(int32 index) {
    if (index < 0 || index >= count() || !entries[index].text) return nullptr;
    return translatedText(*entries[index].text);
}

const char16* StaticIdTextTable::secondTextAt(int32) {
    return nullptr;
}

const char16* StaticIdTextTable::thirdTextAt(int32 index) {
    return nameAt(index);
}

int32 StaticIdTextTable::idAt(int32 index) {
    if (index < 0 || index >= count()) return -1;
    return entries[index].id;
}

} // namespace Korvane
