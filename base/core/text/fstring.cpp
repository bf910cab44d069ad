// String and FString: the owning operations, the in-place width conversions and concatenation.
#include "base/core/text/fstring.h"

#include "base/core/text/textunits.h"
#include "base/os/system/codepage.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Korvane {

namespace {

const char8 kEmpty8[1] = {0};
const char16 kEmpty16[1] = {0};

inline size_t unitSize(bool wide) {
    return wide ? sizeof(char16) : sizeof(char8);
}

// Characters to take from a zero-terminated text: all when n < 0, else at most n (and never past its zero).
template <typename Char> uint32 countTerminated(const Char* text, int32 n) {
    return n < 0 ? TextUnits::length(text) : TextUnits::length(text, static_cast<uint32>(n));
}

} // namespace

//------------------------------------------------------------------------------------------------
// Buffer primitives
//------------------------------------------------------------------------------------------------

void String::freeBuffer() const {
    std::free(buffer);
    buffer = nullptr;
}

bool String::pointsIntoBuffer(const void* p) const {
    if (!buffer || !p) return false;
    auto begin = reinterpret_cast<uintptr_t>(buffer);
    auto end = begin + (static_cast<size_t>(len) + 1) * unitSize(wide);
    auto at = reinterpret_cast<uintptr_t>(p);
    return at >= begin && at < end;
}

bool String::resize(uint32 newLength, bool newWide, bool fill) {
    if (newLength == 0) {
        freeBuffer();
        len = 0;
        wide = newWide;
        return true;
    }
    if (newLength > kMaxLength) return false;
    size_t unit = unitSize(newWide);
    size_t wanted = (static_cast<size_t>(newLength) + 1) * unit;
    bool growing;
    if (buffer) {
        size_t current = (static_cast<size_t>(len) + 1) * unitSize(wide);
        growing = wanted > current;
        if (wanted != current) {
            void* block = std::realloc(buffer, wanted);
            if (!block) return false;
            buffer = block;
            if (!growing) std::memset(static_cast<char*>(buffer) + newLength * unit, 0, unit);
        }
    } else {
        buffer = std::malloc(wanted);
        if (!buffer) return false;
        std::memset(buffer, 0, unit);
        growing = true;
    }
    wide = newWide;
    if (fill && len < newLength) {
        for (uint32 i = len; i < newLength; ++i) {
            if (newWide)
                buffer16()[i] = u' ';
            else
                buffer8()[i] = ' ';
        }
    }
    if (growing) std::memset(static_cast<char*>(buffer) + newLength * unit, 0, unit);
    return true;
}

bool String::storeText(const void* source, uint32 n, bool newWide) {
    if (n == 0) {
        freeBuffer();
        len = 0;
        wide = newWide;
        return true;
    }
    if (n > kMaxLength) return false;
    size_t unit = unitSize(newWide);
    // A new block first, so that a source inside the old block stays readable and failure changes nothing.
    void* block = std::malloc((static_cast<size_t>(n) + 1) * unit);
    if (!block) return false;
    std::memcpy(block, source, n * unit);
    std::memset(static_cast<char*>(block) + n * unit, 0, unit);
    freeBuffer();
    buffer = block;
    len = n;
    wide = newWide;
    return true;
}

bool String::storeFill(char16 unit, uint32 n, bool newWide) {
    if (n == 0) return storeText(nullptr, 0, newWide);
    if (n > kMaxLength) return false;
    void* block = std::malloc((static_cast<size_t>(n) + 1) * unitSize(newWide));
    if (!block) return false;
    if (newWide) {
        std::fill_n(static_cast<char16*>(block), n, unit);
        static_cast<char16*>(block)[n] = 0;
    } else {
        std::memset(block, static_cast<char8>(unit), n);
        static_cast<char8*>(block)[n] = 0;
    }
    freeBuffer();
    buffer = block;
    len = n;
    wide = newWide;
    return true;
}

