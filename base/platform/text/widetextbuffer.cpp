#include "base/platform/text/widetextbuffer.h"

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

} // namespace

int32 WideTextBuffer::length() const noexcept {
    int32 n = 0;
    while (n < capacity && buffer[n] != 0)
        ++n;
    return n;
}

WideTextBuffer& WideTextBuffer::assign(const char16* text, int32 count) noexcept {
    if (capacity <= 0) return *this;
    if (!text) {
        buffer[0] = 0;
        buffer[capacity - 1] = 0;
        return *this;
    }
    const int32 limit = count < 0 ? capacity : std::min(count, capacity);
    int32 i = 0;
    for (; i < limit; ++i) {
        buffer[i] = text[i];
        if (text[i] == 0) break;
    }
    if (i < capacity && (i == limit)) buffer[i] = 0; // a shorter count ends the copy too
    buffer[capacity - 1] = 0;
    return *this;
}

WideTextBuffer& WideTextBuffer::append(const char16* text, int32 count) noexcept {
    if (capacity <= 0) return *this;
    const int32 start = length();
    if (text) {
        const int32 room = capacity - start;
        const int32 limit = count < 0 ? room : std::min(count, room);
        int32 i = 0;
        for (; i < limit; ++i) {
            buffer[start + i] = text[i];
            if (text[i] == 0) break;
        }
        if (start + i < capacity && i == limit) buffer[start + i] = 0;
    }
    buffer[capacity - 1] = 0;
    return *this;
}

const WideTextBuffer& WideTextBuffer::copyTo(char16* destination, int32 destinationCapacity) const noexcept {
    if (!destination || destinationCapacity <= 0) return *this;
    const int32 limit = std::min(capacity, destinationCapacity);
    int32 i = 0;
    for (; i < limit; ++i) {
        destination[i] = buffer[i];
        if (buffer[i] == 0) break;
    }
    if (i == limit && i < destinationCapacity) destination[i] = 0;
    destination[destinationCapacity - 1] = 0;
    return *this;
}

WideTextBuffer& WideTextBuffer::assignFrom8(const char8* text, int32 count) noexcept {
    if (capacity <= 0) return *this;
    if (!text) {
        buffer[0] = 0;
        buffer[capacity - 1] = 0;
        return *this;
    }
    const int32 limit = count < 0 ? capacity : std::min(count, capacity);
    int32 i = 0;
    for (; i < limit; ++i) {
        buffer[i] = static_cast<char16>(static_cast<unsigned char>(text[i]));
        if (text[i] == 0) break;
    }
    if (i < capacity && i == limit) buffer[i] = 0;
    buffer[capacity - 1] = 0;
    return *this;
}

const WideTextBuffer& WideTextBuffer::copyTo8(char8* destination, int32 destinationCapacity) const noexcept {
    if (!destination || destinationCapacity <= 0) return *this;
    const int32 limit = std::min(capacity, destinationCapacity);
    int32 i = 0;
    for (; i < limit; ++i) {
        destination[i] = static_cast<char8>(buffer[i] & 0xFF);
        if (buffer[i] == 0) break;
    }
    if (i == limit && i < destinationCapacity) destination[i] = 0;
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

bool WideTextBuffer::scanInt64(int64& value) const noexcept {
    if (capacity <= 0) return false;
    std::unique_ptr<char8[]> narrow(new (std::nothrow) char8[capacity + 1]);
    if (!narrow) return false;
    toNarrow(narrow.get());
    char8* end = nullptr;
    const long long result = std::strtoll(narrow.get(), &end, 10);
    if (end == narrow.get()) return false;
    value = static_cast<int64>(result);
    return true;
}

WideTextBuffer& WideTextBuffer::printInt64(int64 value) noexcept {
    char8 text[32];
    std::snprintf(text, sizeof text, "%" PRId64, value);
    assignAscii(text);
    return *this;
}

bool WideTextBuffer::scanFloat(double& value) const noexcept {
    if (capacity <= 0) return false;
    std::unique_ptr<char8[]> narrow(new (std::nothrow) char8[capacity + 1]);
    if (!narrow) return false;
    toNarrow(narrow.get());
    char8* end = nullptr;
    const double result = std::strtod(narrow.get(), &end);
    if (end == narrow.get()) return false;
    value = result;
    return true;
}

WideTextBuffer& WideTextBuffer::printFloat(double value, int32 precision) noexcept {
    if (capacity <= 0) return *this;
    precision = std::min(precision, kMaxPrecision);
    const int needed = std::snprintf(nullptr, 0, "%.*f", precision, value);
    if (needed < 0) return assign(nullptr);
    std::unique_ptr<char8[]> text(new (std::nothrow) char8[static_cast<size_t>(needed) + 1]);
    if (!text) {
        buffer[0] = 0;
        buffer[capacity - 1] = 0;
        return *this;
    }
    std::snprintf(text.get(), static_cast<size_t>(needed) + 1, "%.*f", precision, value);
    assignAscii(text.get());
    return *this;
}

} // namespace Korvane
