// FStreamer: typed, byte-order-aware reading and writing of values over four raw operations that a
// concrete stream supplies. Byte order 0 is little-endian (the machine's own order, values pass
// unchanged); any other value is big-endian and reverses every value of 2, 4 or 8 bytes.
// ChunkSizeField writes a 32-bit size in front of a chunk whose length is known only afterwards.
#pragma once

#include "base/core/object/ftypes.h"

namespace Korvane {

class FStreamer {
public:
    enum ByteOrder : int16 { kLittleEndian = 0, kBigEndian = 1 };
    enum SeekMode : int32 { kSeekSet = 0, kSeekCurrent = 1, kSeekEnd = 2 };

    explicit FStreamer(int16 byteOrder = kLittleEndian) : byteOrder(byteOrder) {}

    // Raw operations, supplied by the concrete stream.
    virtual int64 readRaw(void* buffer, int64 size) = 0;        // bytes actually read
    virtual int64 writeRaw(const void* buffer, int64 size) = 0; // bytes actually written
    virtual int64 seek(int64 position, int32 mode) = 0;         // new position, negative on failure
    virtual int64 tell() = 0;                                   // current position
    virtual ~FStreamer() = default;

    // Single values. Writes answer true when every byte was taken, reads when every byte arrived.
    // A short read of 2, 4 or 8 bytes stores 0 (false for bool); one-byte reads leave the destination
    // as the raw read left it.
    bool writeChar8(char8 c);
    bool readChar8(char8& c);
    bool writeUChar8(uint8 c);
    bool readUChar8(uint8& c);
    bool writeChar16(char16 c);
    bool readChar16(char16& c);
    bool writeInt16(int16 value);
    bool readInt16(int16& value);
    bool writeInt16u(uint16 value);
    bool readInt16u(uint16& value);
    bool writeInt32(int32 value);
    bool readInt32(int32& value);
    bool writeInt32u(uint32 value);
    bool readInt32u(uint32& value);
    bool writeInt64(int64 value);
    bool readInt64(int64& value);
    bool writeInt64u(uint64 value);
    bool readInt64u(uint64& value);
    bool writeFloat(float value);
    bool readFloat(float& value);
    bool writeDouble(double value);
    bool readDouble(double& value);
    bool writeBool(bool value); // a 16-bit 0 or 1
    bool readBool(bool& value); // true for any nonzero 16-bit value

    // Arrays: element by element, one raw call each; stop at the first failure (a failed read stores 0
    // into that element and leaves the later ones untouched). A count of 0 or less answers true.
    bool writeInt16Array(const int16* values, int32 count);
    bool readInt16Array(int16* values, int32 count);
    bool writeInt16uArray(const uint16* values, int32 count);
    bool readInt16uArray(uint16* values, int32 count);
    bool writeInt32Array(const int32* values, int32 count);
    bool readInt32Array(int32* values, int32 count);
    bool writeInt32uArray(const uint32* values, int32 count);
    bool readInt32uArray(uint32* values, int32 count);
    bool writeInt64Array(const int64* values, int32 count);
    bool readInt64Array(int64* values, int32 count);
    bool writeInt64uArray(const uint64* values, int32 count);
    bool readInt64uArray(uint64* values, int32 count);
    bool writeFloatArray(const float* values, int32 count);
    bool readFloatArray(float* values, int32 count);
    bool writeDoubleArray(const double* values, int32 count);
    bool readDoubleArray(double* values, int32 count);

    // Text.
    // The text's bytes, with its terminating zero when asked; no length. Answers the raw write's count.
    int64 writeText8(const char8* text, bool withTerminator);
    // One line up to and including a zero byte or line feed, at most size bytes; a CR before the LF
    // ends the text; always terminated. Answers the length of the text left in the buffer.
    int64 readLine8(char8* buffer, int64 size);
    // 32-bit count (text length + 1, or 0 for null), then the bytes with the terminating zero.
    bool writeCountedText8(const char8* text);
    // The counted text in a new block (free with delete[]), null when the count is unreadable, not
    // positive, or larger than the bytes left on a seekable stream.
    char8* readCountedText8();
    // The bytes writeCountedText8 produces for a text: its length + 5.
    int64 countedText8Size(const char8* text);
    // ASCII text in the ANSI code page, anything else as EF BB BF and UTF-8; then one zero byte.
    bool writeMarkedText(const char16* text);
    // Reads bytes up to and including a zero byte and converts them back; answers the code units
    // before the buffer's first zero (capacity in code units, the last always zero).
    int32 readMarkedText(char16* buffer, int32 capacity);
    bool skipBytes(uint32 count);  // one raw read per byte
    bool writeZeros(uint32 count); // one raw write per byte

    int16 byteOrder; // 0 little-endian, anything else big-endian; callers may change it at any time

private:
    template <typename T> bool writeValue(T value);
    template <typename T> bool readValue(T& value);
    template <typename T> bool writeArray(const T* values, int32 count);
    template <typename T> bool readArray(T* values, int32 count);
};

// A 32-bit size in front of a chunk: written as a placeholder first and filled in once the chunk's
// contents are written; on reading, it lets the reader continue behind the chunk however much of the
// chunk it consumed. Each chunk has its own field, so chunks nest. The streamer must outlive the field.
class ChunkSizeField {
public:
    explicit ChunkSizeField(FStreamer* streamer) : streamer(streamer) {}

    void startWriting();
    int64 finishWriting(); // the chunk's size, 0 without startWriting
    void startReading();
    void finishReading();

private:
    FStreamer* streamer;
    int64 position = -1; // the placeholder's position, or the position behind the chunk; -1: none
};

} // namespace Korvane