bool String::growBy(const void* source, uint32 count) {
    if (count == 0) return true;
    uint64 newLength = static_cast<uint64>(len) + count;
    if (newLength > kMaxLength || !resize(static_cast<uint32>(newLength), wide)) return false;
    size_t unit = unitSize(wide);
    std::memcpy(static_cast<char*>(buffer) + len * unit, source, count * unit);
    std::memset(static_cast<char*>(buffer) + newLength * unit, 0, unit);
    len = static_cast<uint32>(newLength);
    return true;
}

bool String::growByFill(char16 unit, uint32 count) {
    if (count == 0) return true;
    uint64 newLength = static_cast<uint64>(len) + count;
    if (newLength > kMaxLength || !resize(static_cast<uint32>(newLength), wide)) return false;
    if (wide) {
        std::fill_n(buffer16() + len, count, unit);
        buffer16()[newLength] = 0;
    } else {
        std::memset(buffer8() + len, static_cast<char8>(unit), count);
        buffer8()[newLength] = 0;
    }
    len = static_cast<uint32>(newLength);
    return true;
}

//------------------------------------------------------------------------------------------------
// Construction and destruction
//------------------------------------------------------------------------------------------------

String::String() {
    wide = 1;
}

String::String(const char8* text, int32 n, bool terminated) {
    assignFrom8(text, n, terminated);
}

String::String(const char16* text, int32 n, bool terminated) {
    wide = 1;
    assignFromWide(text, n, terminated);
}

String::String(const ConstString& other, int32 n) {
    assign(other, n);
}

// The base starts as an empty view: the other's buffer must never be shared.
String::String(const String& other) : ConstString() {
    assign(other, -1);
}

String::String(const AttrVariant& value) {
    wide = 1;
    fromVariant(value);
}

String::~String() {
    freeBuffer();
    len = 0;
    wide = 0;
}

FString::~FString() = default;

//------------------------------------------------------------------------------------------------
// Converting readers
//------------------------------------------------------------------------------------------------

const char8* String::text8() const {
    if (wide) convertToMultiByte(0);
    return (wide || !buffer) ? kEmpty8 : buffer8();
}

const char16* String::text16() const {
    if (!wide) convertToWide(0);
    return (!wide || !buffer) ? kEmpty16 : buffer16();
}

char8 String::getChar8(uint32 index) const {
    if (wide) convertToMultiByte(0);
    return (index < len && buffer && !wide) ? buffer8()[index] : 0;
}

char16 String::getChar16(uint32 index) const {
    if (!wide) convertToWide(0);
    return (index < len && buffer && wide) ? buffer16()[index] : 0;
}

//------------------------------------------------------------------------------------------------
// Assignment
//------------------------------------------------------------------------------------------------

String& String::assign(const ConstString& other, int32 n) {
    const void* source = other.rawBuffer();
    bool otherWide = other.isWide();
    if (!source) {
        storeText(nullptr, 0, otherWide);
        return *this;
    }
    uint32 limit = other.length();
    if (n >= 0 && static_cast<uint32>(n) < limit) limit = static_cast<uint32>(n);
    uint32 count = otherWide ? TextUnits::length(static_cast<const char16*>(source), limit)
                             : TextUnits::length(static_cast<const char8*>(source), limit);
    if (source == buffer && otherWide == isWide() && count == len) return *this;
    storeText(source, count, otherWide);
    return *this;
}

template <typename Char> String& String::assignText(const Char* text, int32 n, bool terminated) {
    constexpr bool textWide = sizeof(Char) == sizeof(char16);
    if (!text) {
        storeText(nullptr, 0, textWide);
        return *this;
    }
    uint32 count;
    if (terminated) {
        count = countTerminated(text, n);
    } else {
        if (n < 0) return *this;
        count = static_cast<uint32>(n);
    }
    if (text == buffer && isWide() == textWide && count == len) return *this;
    storeText(text, count, textWide);
    return *this;
}

