#include "base/core/streamer/fstreamer.h"
#include "base/core/streamer/ibstreamer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace Korvane;

namespace {

using Bytes = std::vector<uint8>;

// A streamer over a byte vector that records how it is called. The capacity limits how far writes
// may reach, to provoke short writes.
class MemStreamer : public FStreamer {
public:
    explicit MemStreamer(int16 order = kLittleEndian, Bytes bytes = {}) : FStreamer(order), data(std::move(bytes)) {}

    int64 readRaw(void* buffer, int64 size) override {
        ++rawCalls;
        largestRequest = std::max(largestRequest, size);
        int64 available = std::max<int64>(0, static_cast<int64>(data.size()) - pos);
        int64 n = std::clamp<int64>(size, 0, available);
        if (n > 0) std::memcpy(buffer, data.data() + pos, static_cast<size_t>(n));
        pos += n;
        return n;
    }
    int64 writeRaw(const void* buffer, int64 size) override {
        ++rawCalls;
        int64 n = std::clamp<int64>(size, 0, std::max<int64>(0, capacity - pos));
        if (pos + n > static_cast<int64>(data.size())) data.resize(static_cast<size_t>(pos + n));
        if (n > 0) std::memcpy(data.data() + pos, buffer, static_cast<size_t>(n));
        pos += n;
        return n;
    }
    int64 seek(int64 position, int32 mode) override {
        int64 origin = mode == kSeekCurrent ? pos : mode == kSeekEnd ? static_cast<int64>(data.size()) : 0;
        if (origin + position < 0) return -1;
        return pos = origin + position;
    }
    int64 tell() override { return pos; }

    Bytes data;
    int64 pos = 0;
    int64 capacity = std::numeric_limits<int64>::max();
    int rawCalls = 0;
    int64 largestRequest = 0;
};

Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

template <typename T> struct TypedCase {
    const char* name;
    bool (FStreamer::*write)(T);
    bool (FStreamer::*read)(T&);
    T value;
    Bytes little; // the stream's bytes with byte order 0
    Bytes big;    // and with byte order 1
};

template <typename T> void checkTyped(const TypedCase<T>& c) {
    SCOPED_TRACE(c.name);
    for (int16 order : {FStreamer::kLittleEndian, FStreamer::kBigEndian}) {
        SCOPED_TRACE(order);
        const Bytes& expected = order ? c.big : c.little;

        MemStreamer writer(order);
        EXPECT_TRUE((writer.*c.write)(c.value));
        EXPECT_EQ(writer.data, expected);
        EXPECT_EQ(writer.rawCalls, 1);

        MemStreamer reader(order, expected);
        T value{};
        EXPECT_TRUE((reader.*c.read)(value));
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(reader.pos, static_cast<int64>(expected.size()));

        // One byte short: 0 is stored, the read fails and stays inside the data.
        MemStreamer shortReader(order, Bytes(expected.begin(), expected.end() - 1));
        T stored = c.value;
        EXPECT_FALSE((shortReader.*c.read)(stored));
        EXPECT_EQ(stored, T(0));
        EXPECT_LE(shortReader.pos, static_cast<int64>(expected.size()) - 1);

        MemStreamer shortWriter(order);
        shortWriter.capacity = static_cast<int64>(expected.size()) - 1;
        EXPECT_FALSE((shortWriter.*c.write)(c.value));
    }
}

} // namespace

