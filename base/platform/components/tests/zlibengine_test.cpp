#include "base/io/compression/zlibengine.h"

#include "base/core/streams/tests/streamtesthelpers.h"
#include "base/platform/components/tests/compressiontesthelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

namespace Korvane {
namespace {

using namespace CompressionTest;
using StreamTest::VectorStream;
using ZLib::ZLibCompressor;
using ZLib::ZLibDecompressor;
using ZLib::ZLibEngine;

// A source that delivers at most `step` bytes per read.
class TrickleStream : public VectorStream {
public:
    TrickleStream(Bytes bytes, int64 step) : VectorStream(std::move(bytes)), step(step) {}
    int64 readRaw(void* dest, int64 count) override { return VectorStream::readRaw(dest, count < step ? count : step); }
    int64 step;
};

// Inflates with zlib's streaming inflate whatever is there, as a reader would after a flush; false on
// a zlib error.
bool zlibInflateSoFar(const Bytes& compressed, Bytes& out) {
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    out.assign(compressed.size() * 8 + 1024, 0);
    zs.next_in = const_cast<Bytef*>(compressed.data());
    zs.avail_in = static_cast<uInt>(compressed.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    const int result = inflate(&zs, Z_SYNC_FLUSH);
    out.resize(zs.total_out);
    inflateEnd(&zs);
    return result == Z_OK || result == Z_STREAM_END || result == Z_BUF_ERROR;
}

bool endsWithSyncMarker(const Bytes& bytes) {
    static const Bytes marker = {0x00, 0x00, 0xFF, 0xFF};
    return bytes.size() >= 4 && std::equal(marker.begin(), marker.end(), bytes.end() - 4);
}

//------------------------------------------------------------------------------------------------------
// Engines

TEST(IoCompressionEngine, BaseEngineMakesNothingAndIsGeneralPurpose) {
    IPtr<FCompressionEngine> engine(new FCompressionEngine, false);
    EXPECT_EQ(engine->createCompressor(), nullptr);
    EXPECT_EQ(engine->createDecompressor(), nullptr);
    FUID id(1, 2, 3, 4);
    engine->getId(id);
    EXPECT_EQ(id, FUID(1, 2, 3, 4));
    EXPECT_EQ(engine->getFlags(), 1);
    EXPECT_TRUE(engine->hasId(FUID()));
    EXPECT_FALSE(engine->hasId(ZLibEngine::getClassId()));
}

TEST(IoCompressionEngine, ZLibEngineNamesItselfByItsClassIdentifier) {
    IPtr<ZLibEngine> engine(new ZLibEngine, false);
    FUID id;
    engine->getId(id);
    EXPECT_EQ(id.getWord1(), 0x443752F1u);
    EXPECT_EQ(id.getWord2(), 0x5680439Cu);
    EXPECT_EQ(id.getWord3(), 0xAC5CB48Au);
    EXPECT_EQ(id.getWord4(), 0x13A8D6DEu);
    EXPECT_EQ(id, ZLibEngine::getClassId());
    EXPECT_TRUE(engine->hasId(ZLibEngine::getClassId()));
    EXPECT_FALSE(engine->hasId(FUID()));
    EXPECT_EQ(engine->getFlags(), 1);

    std::unique_ptr<ICompressor> compressor(engine->createCompressor());
    std::unique_ptr<IDecompressor> decompressor(engine->createDecompressor());
    EXPECT_NE(dynamic_cast<ZLibCompressor*>(compressor.get()), nullptr);
    EXPECT_NE(dynamic_cast<ZLibDecompressor*>(decompressor.get()), nullptr);
    EXPECT_FALSE(decompressor->canSeek(0, 0));
    EXPECT_EQ(decompressor->seek(0, 0), -1);
}

TEST(IoCompressionEngine, RegistersOnceWithTheComponentRegistry) {
    // The engine registered itself when the module was loaded; later calls add nothing.
    FComponentRegistry& registry = FComponentRegistry::instance();
    const int32 before = registry.countComponents("Compression Engine");
    EXPECT_TRUE(ZLibEngine::registerEngine());
    EXPECT_TRUE(ZLibEngine::registerEngine());
    EXPECT_EQ(registry.countComponents("Compression Engine"), before);
    FComponentDescription* entry = registry.findComponentByID(ZLibEngine::getClassId());
    ASSERT_NE(entry, nullptr);
    EXPECT_STREQ(entry->getCategory(), "Compression Engine");
    EXPECT_STREQ(entry->getName8(), "Zlib Compressor");
    EXPECT_EQ(entry->getCardinality(), 0x7fffffff);
    EXPECT_EQ(entry->getClassID(), ZLibEngine::getClassId());

    FUnknown* made = entry->createInstance(nullptr);
    ASSERT_NE(made, nullptr);
    CmObject* object = CmObject::fromUnknown(made);
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->isTypeOf("ZLibEngine", false));
    made->release();

    // Registered, the engine is the default engine and is found by its identifier.
    IPtr<FCompressionEngine> found(FCompressionStream::getDefaultEngine(), false);
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->hasId(ZLibEngine::getClassId()));
    IPtr<FMemoryStream> target(new FMemoryStream, false);
    IPtr<FCompressionStream> byId(new FCompressionStream(target, ZLibEngine::getClassId()), false);
    EXPECT_NE(byId->getEngine(), nullptr);
    EXPECT_TRUE(byId->openCompression(0.5f));
}

//------------------------------------------------------------------------------------------------------
// Compressor

TEST(IoCompressionZLib, LevelsMapToZlibLevels) {
    const struct {
        float level;
        int expected;
    } cases[] = {
        {-1.0f, -1},
        {-0.01f, -1},
        {std::numeric_limits<float>::quiet_NaN(), -1},
        {0.0f, 0},
        {0.11f, 0},
        {0.12f, 1},
        {0.5f, 4},
        {0.99f, 8},
        {1.0f, 9},
        {1.5f, 9},
        {std::numeric_limits<float>::infinity(), 9},
        {std::numeric_limits<float>::max(), 9},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ZLibCompressor::zlibLevel(c.level), c.expected) << c.level;
}

TEST(IoCompressionZLib, CompressingNothingGivesAnEmptyZlibStreamWithTheLevelInItsHeader) {
    const struct {
        float level;
        Bytes expected;
    } cases[] = {
        {0.5f, {0x78, 0x5E, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}},
        {-1.0f, {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}},
        {1.0f, {0x78, 0xDA, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}},
        {0.1f, {0x78, 0x01}}, // stored level: the header only is checked
    };
    for (const auto& c : cases) {
        IPtr<VectorStream> target(new VectorStream, false);
        ZLibCompressor compressor;
        ASSERT_TRUE(compressor.init(target, c.level));
        ASSERT_TRUE(compressor.finish());
        ASSERT_GE(target->data.size(), c.expected.size());
        if (c.expected.size() == 8)
            EXPECT_EQ(target->data, c.expected) << c.level;
        else
            EXPECT_TRUE(std::equal(c.expected.begin(), c.expected.end(), target->data.begin())) << c.level;
        Bytes inflated;
        EXPECT_TRUE(zlibInflate(target->data, inflated, 0));
        EXPECT_TRUE(inflated.empty());
    }
}

TEST(IoCompressionZLib, CompressorIsUsedOnceAndOnlyAfterInit) {
    IPtr<VectorStream> target(new VectorStream, false);
    const uint8 byte = 1;
    {
        ZLibCompressor compressor;
        EXPECT_FALSE(compressor.init(nullptr, 0.5f));
        EXPECT_FALSE(compressor.write(&byte, 1));
        EXPECT_TRUE(compressor.write(&byte, 0));
        EXPECT_FALSE(compressor.flush());
        EXPECT_FALSE(compressor.finish());
    }
    ZLibCompressor compressor;
    ASSERT_TRUE(compressor.init(target, 0.5f));
    EXPECT_FALSE(compressor.init(target, 0.5f));
    EXPECT_FALSE(compressor.write(nullptr, 1));
    EXPECT_FALSE(compressor.write(&byte, -1));
    EXPECT_TRUE(compressor.write(&byte, 1));
    EXPECT_TRUE(compressor.finish());
    EXPECT_FALSE(compressor.finish());
    EXPECT_FALSE(compressor.write(&byte, 1));
    Bytes inflated;
    ASSERT_TRUE(zlibInflate(target->data, inflated, 1));
    EXPECT_EQ(inflated, Bytes{1});
}

TEST(IoCompressionZLib, LargeInputGoesOutInFullBuffersAndInflatesWithZlib) {
    const Bytes plain = noise(300000);
    IPtr<VectorStream> target(new VectorStream, false);
    ZLibCompressor compressor;
    ASSERT_TRUE(compressor.init(target, 0.5f));
    // Uneven pieces, one of them larger than the output buffer.
    size_t done = 0;
    for (size_t piece : {1u, 70000u, 12345u, 100000u}) {
        ASSERT_TRUE(compressor.write(plain.data() + done, static_cast<int32>(piece)));
        done += piece;
    }
    ASSERT_TRUE(compressor.write(plain.data() + done, static_cast<int32>(plain.size() - done)));
    const int writesBeforeFinish = target->writes;
    EXPECT_EQ(static_cast<size_t>(writesBeforeFinish) * 65536, target->data.size()); // whole buffers only
    EXPECT_GE(writesBeforeFinish, 4);
    ASSERT_TRUE(compressor.finish());
    Bytes inflated;
    ASSERT_TRUE(zlibInflate(target->data, inflated, plain.size()));
    EXPECT_EQ(inflated, plain);
}

TEST(IoCompressionZLib, FlushEndsWithTheSyncMarkerAndEverythingSoFarInflates) {
    // Amounts around the output buffer's size; at about 65,600 and 131,200 bytes the flush finds more to
    // write than the buffer has room for, and must still come out whole.
    for (size_t size : {40000u, 65000u, 65650u, 65750u, 80000u, 131200u, 131300u}) {
        const Bytes plain = noise(size, static_cast<uint32>(size));
        IPtr<VectorStream> target(new VectorStream, false);
        ZLibCompressor compressor;
        ASSERT_TRUE(compressor.init(target, 0.5f));
        ASSERT_TRUE(compressor.write(plain.data(), static_cast<int32>(plain.size())));
        ASSERT_TRUE(compressor.flush()) << size;
        EXPECT_TRUE(endsWithSyncMarker(target->data)) << size;
        Bytes soFar;
        ASSERT_TRUE(zlibInflateSoFar(target->data, soFar)) << size;
        EXPECT_EQ(soFar, plain) << size;

        const Bytes tail = {'e', 'n', 'd'};
        ASSERT_TRUE(compressor.write(tail.data(), 3));
        ASSERT_TRUE(compressor.finish());
        Bytes all;
        ASSERT_TRUE(zlibInflate(target->data, all, size + 3));
        Bytes expected = plain;
        expected.insert(expected.end(), tail.begin(), tail.end());
        EXPECT_EQ(all, expected) << size;
    }
}

TEST(IoCompressionZLib, TargetThatRefusesBytesMakesWritesAndFinishFail) {
    IPtr<VectorStream> target(new VectorStream, false);
    target->writeLimit = 1000;
    ZLibCompressor compressor;
    ASSERT_TRUE(compressor.init(target, 0.5f));
    const Bytes plain = noise(200000);
    EXPECT_FALSE(compressor.write(plain.data(), static_cast<int32>(plain.size())));
    EXPECT_FALSE(compressor.finish());

    IPtr<VectorStream> small(new VectorStream, false);
    small->writeLimit = 4;
    ZLibCompressor tiny;
    ASSERT_TRUE(tiny.init(small, 0.5f));
    EXPECT_FALSE(tiny.finish()); // the 8 bytes of an empty stream do not fit
}

//------------------------------------------------------------------------------------------------------
// Decompressor

TEST(IoCompressionZLib, DecompressorNeedsAReadableSource) {
    uint8 out[16];
    {
        ZLibDecompressor decompressor;
        EXPECT_FALSE(decompressor.init(nullptr));
        EXPECT_EQ(decompressor.read(out, sizeof(out)), 0);
        EXPECT_FALSE(decompressor.end());
    }
    IPtr<VectorStream> empty(new VectorStream, false);
    ZLibDecompressor decompressor;
    EXPECT_FALSE(decompressor.init(empty));
    EXPECT_EQ(decompressor.read(out, sizeof(out)), 0);
    EXPECT_FALSE(decompressor.end());
}

TEST(IoCompressionZLib, DecompressorReadsZlibOutputInAnyPieceSize) {
    const Bytes plain = noise(150000);
    for (int level : {0, 1, 6, 9}) {
        const Bytes compressed = zlibDeflate(plain, level);
        for (int32 piece : {1, 7, 4096, 65536, 1 << 20}) {
            if (piece == 1 && level != 9) continue; // byte-sized reads once suffice
            IPtr<VectorStream> source(new VectorStream(compressed), false);
            ZLibDecompressor decompressor;
            ASSERT_TRUE(decompressor.init(source));
            Bytes out;
            Bytes buffer(static_cast<size_t>(piece));
            for (;;) {
                const int32 got = decompressor.read(buffer.data(), piece);
                ASSERT_GE(got, 0);
                ASSERT_LE(got, piece);
                if (got == 0) break;
                out.insert(out.end(), buffer.begin(), buffer.begin() + got);
            }
            EXPECT_EQ(out, plain) << "level " << level << " piece " << piece;
            EXPECT_EQ(decompressor.read(buffer.data(), piece), 0); // after the end: nothing
            EXPECT_TRUE(decompressor.end());
            EXPECT_FALSE(decompressor.end());
        }
    }
}

TEST(IoCompressionZLib, DecompressorCopesWithASourceThatTrickles) {
    const Bytes plain = fixturePayload(20000);
    const Bytes compressed = zlibDeflate(plain, 6);
    for (int64 step : {1, 3, 1000}) {
        IPtr<TrickleStream> source(new TrickleStream(compressed, step), false);
        ZLibDecompressor decompressor;
        ASSERT_TRUE(decompressor.init(source));
        Bytes out(plain.size() + 10);
        int32 total = 0;
        for (int32 got; (got = decompressor.read(out.data() + total, 5000)) > 0;)
            total += got;
        out.resize(static_cast<size_t>(total));
        EXPECT_EQ(out, plain) << step;
    }
}

TEST(IoCompressionZLib, DecompressorStopsAtTheStreamEndBeforeTrailingBytes) {
    Bytes compressed = zlibDeflate(Bytes{'a', 'b', 'c'}, 6);
    compressed.insert(compressed.end(), {'t', 'a', 'i', 'l'});
    IPtr<VectorStream> source(new VectorStream(compressed), false);
    ZLibDecompressor decompressor;
    ASSERT_TRUE(decompressor.init(source));
    uint8 out[64];
    EXPECT_EQ(decompressor.read(out, sizeof(out)), 3);
    EXPECT_EQ(decompressor.read(out, sizeof(out)), 0);
    EXPECT_EQ(std::string(out, out + 3), "abc");
}

} // namespace
} // namespace Korvane