String& String::assignFrom8(const char8* text, int32 n, bool terminated) {
    return assignText(text, n, terminated);
}

String& String::assignFromWide(const char16* text, int32 n, bool terminated) {
    return assignText(text, n, terminated);
}

String& String::assignChar8(char8 c, int32 n) {
    if (n >= 0) storeFill(static_cast<uint8>(c), static_cast<uint32>(n), false);
    return *this;
}

String& String::assignCharWide(char16 c, int32 n) {
    if (n >= 0) storeFill(c, static_cast<uint32>(n), true);
    return *this;
}

//------------------------------------------------------------------------------------------------
// Append and insert
//------------------------------------------------------------------------------------------------

String& String::append(const ConstString& other, int32 n) {
    return other.isWide() ? appendFromWide(other.text16(), n) : appendFrom8(other.text8(), n);
}

String& String::appendFrom8(const char8* text, int32 n) {
    if (pointsIntoBuffer(text)) {
        // Appending (part of) the own text: copy it first, the block is about to move.
        String copy(text);
        return appendFrom8(copy.text8(), n);
    }
    if (isEmpty()) return assignFrom8(text, n, true);
    if (!text) return *this;
    if (!wide) {
        growBy(text, countTerminated(text, n));
        return *this;
    }
    String widened(text);
    if (!widened.convertToWide(0)) return *this;
    return appendFromWide(widened.text16(), n);
}

String& String::appendFromWide(const char16* text, int32 n) {
    if (pointsIntoBuffer(text)) {
        String copy(text);
        return appendFromWide(copy.text16(), n);
    }
    if (isEmpty()) return assignFromWide(text, n, true);
    if (!text) return *this;
    if (!wide && !convertToWide(0)) return *this;
    growBy(text, countTerminated(text, n));
    return *this;
}

String& String::appendChar8(char8 c, int32 n) {
    if (n == 1) {
        const char8 single[2] = {c, 0};
        return appendFrom8(single, 1);
    }
    if (n < 1) return *this;
    if (!wide) {
        growByFill(static_cast<uint8>(c), static_cast<uint32>(n));
        return *this;
    }
    char16 unit = 0;
    if (TextUnits::widenChar(c, unit)) growByFill(unit, static_cast<uint32>(n));
    return *this;
}

String& String::appendCharWide(char16 c, int32 n) {
    if (n == 1) {
        const char16 single[2] = {c, 0};
        return appendFromWide(single, 1);
    }
    if (n < 1) return *this;
    if (!wide && !convertToWide(0)) return *this;
    growByFill(c, static_cast<uint32>(n));
    return *this;
}

String& String::insertAt(uint32 index, const ConstString& other, int32 n) {
    return other.isWide() ? insertFromWide(index, other.text16(), n) : insertFrom8(index, other.text8(), n);
}

String& String::insertFrom8(uint32 index, const char8* text, int32 n) {
    if (index > len || !text) return *this;
    if (pointsIntoBuffer(text)) {
        String copy(text);
        return insertFrom8(index, copy.text8(), n);
    }
    if (wide) {
        String widened(text);
        if (!widened.convertToWide(0)) return *this;
        return insertFromWide(index, widened.text16(), n);
    }
    uint32 count = countTerminated(text, n);
    uint64 newLength = static_cast<uint64>(len) + count;
    if (count == 0 || newLength > kMaxLength || !resize(static_cast<uint32>(newLength), false)) return *this;
    std::memmove(buffer8() + index + count, buffer8() + index, len - index);
    std::memcpy(buffer8() + index, text, count);
    buffer8()[newLength] = 0;
    len = static_cast<uint32>(newLength);
    return *this;
}

