// Typed reads of the streamer over outside bytes. The first byte gives the number of steps, the next bytes
// the steps (bits 0-4 the kind of value, bit 5 big-endian, bits 6-7 a size choice), the rest is the
// memory stream the steps read from, in order. Every step checks what the reader promises:
// - a value of 2, 4 or 8 bytes is read exactly when that many bytes are left, and written again in the
//   same byte order it gives the bytes it was read from (a failed read stores 0);
// - arrays stop at the first element that does not arrive, storing 0 there and leaving the rest;
// - lines, counted texts and marked texts take the bytes they describe, and written again with the
//   streamer's own writers they read back to the same text;
// - a chunk's size field leaves the reader behind the chunk however much of it was read.
#include "base/core/streamer/fstreamer.h"
#include "base/core/streams/fmemorystream.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace Korvane;

namespace {

using Bytes = std::vector<uint8_t>;

void check(bool condition) {
    if (!condition) std::abort();
}

Bytes contentOf(const FMemoryStream& stream) {
    const uint8* data = stream.getData();
    return data ? Bytes(data, data + stream.getSize()) : Bytes();
}

// The bytes a step took from the stream.
Bytes taken(const Bytes& data, int64 from, int64 to) {
    return Bytes(data.begin() + from, data.begin() + to);
}

// One value: read, then written again into a stream of its own in the same byte order.
template <typename T, bool (FStreamer::*Read)(T&), bool (FStreamer::*Write)(T)>
void valueStep(FMemoryStream& in, const Bytes& data, int16 order) {
    const int64 start = in.tell();
    const int64 left = static_cast<int64>(data.size()) - start;
    T value;
    std::memset(&value, 0x5A, sizeof value);
    const bool ok = (in.*Read)(value);
    check(ok == (left >= static_cast<int64>(sizeof(T))));
    if (!ok) {
        T zero;
        std::memset(&zero, 0, sizeof zero);
        if (sizeof(T) > 1) check(std::memcmp(&value, &zero, sizeof(T)) == 0);
        return;
    }
    check(in.tell() == start + static_cast<int64>(sizeof(T)));
    FMemoryStream out;
    out.byteOrder = order;
    check((out.*Write)(value));
    check(contentOf(out) == taken(data, start, start + static_cast<int64>(sizeof(T))));
}

template <typename T, bool (FStreamer::*Read)(T*, int32), bool (FStreamer::*Write)(const T*, int32)>
void arrayStep(FMemoryStream& in, const Bytes& data, int16 order, int32 count) {
    const int64 start = in.tell();
    const int64 left = static_cast<int64>(data.size()) - start;
    std::vector<T> values(static_cast<size_t>(count) + 1);
    std::memset(values.data(), 0x5A, values.size() * sizeof(T));
    const bool ok = (in.*Read)(values.data(), count);
    const int64 whole = left / static_cast<int64>(sizeof(T)); // elements that can arrive
    check(ok == (whole >= count));
    T sentinel, zero;
    std::memset(&sentinel, 0x5A, sizeof sentinel);
    std::memset(&zero, 0, sizeof zero);
    check(std::memcmp(&values[static_cast<size_t>(count)], &sentinel, sizeof(T)) == 0); // never past count
    if (!ok) {
        const auto failed = static_cast<size_t>(whole);
        check(std::memcmp(&values[failed], &zero, sizeof(T)) == 0);
        for (size_t i = failed + 1; i < static_cast<size_t>(count); ++i)
            check(std::memcmp(&values[i], &sentinel, sizeof(T)) == 0);
        return;
    }
    const int64 bytes = static_cast<int64>(count) * static_cast<int64>(sizeof(T));
    check(in.tell() == start + bytes);
    FMemoryStream out;
    out.byteOrder = order;
    check((out.*Write)(values.data(), count));
    check(contentOf(out) == taken(data, start, start + bytes));
}

void boolStep(FMemoryStream& in, const Bytes& data, int16 order) {
    const int64 start = in.tell();
    const int64 left = static_cast<int64>(data.size()) - start;
    bool value = true;
    const bool ok = in.readBool(value);
    check(ok == (left >= 2));
    if (!ok) {
        check(!value);
        return;
    }
    const bool nonzero = data[static_cast<size_t>(start)] != 0 || data[static_cast<size_t>(start) + 1] != 0;
    check(value == nonzero);
    FMemoryStream out;
    out.byteOrder = order;
    check(out.writeBool(value));
    FMemoryStream back(out);
    back.seek(0, FStreamer::kSeekSet);
    bool again = !value;
    check(back.readBool(again) && again == value);
}

void lineStep(FMemoryStream& in, const Bytes& data, int64 size) {
    const int64 start = in.tell();
    std::vector<char8> buffer(static_cast<size_t>(size) + 1, '#');
    const int64 length = in.readLine8(buffer.data(), size);
    const int64 end = in.tell();
    const Bytes line = taken(data, start, end);
    check(buffer[static_cast<size_t>(size)] == '#'); // nothing written past the size
    // The line: at most size bytes, up to and including the first zero or line feed, or to the end.
    check(end - start <= size);
    for (size_t i = 0; i + 1 < line.size(); ++i)
        check(line[i] != 0 && line[i] != '\n');
    const bool ended = !line.empty() && (line.back() == 0 || line.back() == '\n');
    check(ended || end - start == size || end == static_cast<int64>(data.size()));
    // The text: the line without its zero or its CR LF; a bare LF stays; a full buffer keeps its last
    // byte for the terminator.
    Bytes text = line;
    if (!text.empty() && text.back() == 0) text.pop_back();
    if (text.size() >= 2 && text.back() == '\n' && text[text.size() - 2] == '\r') text.resize(text.size() - 2);
    if (static_cast<int64>(line.size()) == size && static_cast<int64>(text.size()) > size - 1)
        text.resize(static_cast<size_t>(size - 1));
    text.resize(static_cast<size_t>(std::find(text.begin(), text.end(), 0) - text.begin()));
    check(length == static_cast<int64>(text.size()));
    check(std::equal(text.begin(), text.end(), buffer.begin(),
                     [](uint8_t a, char8 b) { return a == static_cast<uint8_t>(b); }));
    check(buffer[text.size()] == 0);

    // Written with a terminator and read again with room to spare: the same text.
    FMemoryStream out;
    check(out.writeText8(buffer.data(), true) == length + 1);
    out.seek(0, FStreamer::kSeekSet);
    std::vector<char8> again(static_cast<size_t>(length) + 2, '#');
    check(out.readLine8(again.data(), length + 2) == length);
    check(std::memcmp(again.data(), buffer.data(), static_cast<size_t>(length) + 1) == 0);
}

void countedStep(FMemoryStream& in, const Bytes& data) {
    const int64 start = in.tell();
    const int64 left = static_cast<int64>(data.size()) - start;
    std::unique_ptr<char8[]> text(in.readCountedText8());
    if (!text) return;
    check(left >= 4);
    int32 count = 0;
    std::memcpy(&count, &data[static_cast<size_t>(start)], 4);
    if (in.byteOrder != FStreamer::kLittleEndian)
        count = static_cast<int32>(__builtin_bswap32(static_cast<uint32>(count)));
    check(count > 0 && count <= left - 4);
    check(in.tell() == start + 4 + count);
    check(std::memcmp(text.get(), &data[static_cast<size_t>(start) + 4], static_cast<size_t>(count)) == 0);
    check(text[static_cast<size_t>(count)] == 0);
    // Written again: the same bytes when the count covered the text and its zero exactly.
    FMemoryStream out;
    out.byteOrder = in.byteOrder;
    check(out.writeCountedText8(text.get()));
    const size_t length = std::strlen(text.get());
    check(out.getSize() == out.countedText8Size(text.get()));
    if (length + 1 == static_cast<size_t>(count)) check(contentOf(out) == taken(data, start, start + 4 + count));
    out.seek(0, FStreamer::kSeekSet);
    std::unique_ptr<char8[]> again(out.readCountedText8());
    check(again && std::strcmp(again.get(), text.get()) == 0);
}

void markedStep(FMemoryStream& in, const Bytes& data, int32 capacity) {
    const int64 start = in.tell();
    std::vector<char16> buffer(static_cast<size_t>(capacity) + 1, u'#');
    const int32 length = in.readMarkedText(buffer.data(), capacity);
    const int64 end = in.tell();
    const Bytes bytes = taken(data, start, end);
    check(buffer[static_cast<size_t>(capacity)] == u'#');
    check(length >= 0 && length < capacity && buffer[static_cast<size_t>(length)] == 0);
    // Up to and including the first zero byte, or to the end of the stream.
    for (size_t i = 0; i + 1 < bytes.size(); ++i)
        check(bytes[i] != 0);
    check((!bytes.empty() && bytes.back() == 0) || end == static_cast<int64>(data.size()));
    // Plain ASCII without the UTF-8 mark reads as itself, cut to the capacity; a single byte cut off by the
    // end of the stream reads as nothing.
    Bytes text = bytes;
    if (!text.empty() && text.back() == 0) text.pop_back();
    if (bytes.size() == 1) text.clear();
    const bool ascii = std::all_of(text.begin(), text.end(), [](uint8_t c) { return c < 0x80; });
    if (ascii) {
        const size_t expected = std::min(text.size(), static_cast<size_t>(capacity) - 1);
        check(static_cast<size_t>(length) == expected);
        for (size_t i = 0; i < expected; ++i)
            check(buffer[i] == text[i]);
    }
    // Written with the streamer's writer and read back: the same text. UTF-8 has no form for a lone
    // surrogate (the capacity may cut a pair in two), so the writer gives U+FFFD for it.
    std::vector<char16> expected(buffer.begin(), buffer.begin() + length + 1);
    for (size_t i = 0; i < static_cast<size_t>(length); ++i) {
        const char16 c = expected[i];
        if (c >= 0xD800 && c <= 0xDBFF && expected[i + 1] >= 0xDC00 && expected[i + 1] <= 0xDFFF)
            ++i;
        else if (c >= 0xD800 && c <= 0xDFFF)
            expected[i] = 0xFFFD;
    }
    FMemoryStream out;
    check(out.writeMarkedText(buffer.data()));
    out.seek(0, FStreamer::kSeekSet);
    std::vector<char16> again(static_cast<size_t>(length) + 2, u'#');
    check(out.readMarkedText(again.data(), length + 2) == length);
    check(std::equal(expected.begin(), expected.end(), again.begin()));
    check(out.tell() == out.getSize());
}

void skipStep(FMemoryStream& in, const Bytes& data, uint32 count) {
    const int64 start = in.tell();
    const int64 left = static_cast<int64>(data.size()) - start;
    const bool ok = in.skipBytes(count);
    check(ok == (left >= count));
    check(in.tell() == start + std::min<int64>(left, count));
}

void chunkStep(FMemoryStream& in, const Bytes& data, int16 order) {
    const int64 start = in.tell();
    const int64 left = static_cast<int64>(data.size()) - start;
    int32 size = 0;
    if (left >= 4) {
        std::memcpy(&size, &data[static_cast<size_t>(start)], 4);
        if (order != FStreamer::kLittleEndian) size = static_cast<int32>(__builtin_bswap32(static_cast<uint32>(size)));
    }
    ChunkSizeField field(&in);
    field.startReading();
    int16 inside = 0;
    in.readInt16(inside); // part of the chunk, or nothing
    field.finishReading();
    // Behind the chunk: a negative size counts as an empty chunk.
    check(in.tell() == start + 4 + std::max<int32>(size, 0));
    // Past the end, reads find nothing; the steps after this one go on from the end.
    if (in.tell() > static_cast<int64>(data.size())) in.seek(0, FStreamer::kSeekEnd);

    // A chunk written around some bytes reads back to its size, and the reader lands behind it.
    FMemoryStream out;
    out.byteOrder = order;
    ChunkSizeField writer(&out);
    writer.startWriting();
    const int64 payload = std::min<int64>(std::max<int64>(left, 0), 64);
    if (payload > 0) check(out.writeRaw(&data[static_cast<size_t>(start)], payload) == payload);
    check(writer.finishWriting() == payload);
    out.writeInt16(0x1234);
    out.seek(0, FStreamer::kSeekSet);
    ChunkSizeField reader(&out);
    reader.startReading();
    reader.finishReading();
    int16 after = 0;
    check(out.readInt16(after) && after == 0x1234);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size) {
    if (size < 1) return 0;
    const size_t steps = std::min<size_t>(raw[0] % 48, size - 1);
    const uint8_t* plan = raw + 1;
    const Bytes data(raw + 1 + steps, raw + size);
    Bytes block = data; // the stream reads this copy, so that ASan sees any read past its end
    FMemoryStream in(block.empty() ? nullptr : block.data(), static_cast<int64>(block.size()));

    for (size_t s = 0; s < steps; ++s) {
        const uint8_t step = plan[s];
        const int16 order = (step & 0x20) ? FStreamer::kBigEndian : FStreamer::kLittleEndian;
        const int32 choice = step >> 6;
        in.byteOrder = order;
        switch (step & 0x1F) {
        case 0:
            valueStep<char8, &FStreamer::readChar8, &FStreamer::writeChar8>(in, data, order);
            break;
        case 1:
            valueStep<uint8, &FStreamer::readUChar8, &FStreamer::writeUChar8>(in, data, order);
            break;
        case 2:
            valueStep<char16, &FStreamer::readChar16, &FStreamer::writeChar16>(in, data, order);
            break;
        case 3:
            valueStep<int16, &FStreamer::readInt16, &FStreamer::writeInt16>(in, data, order);
            break;
        case 4:
            valueStep<uint16, &FStreamer::readInt16u, &FStreamer::writeInt16u>(in, data, order);
            break;
        case 5:
            valueStep<int32, &FStreamer::readInt32, &FStreamer::writeInt32>(in, data, order);
            break;
        case 6:
            valueStep<uint32, &FStreamer::readInt32u, &FStreamer::writeInt32u>(in, data, order);
            break;
        case 7:
            valueStep<int64, &FStreamer::readInt64, &FStreamer::writeInt64>(in, data, order);
            break;
        case 8:
            valueStep<uint64, &FStreamer::readInt64u, &FStreamer::writeInt64u>(in, data, order);
            break;
        case 9:
            valueStep<float, &FStreamer::readFloat, &FStreamer::writeFloat>(in, data, order);
            break;
        case 10:
            valueStep<double, &FStreamer::readDouble, &FStreamer::writeDouble>(in, data, order);
            break;
        case 11:
            boolStep(in, data, order);
            break;
        case 12:
            arrayStep<int16, &FStreamer::readInt16Array, &FStreamer::writeInt16Array>(in, data, order, choice * 3 + 1);
            break;
        case 13:
            arrayStep<uint16, &FStreamer::readInt16uArray, &FStreamer::writeInt16uArray>(in, data, order, choice * 3);
            break;
        case 14:
            arrayStep<int32, &FStreamer::readInt32Array, &FStreamer::writeInt32Array>(in, data, order, choice * 3 + 1);
            break;
        case 15:
            arrayStep<uint32, &FStreamer::readInt32uArray, &FStreamer::writeInt32uArray>(in, data, order, choice * 3);
            break;
        case 16:
            arrayStep<int64, &FStreamer::readInt64Array, &FStreamer::writeInt64Array>(in, data, order, choice * 3 + 1);
            break;
        case 17:
            arrayStep<uint64, &FStreamer::readInt64uArray, &FStreamer::writeInt64uArray>(in, data, order, choice * 3);
            break;
        case 18:
            arrayStep<float, &FStreamer::readFloatArray, &FStreamer::writeFloatArray>(in, data, order, choice * 3 + 1);
            break;
        case 19:
            arrayStep<double, &FStreamer::readDoubleArray, &FStreamer::writeDoubleArray>(in, data, order, choice * 3);
            break;
        case 20: {
            static constexpr int64 kLineSizes[4] = {1, 4, 16, 300};
            lineStep(in, data, kLineSizes[choice]);
            break;
        }
        case 21:
            countedStep(in, data);
            break;
        case 22: {
            static constexpr int32 kCapacities[4] = {1, 4, 16, 600};
            markedStep(in, data, kCapacities[choice]);
            break;
        }
        case 23:
            skipStep(in, data, static_cast<uint32>(choice * 5));
            break;
        case 24:
            chunkStep(in, data, order);
            break;
        default:
            break;
        }
        check(in.tell() >= 0 && in.tell() <= static_cast<int64>(data.size()));
    }
    return 0;
}
