#include "base/core/streamer/fstreamer.h"

#include "base/core/streamer/buffer.h"
#include "base/core/text/textunits.h"
#include "base/os/system/codepage.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <memory>
#include <vector>

namespace Korvane {

static_assert(std::endian::native == std::endian::little, "the streamer assumes a little-endian machine");

namespace {

template <typename T> void reverseBytes(T& value) {
    auto* bytes = reinterpret_cast<unsigned char*>(&value);
    std::reverse(bytes, bytes + sizeof(T));
}

// Counted texts larger than this are read in pieces, so that a corrupt count cannot make the reader
// allocate more than the stream actually holds.
constexpr int32 kCountedTextPiece = 64 * 1024;

} // namespace

//------------------------------------------------------------------------------------------------
// Single values
//------------------------------------------------------------------------------------------------

template <typename T> bool FStreamer::writeValue(T value) {
    if (byteOrder != kLittleEndian) reverseBytes(value);
    return writeRaw(&value, sizeof(T)) == static_cast<int64>(sizeof(T));
}

template <typename T> bool FStreamer::readValue(T& value) {
    T result;
    if (readRaw(&result, sizeof(T)) != static_cast<int64>(sizeof(T))) {
        value = T(0);
        return false;
    }
    if (byteOrder != kLittleEndian) reverseBytes(result);
    value = result;
    return true;
}

bool FStreamer::writeChar8(char8 c) {
    return writeRaw(&c, 1) == 1;
}
bool FStreamer::readChar8(char8& c) {
    return readRaw(&c, 1) == 1;
}
bool FStreamer::writeUChar8(uint8 c) {
    return writeRaw(&c, 1) == 1;
}
bool FStreamer::readUChar8(uint8& c) {
    return readRaw(&c, 1) == 1;
}
bool FStreamer::writeChar16(char16 c) {
    return writeValue(c);
}
bool FStreamer::readChar16(char16& c) {
    return readValue(c);
}
bool FStreamer::writeInt16(int16 value) {
    return writeValue(value);
}
bool FStreamer::readInt16(int16& value) {
    return readValue(value);
}
bool FStreamer::writeInt16u(uint16 value) {
    return writeValue(value);
}
bool FStreamer::readInt16u(uint16& value) {
    return readValue(value);
}
bool FStreamer::writeInt32(int32 value) {
    return writeValue(value);
}
bool FStreamer::readInt32(int32& value) {
    return readValue(value);
}
bool FStreamer::writeInt32u(uint32 value) {
    return writeValue(value);
}
bool FStreamer::readInt32u(uint32& value) {
    return readValue(value);
}
bool FStreamer::writeInt64(int64 value) {
    return writeValue(value);
}
bool FStreamer::readInt64(int64& value) {
    return readValue(value);
}
bool FStreamer::writeInt64u(uint64 value) {
    return writeValue(value);
}
bool FStreamer::readInt64u(uint64& value) {
    return readValue(value);
}
bool FStreamer::writeFloat(float value) {
    return writeValue(value);
}
bool FStreamer::readFloat(float& value) {
    return readValue(value);
}
bool FStreamer::writeDouble(double value) {
    return writeValue(value);
}
bool FStreamer::readDouble(double& value) {
    return readValue(value);
}

bool FStreamer::writeBool(bool value) {
    return writeValue(static_cast<int16>(value ? 1 : 0));
}

bool FStreamer::readBool(bool& value) {
    int16 v = 0;
    bool ok = readValue(v);
    value = v != 0;
    return ok;
}

//------------------------------------------------------------------------------------------------
// Arrays
//------------------------------------------------------------------------------------------------

template <typename T> bool FStreamer::writeArray(const T* values, int32 count) {
    for (int32 i = 0; i < count; ++i)
        if (!writeValue(values[i])) return false;
    return true;
}

template <typename T> bool FStreamer::readArray(T* values, int32 count) {
    for (int32 i = 0; i < count; ++i)
        if (!readValue(values[i])) return false;
    return true;
}

bool FStreamer::writeInt16Array(const int16* values, int32 count) {
    return writeArray(values, count);
}
bool FStreamer::readInt16Array(int16* values, int32 count) {
    return readArray(values, count);
}
bool FStreamer::writeInt16uArray(const uint16* values, int32 count) {
    return writeArray(values, count);
}
bool FStreamer::readInt16uArray(uint16* values, int32 count) {
    return readArray(values, count);
}
bool FStreamer::writeInt32Array(const int32* values, int32 count) {
    return writeArray(values, count);
}
bool FStreamer::readInt32Array(int32* values, int32 count) {
    return readArray(values, count);
}
bool FStreamer::writeInt32uArray(const uint32* values, int32 count) {
    return writeArray(values, count);
}
bool FStreamer::readInt32uArray(uint32* values, int32 count) {
    return readArray(values, count);
}
bool FStreamer::writeInt64Array(const int64* values, int32 count) {
    return writeArray(values, count);
}
bool FStreamer::readInt64Array(int64* values, int32 count) {
    return readArray(values, count);
}
bool FStreamer::writeInt64uArray(const uint64* values, int32 count) {
    return writeArray(values, count);
}
bool FStreamer::readInt64uArray(uint64* values, int32 count) {
    return readArray(values, count);
}
bool FStreamer::writeFloatArray(const float* values, int32 count) {
    return writeArray(values, count);
}
bool FStreamer::readFloatArray(float* values, int32 count) {
    return readArray(values, count);
}
bool FStreamer::writeDoubleArray(const double* values, int32 count) {
    return writeArray(values, count);
}
bool FStreamer::readDoubleArray(double* values, int32 count) {
    return readArray(values, count);
}

//------------------------------------------------------------------------------------------------
// Text
//------------------------------------------------------------------------------------------------

int64 FStreamer::writeText8(const char8* text, bool withTerminator) {
    if (!text) return 0;
    return writeRaw(text, static_cast<int64>(std::strlen(text)) + (withTerminator ? 1 : 0));
}

int64 FStreamer::readLine8(char8* buffer, int64 size) {
    if (!buffer || size < 1) return 0;
    int64 stored = 0;
    while (stored < size) {
        char8 c;
        if (readRaw(&c, 1) != 1) break;
        buffer[stored++] = c;
        if (c == 0 || c == '\n') break;
    }
    // A line ended by CR LF loses both; a bare LF stays part of the text.
    if (stored >= 2 && buffer[stored - 1] == '\n' && buffer[stored - 2] == '\r') buffer[stored - 2] = 0;
    if (stored < size)
        buffer[stored] = 0;
    else
        buffer[size - 1] = 0;
    int64 length = 0;
    while (buffer[length])
        ++length;
    return length;
}

bool FStreamer::writeCountedText8(const char8* text) {
    size_t length = text ? std::strlen(text) + 1 : 0;
    if (length > static_cast<size_t>(INT32_MAX)) return false;
    auto n = static_cast<int32>(length);
    if (!writeInt32(n)) return false;
    return n == 0 || writeRaw(text, n) == n;
}

char8* FStreamer::readCountedText8() {
    int32 n = 0;
    if (!readInt32(n) || n <= 0) return nullptr;
    // The block gets one zero byte more than the count, so that it is terminated even when the
    // stream's bytes are not. A text that does not arrive whole is discarded.
    if (n <= kCountedTextPiece) {
        auto* block = new (std::nothrow) char8[static_cast<size_t>(n) + 1];
        if (!block) return nullptr;
        if (readRaw(block, n) != n) {
            delete[] block;
            return nullptr;
        }
        block[n] = 0;
        return block;
    }
    // A large count: collect the bytes piece by piece, so that memory follows what actually arrives.
    std::vector<char8> bytes;
    while (static_cast<int64>(bytes.size()) < n) {
        int32 piece = std::min<int32>(kCountedTextPiece, n - static_cast<int32>(bytes.size()));
        size_t old = bytes.size();
        bytes.resize(old + piece);
        if (readRaw(bytes.data() + old, piece) != piece) return nullptr;
    }
    auto* block = new (std::nothrow) char8[static_cast<size_t>(n) + 1];
    if (!block) return nullptr;
    std::memcpy(block, bytes.data(), static_cast<size_t>(n));
    block[n] = 0;
    return block;
}

int64 FStreamer::countedText8Size(const char8* text) {
    return text ? static_cast<int64>(std::strlen(text)) + 5 : 4;
}

bool FStreamer::writeMarkedText(const char16* text) {
    static const char16 empty[1] = {0};
    if (!text) text = empty;
    size_t length = TextUnits::length(text);
    if (length >= static_cast<size_t>(INT32_MAX)) return false;
    bool ascii = std::all_of(text, text + length, [](char16 c) { return c < 128; });
    uint32 codePage = Os::kCodePageAnsi;
    if (!ascii) {
        static const uint8 mark[3] = {0xEF, 0xBB, 0xBF};
        if (writeRaw(mark, 3) != 3) return false;
        codePage = Os::kCodePageUtf8;
    }
    // The conversion includes the terminator; when it fails, only the zero byte is written.
    std::vector<char> bytes;
    int32 needed = Os::wideToMultiByte(codePage, text, -1, nullptr, 0);
    if (needed > 0) {
        bytes.resize(static_cast<size_t>(needed));
        int32 converted = Os::wideToMultiByte(codePage, text, -1, bytes.data(), needed);
        bytes.resize(converted > 0 ? static_cast<size_t>(converted) : 0);
    }
    if (bytes.empty() || bytes.back() != 0) bytes.push_back(0);
    auto n = static_cast<int64>(bytes.size());
    return writeRaw(bytes.data(), n) == n;
}

int32 FStreamer::readMarkedText(char16* buffer, int32 capacity) {
    bool hasRoom = buffer && capacity > 0;
    if (hasRoom) buffer[0] = 0;

    Buffer bytes;
    bytes.setGrowthStep(1024);
    for (;;) {
        uint8 c;
        if (readRaw(&c, 1) != 1) break;
        if (!bytes.put(c)) return 0;
        if (c == 0) break;
    }
    if (!hasRoom) return 0;

    uint32 count = bytes.getFillSize();
    if (count >= 2) {
        // The conversion takes the bytes as a zero-terminated text; a text cut short by the end of the
        // stream is terminated here.
        if (bytes.getMemory()[count - 1] != 0 && !bytes.put(static_cast<uint8>(0))) return 0;
        const auto* src = reinterpret_cast<const char*>(bytes.getMemory());
        uint32 codePage = Os::kCodePageAnsi;
        if (count > 2 && std::memcmp(src, "\xEF\xBB\xBF", 3) == 0) {
            src += 3;
            codePage = Os::kCodePageUtf8;
        }
        int32 needed = Os::multiByteToWide(codePage, true, src, -1, nullptr, 0);
        if (needed > 0) {
            std::vector<char16> units(static_cast<size_t>(needed));
            int32 converted = Os::multiByteToWide(codePage, true, src, -1, units.data(), needed);
            if (converted > 0) std::copy_n(units.data(), std::min(converted, capacity), buffer);
        }
    }
    buffer[capacity - 1] = 0;
    int32 length = 0;
    while (buffer[length])
        ++length;
    return length;
}

bool FStreamer::skipBytes(uint32 count) {
    for (uint32 i = 0; i < count; ++i) {
        char8 c;
        if (readRaw(&c, 1) != 1) return false;
    }
    return true;
}

bool FStreamer::writeZeros(uint32 count) {
    const char8 zero = 0;
    for (uint32 i = 0; i < count; ++i)
        if (writeRaw(&zero, 1) != 1) return false;
    return true;
}

//------------------------------------------------------------------------------------------------
// ChunkSizeField
//------------------------------------------------------------------------------------------------

void ChunkSizeField::startWriting() {
    if (!streamer) return;
    position = streamer->tell();
    streamer->writeInt32(0);
}

int64 ChunkSizeField::finishWriting() {
    if (!streamer || position < 0) return 0;
    int64 end = streamer->tell();
    streamer->seek(position, FStreamer::kSeekSet);
    int64 size = end - position - 4;
    streamer->writeInt32(static_cast<int32>(size));
    streamer->seek(end, FStreamer::kSeekSet);
    return size;
}

void ChunkSizeField::startReading() {
    if (!streamer) return;
    int64 start = streamer->tell();
    int32 size = 0;
    streamer->readInt32(size);
    // A negative size from corrupt data would send the reader back into data it has read already.
    if (size < 0) size = 0;
    position = start >= 0 ? start + size + 4 : -1;
}

void ChunkSizeField::finishReading() {
    if (streamer && position >= 0) streamer->seek(position, FStreamer::kSeekSet);
}

} // namespace Korvane