String& String::insertFromWide(uint32 index, const char16* text, int32 n) {
    if (index > len) return *this;
    if (pointsIntoBuffer(text)) {
        String copy(text);
        return insertFromWide(index, copy.text16(), n);
    }
    // The string becomes wide even when nothing is inserted.
    if (!wide && !convertToWide(0)) return *this;
    if (index > len || !text) return *this;
    uint32 count = countTerminated(text, n);
    uint64 newLength = static_cast<uint64>(len) + count;
    if (count == 0 || newLength > kMaxLength || !resize(static_cast<uint32>(newLength), true)) return *this;
    std::memmove(buffer16() + index + count, buffer16() + index, (len - index) * sizeof(char16));
    std::memcpy(buffer16() + index, text, count * sizeof(char16));
    buffer16()[newLength] = 0;
    len = static_cast<uint32>(newLength);
    return *this;
}

String& String::insertChar8(uint32 index, char8 c) {
    const char8 single[2] = {c, 0};
    return insertFrom8(index, single, 1);
}

//------------------------------------------------------------------------------------------------
// Remove and single characters
//------------------------------------------------------------------------------------------------

String& String::remove(uint32 index, int32 n) {
    if (!buffer || len == 0 || index >= len || n == 0) return *this;
    size_t unit = unitSize(wide);
    uint32 count;
    if (n < 0 || static_cast<uint64>(index) + static_cast<uint32>(n) > len) {
        count = len - index;
    } else {
        count = static_cast<uint32>(n);
        char* base = static_cast<char*>(buffer);
        std::memmove(base + index * unit, base + (index + count) * unit, (len - index - count) * unit);
    }
    if (count == len) {
        freeBuffer();
        len = 0;
        return *this;
    }
    uint32 newLength = len - count;
    // A failed shrink keeps the larger block; the text is terminated either way.
    resize(newLength, wide);
    std::memset(static_cast<char*>(buffer) + newLength * unit, 0, unit);
    len = newLength;
    recountLength();
    return *this;
}

bool String::setChar8(uint32 index, char8 c) {
    if (index == len && c == 0) return true;
    if (index >= len) {
        uint64 target = c == 0 ? index : static_cast<uint64>(index) + 1;
        if (target > kMaxLength || !resize(static_cast<uint32>(target), wide, true)) return false;
        len = static_cast<uint32>(target);
        if (c == 0) return true;
    }
    if (!buffer) return false;
    if (!wide) {
        buffer8()[index] = c;
    } else {
        char16 unit = 0;
        // A byte the code page rejects is not stored; that is no failure.
        if (!TextUnits::widenChar(c, unit)) return true;
        buffer16()[index] = unit;
    }
    if (c == 0) recountLength();
    return true;
}

bool String::setChar16(uint32 index, char16 c) {
    if (index == len && c == 0) return true;
    if (index >= len) {
        uint64 target = c == 0 ? index : static_cast<uint64>(index) + 1;
        if (target > kMaxLength || !resize(static_cast<uint32>(target), wide, true)) return false;
        len = static_cast<uint32>(target);
        if (c == 0) return true;
    }
    if (!buffer) return false;
    if (wide) {
        buffer16()[index] = c;
    } else {
        char8 byte = 0;
        if (!TextUnits::narrowChar(c, byte)) return false;
        buffer8()[index] = byte;
    }
    if (c == 0) recountLength();
    return true;
}

void String::recountLength() {
    if (!buffer)
        len = 0;
    else
        len = TextUnits::clampLength(wide ? TextUnits::length(buffer16()) : std::strlen(buffer8()));
}

//------------------------------------------------------------------------------------------------
// Buffer hand-over
//------------------------------------------------------------------------------------------------

void String::adoptBuffer(void* block, bool newWide) {
    if (block != buffer) freeBuffer();
    buffer = block;
    wide = newWide;
    recountLength();
}

void* String::passBuffer() {
    void* block = buffer;
    buffer = nullptr;
    len = 0;
    return block;
}

void String::takeFrom(String& other) {
    if (&other == this) return;
    freeBuffer();
    buffer = other.buffer;
    len = other.len;
    wide = other.wide;
    other.buffer = nullptr;
    other.len = 0;
}

