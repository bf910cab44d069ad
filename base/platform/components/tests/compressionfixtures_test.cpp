// The compressed data against zlib outside this code: fixtures made and checked with Python's zlib
// (tests/data/make_zlib_fixtures.py), zlib's own one-call deflate and inflate, and damaged, cut and
// over-compressed input.
#include "base/io/compression/fcompressionstream.h"

#include "base/platform/components/tests/compressiontesthelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace Korvane {
namespace {

using namespace CompressionTest;
using ZLib::ZLibEngine;

IPtr<FCompressionStream> decompressing(const Bytes& compressed, int64 expectedSize = -1) {
    IPtr<FMemoryStream> source = memoryWith(compressed);
    IPtr<ZLibEngine> engine(new ZLibEngine, false);
    IPtr<FCompressionStream> stream(new FCompressionStream(source, engine), false);
    stream->openDecompression(expectedSize);
    return stream;
}

bool isPrefix(const Bytes& prefix, const Bytes& whole) {
    return prefix.size() <= whole.size() && std::equal(prefix.begin(), prefix.end(), whole.begin());
}

// The most deflate can expand: a little over 1032 output bytes per input byte.
size_t inflateBound(size_t compressedSize) {
    return compressedSize * 1040 + 1024;
}

// What zlib's own inflate makes of the data before it stops, fed all of it at once; `damaged` when it
// stopped on an error (or a request for a preset dictionary) rather than at the stream end or the end of
// the input.
struct ZlibReference {
    Bytes out;
    bool damaged = false;
};

ZlibReference zlibReference(const Bytes& compressed, size_t limit) {
    ZlibReference reference;
    z_stream zs{};
    inflateInit(&zs);
    zs.next_in = const_cast<Bytef*>(compressed.data());
    zs.avail_in = static_cast<uInt>(compressed.size());
    Bytes chunk(1 << 16);
    while (reference.out.size() <= limit) {
        zs.next_out = chunk.data();
        zs.avail_out = static_cast<uInt>(chunk.size());
        const int result = inflate(&zs, Z_NO_FLUSH);
        reference.out.insert(reference.out.end(), chunk.begin(), chunk.end() - zs.avail_out);
        if (result == Z_STREAM_END) break;
        // Damaged, or the input ran out before the data ended (Z_BUF_ERROR): both are failures.
        if (result != Z_OK) {
            reference.damaged = true;
            break;
        }
    }
    inflateEnd(&zs);
    return reference;
}

// Reads the damaged data through a stream in 4096-byte reads and holds the result against zlib's own: up to
// a damage zlib stops at (or input that ends before the data does), the stream delivers what zlib delivers
// and then fails; otherwise exactly what zlib delivers. Answers what the stream delivered.
Bytes checkAgainstZlib(const Bytes& damaged, const std::string& what) {
    constexpr size_t kChunk = 4096;
    const size_t limit = inflateBound(damaged.size());
    IPtr<FCompressionStream> stream = decompressing(damaged);
    const Bytes out = drain(*stream, kChunk, static_cast<int64>(limit) + 1);
    EXPECT_LE(out.size(), limit) << what;
    const ZlibReference reference = zlibReference(damaged, limit);
    // Damage found is a failure, never an end: what came before it is delivered, then reads answer -1.
    uint8 byte = 0;
    const int64 after = reference.damaged ? -1 : 0;
    EXPECT_EQ(stream->readRaw(&byte, 1), after) << what;
    EXPECT_EQ(stream->readRaw(&byte, 1), after) << what;
    EXPECT_EQ(stream->hasFailed(), reference.damaged) << what;
    EXPECT_EQ(stream->tell(), static_cast<int64>(out.size())) << what;

    if (reference.damaged) {
        EXPECT_TRUE(isPrefix(out, reference.out)) << what;
        EXPECT_LT(reference.out.size() - std::min(out.size(), reference.out.size()), kChunk) << what;
    } else {
        EXPECT_EQ(out, reference.out) << what;
    }
    return out;
}

// The payload written in three pieces with a flush after the first and the second (ours_flushed.z).
Bytes compressFlushed(const Bytes& plain) {
    IPtr<FMemoryStream> target(new FMemoryStream, false);
    IPtr<ZLibEngine> engine(new ZLibEngine, false);
    {
        IPtr<FCompressionStream> stream(new FCompressionStream(target, engine), false);
        if (!stream->openCompression(0.5f)) return {};
        const size_t third = plain.size() / 3;
        stream->writeRaw(plain.data(), static_cast<int64>(third));
        stream->flush();
        stream->writeRaw(plain.data() + third, static_cast<int64>(third));
        stream->flush();
        stream->writeRaw(plain.data() + 2 * third, static_cast<int64>(plain.size() - 2 * third));
    }
    return contents(*target);
}

// 32 MB of zeros deflated at level 9, made without holding the 32 MB.
Bytes zeroBomb(size_t megabytes = 32) {
    z_stream zs{};
    deflateInit(&zs, 9);
    const Bytes zeros(1 << 20, 0);
    Bytes out;
    Bytes chunk(1 << 16);
    for (size_t i = 0; i < megabytes; ++i) {
        zs.next_in = const_cast<Bytef*>(zeros.data());
        zs.avail_in = static_cast<uInt>(zeros.size());
        const int flush = i + 1 == megabytes ? Z_FINISH : Z_NO_FLUSH;
        do {
            zs.next_out = chunk.data();
            zs.avail_out = static_cast<uInt>(chunk.size());
            deflate(&zs, flush);
            out.insert(out.end(), chunk.begin(), chunk.end() - zs.avail_out);
        } while (zs.avail_out == 0);
    }
    deflateEnd(&zs);
    return out;
}

//------------------------------------------------------------------------------------------------------
// Fixtures

TEST(IoCompressionFixture, OurStreamWritesTheCommittedBytesThatPythonInflates) {
    // ours_*.z were written by this stream and checked with zlib.decompress by make_zlib_fixtures.py
    // --check; the stream must go on writing exactly these bytes.
    const Bytes plain = fixturePayload();
    const Bytes level05 = readFixture("ours_level05.z");
    const Bytes flushed = readFixture("ours_flushed.z");
    ASSERT_FALSE(level05.empty());
    ASSERT_FALSE(flushed.empty());
    EXPECT_EQ(compressWithStream(plain, 0.5f), level05);
    EXPECT_EQ(compressFlushed(plain), flushed);
    for (const Bytes* fixture : {&level05, &flushed}) {
        Bytes out;
        ASSERT_TRUE(zlibInflate(*fixture, out, plain.size()));
        EXPECT_EQ(out, plain);
    }
}

TEST(IoCompressionFixture, PythonCompressedDataReadsBackThroughTheStream) {
    const Bytes plain = fixturePayload();
    const struct {
        const char* name;
        bool empty;
    } cases[] = {
        {"python_level6.z", false},
        {"python_flushed.z", false},
        {"python_window10_level9.z", false},
        {"python_empty.z", true},
    };
    for (const auto& c : cases) {
        const Bytes compressed = readFixture(c.name);
        ASSERT_FALSE(compressed.empty()) << c.name;
        IPtr<FCompressionStream> stream = decompressing(compressed);
        const Bytes out = drain(*stream, 10000);
        EXPECT_EQ(out, c.empty ? Bytes{} : plain) << c.name;
        EXPECT_EQ(stream->tell(), static_cast<int64>(out.size())) << c.name;

        IPtr<FMemoryStream> source = memoryWith(compressed);
        IPtr<FMemoryStream> target(new FMemoryStream, false);
        IPtr<ZLibEngine> engine(new ZLibEngine, false);
        EXPECT_TRUE(FCompressionStream::decompressStream(source, target, engine));
        EXPECT_EQ(contents(*target), out) << c.name;
    }
}

TEST(IoCompressionFixture, InteroperatesWithZlibsOwnDeflateAndInflate) {
    const Bytes plain = fixturePayload(250000);
    for (float level : {-1.0f, 0.0f, 0.2f, 0.5f, 1.0f}) {
        Bytes out;
        ASSERT_TRUE(zlibInflate(compressWithStream(plain, level), out, plain.size())) << level;
        EXPECT_EQ(out, plain) << level;
    }
    for (int level = 0; level <= 9; ++level) {
        IPtr<FCompressionStream> stream = decompressing(zlibDeflate(plain, level));
        EXPECT_EQ(drain(*stream, 65536), plain) << level;
    }
}

//------------------------------------------------------------------------------------------------------
// Damaged input

TEST(IoCompressionFixture, CutDataDeliversAPrefixAndThenFails) {
    const Bytes plain = fixturePayload();
    const Bytes compressed = compressWithStream(plain);
    const size_t n = compressed.size();
    const size_t cuts[] = {0, 1, 2, 3, 7, 100, n / 3, n / 2, n - 5, n - 4, n - 3, n - 1};
    for (size_t cut : cuts) {
        const Bytes cutData(compressed.begin(), compressed.begin() + cut);
        IPtr<FMemoryStream> source = memoryWith(cutData);
        IPtr<ZLibEngine> engine(new ZLibEngine, false);
        IPtr<FCompressionStream> stream(new FCompressionStream(source, engine), false);
        EXPECT_EQ(stream->openDecompression(-1), cut > 0) << cut;
        const Bytes out = drain(*stream, 4096);
        EXPECT_TRUE(isPrefix(out, plain)) << cut;
        EXPECT_EQ(stream->tell(), static_cast<int64>(out.size())) << cut;
        uint8 byte = 0;
        EXPECT_EQ(stream->readRaw(&byte, 1), cut > 0 ? -1 : 0) << cut; // data without its end is cut off
        EXPECT_EQ(stream->hasFailed(), cut > 0) << cut;
        if (cut <= 2) {
            EXPECT_TRUE(out.empty()) << cut;
        }
        if (cut >= n - 4) {
            EXPECT_EQ(out, plain) << cut; // only the checksum is missing
        }
    }
}

TEST(IoCompressionFixture, DamagedDataFailsAndNeverInflatesBeyondBounds) {
    const Bytes plain = fixturePayload();
    const Bytes compressed = compressWithStream(plain);
    const size_t n = compressed.size();
    const struct {
        const char* what;
        size_t offset;
        uint8 mask;
        bool nothing; // not a byte comes out
    } cases[] = {
        {"compression method", 0, 0x0F, true},
        {"header check", 1, 0x01, true},
        {"preset dictionary asked", 1, 0x23, true}, // a valid header asking for a dictionary
        {"window size", 0, 0x80, true},
        {"first block", 2, 0xFF, false},
        {"early data", 40, 0xFF, false},
        {"middle", n / 2, 0x10, false},
        {"late data", n - 20, 0xFF, false},
        {"checksum", n - 1, 0x01, false},
        {"checksum start", n - 4, 0xFF, false},
    };
    for (const auto& c : cases) {
        Bytes damaged = compressed;
        damaged[c.offset] ^= c.mask;
        const Bytes out = checkAgainstZlib(damaged, c.what);
        if (c.nothing) {
            EXPECT_TRUE(out.empty()) << c.what;
        }

        IPtr<FMemoryStream> source = memoryWith(damaged);
        IPtr<FMemoryStream> target(new FMemoryStream, false);
        IPtr<ZLibEngine> engine(new ZLibEngine, false);
        EXPECT_FALSE(FCompressionStream::decompressStream(source, target, engine)) << c.what; // noticed
        EXPECT_LE(static_cast<size_t>(target->getSize()), inflateBound(damaged.size())) << c.what;
    }
}

TEST(IoCompressionFixture, EveryDamagedByteOfASmallStreamReadsAsZlibReadsIt) {
    const Bytes plain = fixturePayload(6000);
    const Bytes compressed = compressWithStream(plain);
    for (size_t offset = 0; offset < compressed.size(); ++offset) {
        for (uint8 mask : {uint8(0xFF), uint8(0x01), uint8(0x80)}) {
            Bytes damaged = compressed;
            damaged[offset] ^= mask;
            checkAgainstZlib(damaged, std::to_string(offset) + " mask " + std::to_string(mask));
            if (::testing::Test::HasFailure()) return;
        }
    }
}

//------------------------------------------------------------------------------------------------------
// Highly compressed input

TEST(IoCompressionFixture, HighlyCompressedDataInflatesOnlyAsFarAsAsked) {
    const Bytes bomb = zeroBomb(32);
    ASSERT_LT(bomb.size(), 64u * 1024);

    // A read delivers at most what it asks for.
    IPtr<FCompressionStream> stream = decompressing(bomb);
    Bytes buffer(4096, 0xAA);
    for (int i = 0; i < 10; ++i)
        ASSERT_EQ(stream->readRaw(buffer.data(), 4096), 4096);
    EXPECT_EQ(stream->tell(), 40960);
    EXPECT_EQ(buffer, Bytes(4096, 0));
    EXPECT_EQ(stream->seek(1 << 20, FStreamer::kSeekSet), 1 << 20);

    // The seekable copies stop at the expected size.
    IPtr<FCompressionStream> forCopy = decompressing(bomb, 10000);
    IPtr<IBStream> seekable(FCompressionStream::makeSeekable(forCopy), false);
    auto* memory = static_cast<FMemoryStream*>(CmObject::fromUnknown(seekable));
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(memory->getSize(), 10000);
    IPtr<FCompressionStream> forStackCopy = decompressing(bomb, 10000);
    SeekableStreamCopy copy(forStackCopy);
    EXPECT_EQ(static_cast<FMemoryStream*>(copy.get())->getSize(), 10000);

    // The whole-stream copy is bounded by the caller's progress hook.
    IPtr<FMemoryStream> source = memoryWith(bomb);
    IPtr<FMemoryStream> target(new FMemoryStream, false);
    IPtr<ZLibEngine> engine(new ZLibEngine, false);
    RecordingProgressHook hook;
    hook.cancelAtValue = 1 << 20;
    EXPECT_FALSE(FCompressionStream::decompressStream(source, target, engine, &hook));
    EXPECT_EQ(target->getSize(), 1 << 20);
}

} // namespace
} // namespace Korvane
