#include "base/platform/text/widetextbuffer.h"

#include "base/core/text/textunits.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>

namespace Korvane {

namespace {

// Decimals beyond this cannot show in a fixed field; the bound keeps the formatter's output small.
constexpr int32 kMaxPrecision = 400;

char16 sameUnit(char16 c) noexcept {
    return c;
}

// Copies at most limit units of text into destination (room units), each through convert, stopping
// after the text's terminator. A copy that the limit ends gets a zero after it where there is room.
template <typename To, typename From, typename Convert>
void copyUnits(To* destination, int32 room, const From* text, int32 limit, Convert convert) noexcept {
    int32 i = 0;
    for (; i < limit; ++i) {
        destination[i] = convert(text[i]);
        if (text[i] == 0) break;
    }
    if (i == limit && i < room) destination[i] = 0;
}

// assign and assignFrom8 on a buffer of capacity units (at least 1): a null text gives the empty text.
// The last unit is always zero afterwards.
template <typename From, typename Convert>
void assignBounded(char16* buffer, int32 capacity, const From* text, int32 count, Convert convert) noexcept {
    if (!text)
        buffer[0] = 0;
    else
        copyUnits(buffer, capacity, text, count < 0 ? capacity : std::min(count, capacity), convert);
    buffer[capacity - 1] = 0;
}

} // namespace

int32 WideTextBuffer::length() const noexcept {
    return capacity > 0 ? static_cast<int32>(TextUnits::length(buffer, static_cast<uint32>(capacity))) : 0;
}

WideTextBuffer& WideTextBuffer::assign(const char16* text, int32 count) noexcept {
    if (capacity > 0) assignBounded(buffer, capacity, text, count, sameUnit);
    return *this;
}

WideTextBuffer& WideTextBuffer::append(const char16* text, int32 count) noexcept {
    if (capacity <= 0) return *this;
    const int32 start = length();
    if (text) {
        const int32 room = capacity - start;
        copyUnits(buffer + start, room, text, count < 0 ? room : std::min(count, room), sameUnit);
    }
    buffer[capacity - 1] = 0;
    return *this;
}

const WideTextBuffer& WideTextBuffer::copyTo(char16* destination, int32 destinationCapacity) const noexcept {
    if (!destination || destinationCapacity <= 0) return *this;
    copyUnits(destination, destinationCapacity, buffer, std::min(capacity, destinationCapacity), sameUnit);
    destination[destinationCapacity - 1] = 0;
    return *this;
}

WideTextBuffer& WideTextBuffer::assignFrom8(const char8* text, int32 count) noexcept {
    if (capacity > 0)
        assignBounded(buffer, capacity, text, count,
                      [](char8 c) { return static_cast<char16>(static_cast<unsigned char>(c)); });
    return *this;
}

const WideTextBuffer& WideTextBuffer::copyTo8(char8* destination, int32 destinationCapacity) const noexcept {
    if (!destination || destinationCapacity <= 0) return *this;
    copyUnits(destination, destinationCapacity, buffer, std::min(capacity, destinationCapacity),
              [](char16 c) { return static_cast<char8>(c & 0xFF); });
    destination[destinationCapacity - 1] = 0;
    return *this;
}

void WideTextBuffer::toNarrow(char8* destination) const noexcept {
    int32 i = 0;
    for (; i < capacity && buffer[i] != 0; ++i)
        destination[i] = buffer[i] < 0x80 ? static_cast<char8>(buffer[i]) : '?';
    destination[i] = 0;
}

void WideTextBuffer::assignAscii(const char8* text) noexcept {
    assignFrom8(text);
}

template <typename Number, typename Parse> bool WideTextBuffer::scanNumber(Number& value, Parse parse) const noexcept {
    if (capacity <= 0) return false;
    std::unique_ptr<char8[]> narrow(new (std::nothrow) char8[capacity + 1]);
    if (!narrow) return false;
    toNarrow(narrow.get());
    char8* end = nullptr;
    const auto result = parse(narrow.get(), &end);
    if (end == narrow.get()) return false;
    value = static_cast<Number>(result);
    return true;
}

bool WideTextBuffer::scanInt64(int64& value) const noexcept {
    return scanNumber(value, [](const char8* text, char8** end) { return std::strtoll(text, end, 10); });
}

WideTextBuffer& WideTextBuffer::printInt64(int64 value) noexcept {
    char8 text[32];
    std::snprintf(text, sizeof text, "%" PRId64, value);
    assignAscii(text);
    return *this;
}

bool WideTextBuffer::scanFloat(double& value) const noexcept {
    return scanNumber(value, [](const char8* text, char8** end) { return std::strtod(text, end); });
}

WideTextBuffer& WideTextBuffer::printFloat(double value, int32 precision) noexcept {
    if (capacity <= 0) return *this;
    precision = std::min(precision, kMaxPrecision);
    const int needed = std::snprintf(nullptr, 0, "%.*f", precision, value);
    if (needed < 0) return assign(nullptr);
    std::unique_ptr<char8[]> text(new (std::nothrow) char8[static_cast<size_t>(needed) + 1]);
    if (!text) return assign(nullptr);
    std::snprintf(text.get(), static_cast<size_t>(needed) + 1, "%.*f", precision, value);
    assignAscii(text.get());
    return *this;
}

} // namespace Korvane