void String::swapWith(String& other) {
    void* otherBuffer = other.buffer;
    uint32 otherLength = other.len;
    uint32 otherWide = other.wide;
    other.buffer = buffer;
    other.len = len;
    other.wide = wide;
    buffer = otherBuffer;
    len = otherLength;
    wide = otherWide;
}

//------------------------------------------------------------------------------------------------
// Width and representation
//------------------------------------------------------------------------------------------------

bool String::convertToWide(uint32 codePage) const {
    if (wide) return true;
    if (!buffer || len == 0) {
        // No characters: only the width changes (a left-over 8-bit block would be too small).
        freeBuffer();
        len = 0;
        wide = 1;
        return true;
    }
    int32 needed = Os::multiByteToWide(codePage, true, buffer8(), -1, nullptr, 0);
    if (needed <= 0) return false;
    auto* block = static_cast<char16*>(std::malloc((static_cast<size_t>(needed) + 1) * sizeof(char16)));
    if (!block) return false;
    int32 written = Os::multiByteToWide(codePage, true, buffer8(), -1, block, needed + 1);
    if (written < 1) {
        std::free(block);
        return false;
    }
    block[written - 1] = 0;
    freeBuffer();
    buffer = block;
    wide = 1;
    len = TextUnits::clampLength(TextUnits::length(block));
    return true;
}

bool String::convertToMultiByte(uint32 codePage) const {
    if (!wide) {
        if (codePage == 0) return true;
        if (!convertToWide(0)) return false;
    }
    if (buffer && len > 0) {
        int32 needed = Os::wideToMultiByte(codePage, buffer16(), -1, nullptr, 0);
        if (needed <= 0) return false;
        auto* block = static_cast<char8*>(std::malloc(static_cast<size_t>(needed) + 1));
        if (!block) return false;
        int32 written = Os::wideToMultiByte(codePage, buffer16(), -1, block, needed + 1);
        if (written < 1) {
            std::free(block);
            return false;
        }
        block[written - 1] = 0;
        freeBuffer();
        buffer = block;
        len = TextUnits::clampLength(std::strlen(block));
    } else {
        freeBuffer();
        len = 0;
    }
    wide = 0;
    return true;
}

bool String::toWideString(uint32 codePage) {
    return convertToWide(codePage);
}

bool String::toMultiByte(uint32 codePage) {
    return convertToMultiByte(codePage);
}

String& String::assignFromUtf8(const char8* text) {
    assign8(text);
    convertToWide(Os::kCodePageUtf8);
    return *this;
}

char8* String::toLengthPrefixed8(char8* destination) const {
    if (!buffer) {
        destination[0] = 0;
        return destination;
    }
    if (wide) {
        String narrowed(*this);
        if (!narrowed.convertToMultiByte(0)) {
            destination[0] = 0;
            return destination;
        }
        return narrowed.toLengthPrefixed8(destination);
    }
    uint32 k = std::min<uint32>(len, 255);
    destination[0] = static_cast<char8>(k);
    std::memcpy(destination + 1, buffer8(), k);
    destination[k + 1] = buffer8()[k];
    return destination;
}

String& String::fromLengthPrefixed8(const char8* source) {
    freeBuffer();
    len = 0;
    wide = 0;
    if (!source) return *this;
    uint32 k = static_cast<uint8>(source[0]);
    auto* block = static_cast<char8*>(std::malloc(k + 1));
    if (!block) return *this;
    std::memcpy(block, source + 1, k);
    block[k] = 0;
    buffer = block;
    len = k;
    return *this;
}

//------------------------------------------------------------------------------------------------
// Concatenation
//------------------------------------------------------------------------------------------------

String concat(const ConstString& a, const ConstString& b) {
    String result(a);
    result.append(b);
    return result;
}

String concat8(const ConstString& a, const char8* text) {
    String result(a);
    result.appendFrom8(text);
    return result;
}

String concat8First(const char8* text, const ConstString& b) {
    String result(text);
    result.append(b);
    return result;
}

} // namespace Korvane