TEST(PlatformStreamerValues, EveryTypedValueInBothByteOrders) {
    checkTyped<char16>(
        {"char16", &FStreamer::writeChar16, &FStreamer::readChar16, u'\u00E9', {0xE9, 0x00}, {0x00, 0xE9}});
    checkTyped<int16>({"int16", &FStreamer::writeInt16, &FStreamer::readInt16, -2, {0xFE, 0xFF}, {0xFF, 0xFE}});
    checkTyped<uint16>({"int16u", &FStreamer::writeInt16u, &FStreamer::readInt16u, 0x0102, {0x02, 0x01}, {0x01, 0x02}});
    checkTyped<int32>({"int32",
                       &FStreamer::writeInt32,
                       &FStreamer::readInt32,
                       0x01020304,
                       {0x04, 0x03, 0x02, 0x01},
                       {0x01, 0x02, 0x03, 0x04}});
    checkTyped<int32>({"int32 negative",
                       &FStreamer::writeInt32,
                       &FStreamer::readInt32,
                       -2,
                       {0xFE, 0xFF, 0xFF, 0xFF},
                       {0xFF, 0xFF, 0xFF, 0xFE}});
    checkTyped<uint32>({"int32u",
                        &FStreamer::writeInt32u,
                        &FStreamer::readInt32u,
                        0xDEADBEEF,
                        {0xEF, 0xBE, 0xAD, 0xDE},
                        {0xDE, 0xAD, 0xBE, 0xEF}});
    checkTyped<int64>({"int64",
                       &FStreamer::writeInt64,
                       &FStreamer::readInt64,
                       0x0102030405060708,
                       {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01},
                       {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}});
    checkTyped<uint64>({"int64u",
                        &FStreamer::writeInt64u,
                        &FStreamer::readInt64u,
                        0xF0E0D0C0B0A09080,
                        {0x80, 0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0, 0xF0},
                        {0xF0, 0xE0, 0xD0, 0xC0, 0xB0, 0xA0, 0x90, 0x80}});
    checkTyped<float>({"float",
                       &FStreamer::writeFloat,
                       &FStreamer::readFloat,
                       -1.5f,
                       {0x00, 0x00, 0xC0, 0xBF},
                       {0xBF, 0xC0, 0x00, 0x00}});
    checkTyped<double>({"double",
                        &FStreamer::writeDouble,
                        &FStreamer::readDouble,
                        0.1,
                        {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F},
                        {0x3F, 0xB9, 0x99, 0x99, 0x99, 0x99, 0x99, 0x9A}});
    checkTyped<bool>({"bool", &FStreamer::writeBool, &FStreamer::readBool, true, {0x01, 0x00}, {0x00, 0x01}});
    checkTyped<bool>({"bool false", &FStreamer::writeBool, &FStreamer::readBool, false, {0x00, 0x00}, {0x00, 0x00}});
}

TEST(PlatformStreamerValues, BoolReadsAnyNonzeroValueAsTrue) {
    for (const Bytes& bytes : {Bytes{0x00, 0x02}, Bytes{0x00, 0x80}, Bytes{0xFF, 0xFF}}) {
        MemStreamer reader(FStreamer::kLittleEndian, bytes);
        bool value = false;
        EXPECT_TRUE(reader.readBool(value));
        EXPECT_TRUE(value);
    }
}

TEST(PlatformStreamerValues, SingleBytesIgnoreByteOrderAndKeepDestinationOnShortRead) {
    for (int16 order : {FStreamer::kLittleEndian, FStreamer::kBigEndian}) {
        MemStreamer writer(order);
        EXPECT_TRUE(writer.writeChar8('A'));
        EXPECT_TRUE(writer.writeUChar8(0xE9));
        EXPECT_EQ(writer.data, (Bytes{0x41, 0xE9}));

        MemStreamer reader(order, writer.data);
        char8 c = 0;
        uint8 u = 0;
        EXPECT_TRUE(reader.readChar8(c));
        EXPECT_TRUE(reader.readUChar8(u));
        EXPECT_EQ(c, 'A');
        EXPECT_EQ(u, 0xE9);
        c = 'x';
        u = 7;
        EXPECT_FALSE(reader.readChar8(c));
        EXPECT_FALSE(reader.readUChar8(u));
        EXPECT_EQ(c, 'x');
        EXPECT_EQ(u, 7);
    }
}

