#include "base/core/streamer/buffer.h"

#include "base/core/text/fstring.h"
#include "base/core/text/textunits.h"
#include "base/os/system/codepage.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace Korvane {

namespace {

int hexValue(char8 c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

} // namespace

Buffer::Buffer() = default;

Buffer::Buffer(const void* bytes, uint32 n) {
    if (n == 0) return;
    memory = static_cast<uint8*>(std::malloc(n));
    if (!memory) return;
    if (bytes) std::memcpy(memory, bytes, n);
    memorySize = fillSize = n;
}

Buffer::Buffer(uint32 n, uint8 byte) {
    if (n == 0) return;
    memory = static_cast<uint8*>(std::malloc(n));
    if (!memory) return;
    std::memset(memory, byte, n);
    memorySize = n;
}

Buffer::Buffer(uint32 n) {
    if (n == 0) return;
    memory = static_cast<uint8*>(std::malloc(n));
    if (memory) memorySize = n;
}

Buffer::Buffer(const Buffer& other) : growthStep(other.growthStep) {
    if (other.memorySize == 0) return;
    memory = static_cast<uint8*>(std::malloc(other.memorySize));
    if (!memory) return;
    std::memcpy(memory, other.memory, other.memorySize);
    memorySize = other.memorySize;
    fillSize = other.fillSize;
}

Buffer& Buffer::operator=(const Buffer& other) {
    if (this == &other) return *this;
    growthStep = other.growthStep;
    if (!setSize(other.memorySize)) return *this;
    if (memorySize) std::memcpy(memory, other.memory, memorySize);
    fillSize = other.fillSize;
    return *this;
}

Buffer::~Buffer() {
    std::free(memory);
}

bool Buffer::operator==(const Buffer& other) const {
    if (this == &other) return true;
    return memorySize == other.memorySize && (memorySize == 0 || std::memcmp(memory, other.memory, memorySize) == 0);
}

//------------------------------------------------------------------------------------------------
// Memory and fill
//------------------------------------------------------------------------------------------------

bool Buffer::setSize(uint32 n) {
    if (n == 0) {
        std::free(memory);
        memory = nullptr;
        memorySize = fillSize = 0;
        return true;
    }
    if (n == memorySize) return true;
    auto* block = static_cast<uint8*>(std::realloc(memory, n));
    if (!block) {
        // No room to grow in place: a fresh block and a copy of what fits.
        block = static_cast<uint8*>(std::malloc(n));
        if (block && memory) std::memcpy(block, memory, std::min(memorySize, n));
        std::free(memory);
        if (!block) {
            memory = nullptr;
            memorySize = fillSize = 0;
            return false;
        }
    }
    memory = block;
    memorySize = n;
    fillSize = std::min(fillSize, n);
    return true;
}

bool Buffer::grow(uint32 n) {
    if (memorySize >= n) return true;
    if (growthStep == 0) growthStep = kDefaultGrowthStep;
    uint64 rounded = (static_cast<uint64>(n) + growthStep - 1) / growthStep * growthStep;
    return setSize(static_cast<uint32>(std::min<uint64>(rounded, UINT32_MAX)));
}

bool Buffer::growForAppend(uint32 extra) {
    uint64 needed = static_cast<uint64>(fillSize) + extra;
    if (needed > UINT32_MAX) return false;
    return grow(static_cast<uint32>(needed));
}

bool Buffer::setFillSize(uint32 n) {
    if (n > memorySize) return false;
    fillSize = n;
    return true;
}

void Buffer::fillRest(uint8 byte) {
    if (memory && fillSize < memorySize) std::memset(memory + fillSize, byte, memorySize - fillSize);
}

void Buffer::fillAll(uint8 byte) {
    if (memory) std::memset(memory, byte, memorySize);
}

bool Buffer::trimToFill() {
    setSize(fillSize);
    return true;
}

//------------------------------------------------------------------------------------------------
// Appending and inserting
//------------------------------------------------------------------------------------------------

bool Buffer::put(uint8 byte) {
    if (!growForAppend(1)) return false;
    memory[fillSize++] = byte;
    return true;
}

bool Buffer::put(char16 unit) {
    return put(&unit, sizeof(unit));
}

bool Buffer::put(const void* bytes, uint32 n) {
    if (!bytes) return false;
    if (n == 0) return true;
    // A source inside this buffer moves with it when the memory is reallocated.
    const auto* src = static_cast<const uint8*>(bytes);
    bool inside = memory && src >= memory && src < memory + memorySize;
    size_t offset = inside ? static_cast<size_t>(src - memory) : 0;
    if (!growForAppend(n)) return false;
    if (inside) src = memory + offset;
    std::memmove(memory + fillSize, src, n);
    fillSize += n;
    return true;
}

bool Buffer::putString(String& string) {
    if (!string.isWide() && !string.isEmpty()) string.toWideString(0);
    const char16* text = string.text16();
    uint64 bytes = 2ull * (text ? TextUnits::length(text) : 0) + 2;
    if (bytes > UINT32_MAX) return false;
    if (!text) {
        const char16 zero = 0;
        return put(zero);
    }
    return put(text, static_cast<uint32>(bytes));
}

bool Buffer::appendText8(const char8* text) {
    if (!text) return false;
    size_t n = std::strlen(text);
    return n <= UINT32_MAX && put(text, static_cast<uint32>(n));
}

bool Buffer::appendText16(const char16* text) {
    if (!text) return false;
    uint64 n = 2ull * TextUnits::length(text);
    return n <= UINT32_MAX && put(text, static_cast<uint32>(n));
}

bool Buffer::prependText8(const char8* text) {
    if (!text || !*text) return false;
    size_t n = std::strlen(text);
    if (n > INT32_MAX || !shiftTail(0, static_cast<int32>(n))) return false;
    std::memcpy(memory, text, n);
    return true;
}

bool Buffer::prependText16(const char16* text) {
    if (!text || !*text) return false;
    uint64 n = 2ull * TextUnits::length(text);
    if (n > INT32_MAX || !shiftTail(0, static_cast<int32>(n))) return false;
    std::memcpy(memory, text, n);
    return true;
}

bool Buffer::prependByte(uint8 byte) {
    if (!shiftTail(0, 1)) return false;
    memory[0] = byte;
    return true;
}

bool Buffer::prependChar16(char16 unit) {
    if (!shiftTail(0, 2)) return false;
    std::memcpy(memory, &unit, 2);
    return true;
}

bool Buffer::shiftTail(uint32 position, int32 amount) {
    if (amount > 0) {
        auto n = static_cast<uint32>(amount);
        if (!growForAppend(n)) return false;
        if (position < fillSize) std::memmove(memory + position + n, memory + position, fillSize - position);
        fillSize += n;
        return true;
    }
    if (amount < 0) {
        uint64 n = static_cast<uint64>(-static_cast<int64>(amount));
        if (fillSize == 0 || fillSize <= n || position + n > fillSize) return false;
        std::memmove(memory + position, memory + position + n, fillSize - position - n);
        fillSize -= static_cast<uint32>(n);
    }
    return true;
}

void Buffer::shiftContents(int32 amount, uint8 byte) {
    if (!memory || amount == 0) return;
    uint64 n = amount > 0 ? static_cast<uint64>(amount) : static_cast<uint64>(-static_cast<int64>(amount));
    if (n >= memorySize) {
        std::memset(memory, byte, memorySize);
        return;
    }
    size_t kept = memorySize - n;
    if (amount > 0) {
        std::memmove(memory + n, memory, kept);
        std::memset(memory, byte, n);
    } else {
        std::memmove(memory, memory + n, kept);
        std::memset(memory + kept, byte, n);
    }
}

bool Buffer::copyWithin(uint32 from, uint32 to, uint32 n) {
    if (n == 0 || static_cast<uint64>(from) + n > memorySize) return false;
    uint64 end = static_cast<uint64>(to) + n;
    if (end > UINT32_MAX) return false;
    if (end > memorySize && !setSize(static_cast<uint32>(end))) return false;
    std::memmove(memory + to, memory + from, n);
    return true;
}

uint32 Buffer::readNext(void* dest, uint32 n) {
    if (!dest) return 0;
    uint32 count = std::min(n, memorySize - fillSize);
    if (count) {
        std::memcpy(dest, memory + fillSize, count);
        fillSize += count;
    }
    return count;
}

uint8* Buffer::byteAt(uint32 index) {
    if (index < memorySize) return memory + index;
    // Out of range: a scratch byte, so that callers can read or write through the address harmlessly.
    static thread_local uint8 scratch;
    scratch = 0;
    return &scratch;
}

//------------------------------------------------------------------------------------------------
// Hexadecimal text
//------------------------------------------------------------------------------------------------

bool Buffer::toHexText(String& string) const {
    if (!memory || memorySize > INT32_MAX / 2) return false;
    static const char8 digits[] = "0123456789ABCDEF";
    std::vector<char8> text(2 * static_cast<size_t>(memorySize) + 1);
    for (uint32 i = 0; i < memorySize; ++i) {
        text[2 * i] = digits[memory[i] >> 4];
        text[2 * i + 1] = digits[memory[i] & 0x0F];
    }
    text.back() = 0;
    string.assignFrom8(text.data());
    return true;
}

bool Buffer::fromHexText(const char8* text) {
    fillSize = 0;
    if (!text) return false;
    size_t length = std::strlen(text);
    if (length == 0 || (length & 1) || length / 2 > UINT32_MAX) return false;
    auto n = static_cast<uint32>(length / 2);
    if (!setSize(n)) return false;
    for (uint32 i = 0; i < n; ++i) {
        int high = hexValue(text[2 * i]);
        int low = hexValue(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        memory[i] = static_cast<uint8>(high << 4 | low);
    }
    fillSize = n;
    return true;
}

//------------------------------------------------------------------------------------------------
// Hand-over
//------------------------------------------------------------------------------------------------

void Buffer::takeFrom(Buffer& other) {
    if (this == &other) return;
    std::free(memory);
    memory = other.memory;
    memorySize = other.memorySize;
    fillSize = other.fillSize;
    other.memory = nullptr;
    other.memorySize = other.fillSize = 0;
}

void* Buffer::detachMemory() {
    void* block = memory;
    memory = nullptr;
    memorySize = fillSize = 0;
    return block;
}

//------------------------------------------------------------------------------------------------
// Code-page conversion
//------------------------------------------------------------------------------------------------

bool Buffer::convertToUtf16(uint32 codePage) {
    if (fillSize == 0) return true;
    if (memory[fillSize - 1] != 0 && !put(static_cast<uint8>(0))) return false;
    if (fillSize > UINT32_MAX / 2 || fillSize > INT32_MAX) return false;
    auto* block = static_cast<char16*>(std::malloc(2 * static_cast<size_t>(fillSize)));
    if (!block) return false;
    int32 units = Os::multiByteToWide(codePage, true, reinterpret_cast<const char*>(memory), -1, block,
                                      static_cast<int32>(fillSize));
    if (units <= 0) {
        std::free(block);
        return false;
    }
    std::free(memory);
    memory = reinterpret_cast<uint8*>(block);
    memorySize = 2 * fillSize;
    fillSize = 2 * static_cast<uint32>(units - 1);
    return true;
}

bool Buffer::convertFromUtf16(uint32 codePage) {
    if (fillSize == 0) return true;
    // Only whole 16-bit units can be converted.
    if (fillSize & 1) return false;
    char16 last;
    std::memcpy(&last, memory + fillSize - 2, 2);
    if (last != 0 && !put(static_cast<char16>(0))) return false;
    if (fillSize > INT32_MAX) return false;
    auto* block = static_cast<char*>(std::malloc(fillSize));
    if (!block) return false;
    int32 bytes =
        Os::wideToMultiByte(codePage, reinterpret_cast<const char16*>(memory), -1, block, static_cast<int32>(fillSize));
    if (bytes <= 0) {
        std::free(block);
        return false;
    }
    std::free(memory);
    memory = reinterpret_cast<uint8*>(block);
    memorySize = fillSize;
    fillSize = static_cast<uint32>(bytes - 1);
    return true;
}

} // namespace Korvane
