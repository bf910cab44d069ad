// Field access of ConstString: the text split at a separator.
#include "base/core/text/constring.h"
#include "base/core/text/fstring.h"

namespace Korvane {

namespace {

// Start and length of field number index, or false when there are fewer fields.
bool findField(const ConstString& text, const ConstString& separator, int32 index, int32& start, int32& count) {
    if (index < 0) return false;
    const int32 length = static_cast<int32>(text.length());
    const int32 step = static_cast<int32>(separator.length());
    start = 0;
    for (int32 field = 0;; ++field) {
        // An empty separator splits nothing: the whole text is the one field.
        const int32 next = step > 0 && start <= length ? text.findNext(start, separator) : -1;
        if (field == index) {
            count = (next < 0 ? length : next) - start;
            return true;
        }
        if (next < 0) return false;
        start = next + step;
    }
}

} // namespace

bool ConstString::extractField(const ConstString& separator, int32 index, String& result) const {
    int32 start = 0;
    int32 count = 0;
    if (!findField(*this, separator, index, start, count)) return false;
    result.assign(ConstString(""));
    if (count > 0) extract(result, static_cast<uint32>(start), count);
    return true;
}

bool ConstString::hasField(const ConstString& value, const ConstString& separator) const {
    for (int32 index = 0;; ++index) {
        String field;
        if (!extractField(separator, index, field)) return false;
        field.trim();
        if (field.compare(value) == 0) return true;
    }
}

} // namespace Korvane