TEST(PlatformStreamerValues, ByteOrderCanChangeBetweenValues) {
    MemStreamer writer;
    writer.writeInt16(0x0102);
    writer.byteOrder = FStreamer::kBigEndian;
    writer.writeInt16(0x0102);
    EXPECT_EQ(writer.data, (Bytes{0x02, 0x01, 0x01, 0x02}));
}

TEST(PlatformStreamerArrays, ElementByElementInBothByteOrders) {
    const int32 values[3] = {1, -1, 0x01020304};
    const Bytes little = {0x01, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x04, 0x03, 0x02, 0x01};
    const Bytes big = {0, 0, 0, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x01, 0x02, 0x03, 0x04};
    for (int16 order : {FStreamer::kLittleEndian, FStreamer::kBigEndian}) {
        MemStreamer writer(order);
        EXPECT_TRUE(writer.writeInt32Array(values, 3));
        EXPECT_EQ(writer.data, order ? big : little);
        EXPECT_EQ(writer.rawCalls, 3);

        MemStreamer reader(order, writer.data);
        int32 back[3] = {};
        EXPECT_TRUE(reader.readInt32Array(back, 3));
        EXPECT_TRUE(std::equal(back, back + 3, values));
    }

    const double doubles[2] = {1.0, -2.0};
    MemStreamer writer(FStreamer::kBigEndian);
    EXPECT_TRUE(writer.writeDoubleArray(doubles, 2));
    EXPECT_EQ(writer.data, (Bytes{0x3F, 0xF0, 0, 0, 0, 0, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(PlatformStreamerArrays, ReadStopsAtFirstShortElement) {
    // Two whole 16-bit elements and one byte of the third.
    MemStreamer reader(FStreamer::kLittleEndian, {0x01, 0x00, 0x02, 0x00, 0x03});
    uint16 values[4] = {9, 9, 9, 9};
    EXPECT_FALSE(reader.readInt16uArray(values, 4));
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[1], 2);
    EXPECT_EQ(values[2], 0); // the failed element
    EXPECT_EQ(values[3], 9); // untouched

    MemStreamer writer;
    writer.capacity = 10;
    const int64 big[2] = {1, 2};
    EXPECT_FALSE(writer.writeInt64Array(big, 2));
    EXPECT_EQ(writer.rawCalls, 2);
}

TEST(PlatformStreamerArrays, CountOfZeroOrLessDoesNothing) {
    MemStreamer stream;
    float f[1] = {1.f};
    EXPECT_TRUE(stream.writeFloatArray(f, 0));
    EXPECT_TRUE(stream.readFloatArray(f, -5));
    EXPECT_EQ(stream.rawCalls, 0);
    EXPECT_EQ(f[0], 1.f);
}

TEST(PlatformStreamerText, WriteText8WithAndWithoutTerminator) {
    MemStreamer stream;
    EXPECT_EQ(stream.writeText8("ab", false), 2);
    EXPECT_EQ(stream.writeText8("c", true), 2);
    EXPECT_EQ(stream.data, (Bytes{0x61, 0x62, 0x63, 0x00}));
}

TEST(PlatformStreamerText, ReadLine8) {
    struct Case {
        const char* name;
        std::string input;
        int64 size;
        std::string text; // the buffer's text up to its first zero
        int64 consumed;
    } cases[] = {
        {"CR LF ends the line", std::string("ab\r\nc", 5), 10, "ab", 4},
        {"bare LF is kept", "ab\n", 10, "ab\n", 3},
        {"full buffer cuts the last byte", "abcd", 3, "ab", 3},
        {"zero byte ends the line", std::string("ab\0cd", 5), 10, "ab", 3},
        {"end of data", "abc", 10, "abc", 3},
        {"empty stream", "", 10, "", 0},
        {"lone CR stays", "a\rb\n", 10, "a\rb\n", 4},
        {"CR LF filling the buffer", "a\r\n", 3, "a", 3},
        {"buffer of one byte", "abc", 1, "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemStreamer stream(FStreamer::kLittleEndian, bytesOf(c.input));
        std::vector<char8> buffer(static_cast<size_t>(c.size) + 1, '#'); // one guard byte
        int64 length = stream.readLine8(buffer.data(), c.size);
        EXPECT_EQ(std::string(buffer.data()), c.text);
        EXPECT_EQ(length, static_cast<int64>(c.text.size()));
        EXPECT_EQ(stream.pos, c.consumed);
        EXPECT_EQ(buffer.back(), '#');
    }
}

TEST(PlatformStreamerText, CountedText8StreamForm) {
    for (int16 order : {FStreamer::kLittleEndian, FStreamer::kBigEndian}) {
        MemStreamer stream(order);
        EXPECT_TRUE(stream.writeCountedText8(nullptr));
        EXPECT_TRUE(stream.writeCountedText8("ab"));
        Bytes expected =
            order ? Bytes{0, 0, 0, 0, 0, 0, 0, 3, 0x61, 0x62, 0} : Bytes{0, 0, 0, 0, 3, 0, 0, 0, 0x61, 0x62, 0};
        EXPECT_EQ(stream.data, expected);

        stream.seek(0, FStreamer::kSeekSet);
        EXPECT_EQ(stream.readCountedText8(), nullptr);
        std::unique_ptr<char8[]> text(stream.readCountedText8());
        ASSERT_NE(text, nullptr);
        EXPECT_STREQ(text.get(), "ab");
        EXPECT_EQ(stream.pos, 11);
    }
    MemStreamer stream;
    EXPECT_EQ(stream.countedText8Size("ab"), 7);
    EXPECT_EQ(stream.countedText8Size(""), 5);

    MemStreamer shortWriter;
    shortWriter.capacity = 6;
    EXPECT_FALSE(shortWriter.writeCountedText8("ab"));
}

TEST(PlatformStreamerText, CountedText8RefusesBadCounts) {
    struct Case {
        const char* name;
        Bytes input;
    } cases[] = {
        {"empty stream", {}},
        {"short count", {3, 0}},
        {"zero count", {0, 0, 0, 0, 0x61}},
        {"negative count", {0xFF, 0xFF, 0xFF, 0xFF, 0x61}},
        {"text cut short", {3, 0, 0, 0, 0x61, 0x62}},
        {"absurd count", {0xFF, 0xFF, 0xFF, 0x7F, 0x61, 0x62, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemStreamer stream(FStreamer::kLittleEndian, c.input);
        EXPECT_EQ(stream.readCountedText8(), nullptr);
        EXPECT_LE(stream.pos, static_cast<int64>(c.input.size()));
        // Memory follows the bytes that arrive: no request for the whole absurd count.
        EXPECT_LE(stream.largestRequest, 64 * 1024);
    }
}

TEST(PlatformStreamerText, CountedText8IsTerminatedAndReadsLargeTexts) {
    // A stored text without its zero still comes back terminated.
    MemStreamer unterminated(FStreamer::kLittleEndian, {2, 0, 0, 0, 0x61, 0x62});
    std::unique_ptr<char8[]> text(unterminated.readCountedText8());
    ASSERT_NE(text, nullptr);
    EXPECT_STREQ(text.get(), "ab");

    std::string large(200000, 'x');
    large[123456] = 'y';
    MemStreamer stream;
    EXPECT_TRUE(stream.writeCountedText8(large.c_str()));
    stream.seek(0, FStreamer::kSeekSet);
    std::unique_ptr<char8[]> back(stream.readCountedText8());
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(std::string(back.get()), large);
    EXPECT_EQ(stream.pos, static_cast<int64>(large.size()) + 5);
}

TEST(PlatformStreamerText, MarkedTextStreamForm) {
    struct Case {
        const char* name;
        std::u16string text;
        Bytes bytes;
    } cases[] = {
        {"ASCII without mark", u"Ab", {0x41, 0x62, 0x00}},
        {"non-ASCII as marked UTF-8", u"\u00E9", {0xEF, 0xBB, 0xBF, 0xC3, 0xA9, 0x00}},
        {"surrogate pair", u"a\U0001F600", {0xEF, 0xBB, 0xBF, 0x61, 0xF0, 0x9F, 0x98, 0x80, 0x00}},
        {"empty", u"", {0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int16 order : {FStreamer::kLittleEndian, FStreamer::kBigEndian}) {
            MemStreamer stream(order);
            EXPECT_TRUE(stream.writeMarkedText(c.text.c_str()));
            EXPECT_EQ(stream.data, c.bytes);

            stream.data.push_back(0x7A); // whatever follows stays unread
            stream.seek(0, FStreamer::kSeekSet);
            char16 buffer[16];
            std::fill(std::begin(buffer), std::end(buffer), u'#');
            EXPECT_EQ(stream.readMarkedText(buffer, 16), static_cast<int32>(c.text.size()));
            EXPECT_EQ(std::u16string(buffer), c.text);
            EXPECT_EQ(stream.pos, static_cast<int64>(c.bytes.size()));
        }
    }
}

TEST(PlatformStreamerText, MarkedTextFailedMarkWriteFails) {
    MemStreamer stream;
    stream.capacity = 2;
    EXPECT_FALSE(stream.writeMarkedText(u"\u00E9"));
    stream.capacity = 3;
    stream.seek(0, FStreamer::kSeekSet);
    EXPECT_FALSE(stream.writeMarkedText(u"\u00E9")); // the mark went out, the text did not
}

TEST(PlatformStreamerText, ReadMarkedTextEdgeCases) {
    struct Case {
        const char* name;
        Bytes input;
        int32 capacity;
        std::u16string text;
        int64 consumed;
    } cases[] = {
        {"empty stream", {}, 8, u"", 0},
        {"lone zero", {0x00}, 8, u"", 1},
        {"one byte, no zero", {0x41}, 8, u"", 1},
        {"two bytes from the ANSI code page", {0xE9, 0x00}, 8, u"\u00E9", 2},
        {"Windows-1252 euro sign", {0x80, 0x41, 0x00}, 8, u"\u20ACA", 3},
        {"cut to capacity", {0x48, 0x65, 0x6C, 0x6C, 0x6F, 0x00}, 3, u"He", 6},
        {"unterminated at end of stream", {0x61, 0x62, 0x63}, 8, u"abc", 3},
        {"invalid UTF-8 after the mark", {0xEF, 0xBB, 0xBF, 0xC3, 0x28, 0x00}, 8, u"", 6},
        {"mark only", {0xEF, 0xBB, 0xBF, 0x00}, 8, u"", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemStreamer stream(FStreamer::kLittleEndian, c.input);
        std::vector<char16> buffer(static_cast<size_t>(c.capacity) + 1, u'#'); // one guard unit
        EXPECT_EQ(stream.readMarkedText(buffer.data(), c.capacity), static_cast<int32>(c.text.size()));
        EXPECT_EQ(std::u16string(buffer.data()), c.text);
        EXPECT_EQ(stream.pos, c.consumed);
        EXPECT_EQ(buffer.back(), u'#');
    }
}

TEST(PlatformStreamerText, SkipBytesAndWriteZerosOneByteAtATime) {
    MemStreamer stream;
    EXPECT_TRUE(stream.writeZeros(3));
    EXPECT_EQ(stream.data, (Bytes{0, 0, 0}));
    EXPECT_EQ(stream.rawCalls, 3);

    stream.seek(0, FStreamer::kSeekSet);
    EXPECT_TRUE(stream.skipBytes(2));
    EXPECT_EQ(stream.pos, 2);
    EXPECT_FALSE(stream.skipBytes(5));
    EXPECT_EQ(stream.pos, 3);

    stream.capacity = 4;
    EXPECT_FALSE(stream.writeZeros(2));
    EXPECT_EQ(stream.data.size(), 4u);
}

TEST(PlatformStreamerChunk, WritingFillsInTheSize) {
    for (int16 order : {FStreamer::kLittleEndian, FStreamer::kBigEndian}) {
        MemStreamer stream(order, Bytes(10, 0xAA));
        stream.seek(10, FStreamer::kSeekSet);
        ChunkSizeField field(&stream);
        field.startWriting();
        stream.writeText8("abcdef", false);
        EXPECT_EQ(field.finishWriting(), 6);
        EXPECT_EQ(stream.pos, 20);
        Bytes size = order ? Bytes{0, 0, 0, 6} : Bytes{6, 0, 0, 0};
        EXPECT_TRUE(std::equal(size.begin(), size.end(), stream.data.begin() + 10));
        EXPECT_EQ(stream.data.size(), 20u);
    }
}

TEST(PlatformStreamerChunk, NestedChunksAndReadingSkipsUnreadContents) {
    MemStreamer stream;
    ChunkSizeField outer(&stream);
    outer.startWriting();
    stream.writeInt16(1);
    ChunkSizeField inner(&stream);
    inner.startWriting();
    stream.writeInt32(7);
    EXPECT_EQ(inner.finishWriting(), 4);
    EXPECT_EQ(outer.finishWriting(), 10);
    stream.writeChar8('z');
    EXPECT_EQ(stream.data, (Bytes{10, 0, 0, 0, 1, 0, 4, 0, 0, 0, 7, 0, 0, 0, 'z'}));

    stream.seek(0, FStreamer::kSeekSet);
    ChunkSizeField reader(&stream);
    reader.startReading();
    int16 first = 0;
    stream.readInt16(first);
    reader.finishReading();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(stream.pos, 14);
}

TEST(PlatformStreamerChunk, ReadingFromMidStream) {
    Bytes data(10, 0);
    Bytes chunk = {6, 0, 0, 0, 1, 2, 3, 4, 5, 6, 0x7A};
    data.insert(data.end(), chunk.begin(), chunk.end());
    MemStreamer stream(FStreamer::kLittleEndian, data);
    stream.seek(10, FStreamer::kSeekSet);
    ChunkSizeField field(&stream);
    field.startReading();
    stream.skipBytes(2);
    field.finishReading();
    EXPECT_EQ(stream.pos, 20);
}

TEST(PlatformStreamerChunk, UnpairedAndCorruptFields) {
    MemStreamer stream(FStreamer::kLittleEndian, Bytes(4, 0x11));
    stream.seek(2, FStreamer::kSeekSet);
    ChunkSizeField field(&stream);
    EXPECT_EQ(field.finishWriting(), 0);
    field.finishReading();
    EXPECT_EQ(stream.pos, 2);
    EXPECT_EQ(stream.data, Bytes(4, 0x11));
    EXPECT_EQ(stream.rawCalls, 0);

    // A negative size never sends the reader back into data it has read.
    MemStreamer corrupt(FStreamer::kLittleEndian, {0xF0, 0xFF, 0xFF, 0xFF, 1, 2});
    ChunkSizeField reader(&corrupt);
    reader.startReading();
    reader.finishReading();
    EXPECT_EQ(corrupt.pos, 4);

    // A size field that cannot be read counts as 0.
    MemStreamer truncated(FStreamer::kLittleEndian, {5, 0});
    ChunkSizeField truncatedReader(&truncated);
    truncatedReader.startReading();
    truncatedReader.finishReading();
    EXPECT_EQ(truncated.pos, 4);
}

namespace {

// An IBStream with scripted answers.
class FakeBStream : public IBStream {
public:
    tresult queryInterface(const TUID, void** obj) override {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return 1; }
    uint32 release() override { return 1; }

    tresult read(void* buffer, int32 numBytes, int32* numBytesRead) override {
        lastCount = numBytes;
        int32 n = std::min<int32>(numBytes, static_cast<int32>(data.size() - std::min(data.size(), pos)));
        if (n > 0) std::memcpy(buffer, data.data() + pos, static_cast<size_t>(n));
        pos += static_cast<size_t>(std::max(n, 0));
        if (numBytesRead && n > 0) *numBytesRead = n;
        return n == numBytes ? kResultOk : kResultFalse;
    }
    tresult write(const void* buffer, int32 numBytes, int32* numBytesWritten) override {
        lastCount = numBytes;
        const auto* bytes = static_cast<const uint8*>(buffer);
        data.insert(data.end(), bytes, bytes + numBytes);
        if (numBytesWritten) *numBytesWritten = numBytes;
        return kResultOk;
    }
    tresult seek(int64 offset, int32 mode, int64* newPosition) override {
        lastMode = mode;
        if (failSeek) return kResultFalse; // leaves the caller's variable alone
        pos = static_cast<size_t>(offset);
        if (newPosition) *newPosition = offset;
        return kResultOk;
    }
    tresult tell(int64* position) override {
        if (!failSeek) *position = static_cast<int64>(pos);
        return failSeek ? kResultFalse : kResultOk;
    }

    Bytes data;
    size_t pos = 0;
    int32 lastCount = -1;
    int32 lastMode = -1;
    bool failSeek = false;
};

} // namespace

TEST(PlatformStreamerIBStreamer, TypedValuesOverAHostStream) {
    FakeBStream host;
    IBStreamer streamer(&host, FStreamer::kBigEndian);
    EXPECT_TRUE(streamer.writeInt32(0x01020304));
    EXPECT_TRUE(streamer.writeBool(true));
    EXPECT_EQ(host.data, (Bytes{1, 2, 3, 4, 0, 1}));

    EXPECT_EQ(streamer.seek(0, FStreamer::kSeekSet), 0);
    EXPECT_EQ(streamer.tell(), 0);
    int32 value = 0;
    EXPECT_TRUE(streamer.readInt32(value));
    EXPECT_EQ(value, 0x01020304);
    EXPECT_EQ(streamer.tell(), 4);

    // A partial read reports the stream's count even though the stream answers failure.
    char8 buffer[8];
    EXPECT_EQ(streamer.readRaw(buffer, 8), 2);
    EXPECT_EQ(host.lastCount, 8);
    EXPECT_EQ(streamer.readRaw(buffer, 8), 0);
    int64 big = 5;
    EXPECT_FALSE(streamer.readInt64(big));
    EXPECT_EQ(big, 0);
}

TEST(PlatformStreamerIBStreamer, FailuresShowAsCountsAndPositions) {
    FakeBStream host;
    host.failSeek = true;
    IBStreamer streamer(&host, FStreamer::kLittleEndian);
    EXPECT_EQ(streamer.seek(3, FStreamer::kSeekEnd), -1);
    EXPECT_EQ(host.lastMode, FStreamer::kSeekEnd);
    EXPECT_EQ(streamer.tell(), 0);

    // Counts beyond 32 bits are cut to what the stream can take in one call.
    char8 c;
    streamer.readRaw(&c, int64(1) << 40);
    EXPECT_EQ(host.lastCount, INT32_MAX);

    IBStreamer none(nullptr, FStreamer::kLittleEndian);
    EXPECT_EQ(none.readRaw(&c, 1), 0);
    EXPECT_EQ(none.writeRaw(&c, 1), 0);
    EXPECT_EQ(none.seek(0, 0), -1);
    EXPECT_EQ(none.tell(), 0);
    EXPECT_FALSE(none.writeInt16(1));
}
