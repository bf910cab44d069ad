#include "base/io/compression/fcompressionstream.h"

#include "base/core/streams/tests/streamtesthelpers.h"
#include "base/platform/components/tests/compressiontesthelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace Korvane {
namespace {

using namespace CompressionTest;
using StreamTest::VectorStream;
using ZLib::ZLibEngine;

// A decompressing stream over the compressed bytes with the zlib engine.
IPtr<FCompressionStream> decompressing(const Bytes& compressed, int64 expectedSize = -1) {
    IPtr<FMemoryStream> source = memoryWith(compressed);
    IPtr<ZLibEngine> engine(new ZLibEngine, false);
    IPtr<FCompressionStream> stream(new FCompressionStream(source, engine), false);
    EXPECT_TRUE(stream->openDecompression(expectedSize));
    return stream;
}

Bytes slice(const Bytes& bytes, size_t from, size_t count) {
    return Bytes(bytes.begin() + from, bytes.begin() + from + count);
}

// A target that records the size of every write.
class RecordingStream : public VectorStream {
public:
    int64 writeRaw(const void* source, int64 count) override {
        sizes.push_back(count);
        return VectorStream::writeRaw(source, count);
    }
    std::vector<int64> sizes;
};

//------------------------------------------------------------------------------------------------------
// Writing and reading

TEST(IoCompressionStream, WritesCompressAndReadsDecompressWithPositions) {
    const Bytes plain = fixturePayload(100000);
    IPtr<FMemoryStream> target(new FMemoryStream, false);
    IPtr<ZLibEngine> engine(new ZLibEngine, false);
    {
        IPtr<FCompressionStream> stream(new FCompressionStream(target, engine), false);
        ASSERT_TRUE(stream->openCompression(0.5f));
        EXPECT_EQ(stream->writeRaw(plain.data(), 1000), 1000);
        EXPECT_EQ(stream->tell(), 1000);
        EXPECT_EQ(stream->writeRaw(plain.data() + 1000, 0), 0);
        EXPECT_EQ(stream->writeRaw(plain.data() + 1000, 99000), 99000);
        EXPECT_EQ(stream->tell(), 100000);
        EXPECT_EQ(stream->readRaw(nullptr, 10), 0);
    }
    const Bytes compressed = contents(*target);
    EXPECT_EQ(compressed[0], 0x78);
    EXPECT_EQ(compressed[1], 0x5E);

    IPtr<FCompressionStream> reader = decompressing(compressed);
    Bytes first(30000);
    EXPECT_EQ(reader->readRaw(first.data(), 30000), 30000);
    EXPECT_EQ(reader->tell(), 30000);
    Bytes rest(80000);
    EXPECT_EQ(reader->readRaw(rest.data(), 80000), 70000);
    EXPECT_EQ(reader->tell(), 100000);
    // After the end: nothing, and the position stays at the uncompressed length.
    EXPECT_EQ(reader->readRaw(rest.data(), 10), 0);
    EXPECT_EQ(reader->tell(), 100000);
    rest.resize(70000);
    first.insert(first.end(), rest.begin(), rest.end());
    EXPECT_EQ(first, plain);
    EXPECT_EQ(reader->writeRaw(plain.data(), 10), 0);
}

// Damaged or cut-off data is not an end of data: the reads deliver what came before, then answer -1, and
// copying or decompressing it whole fails (a preset or archive entry must not load with altered content).
TEST(IoCompressionStream, DamagedOrCutOffDataFailsInsteadOfEnding) {
    const Bytes plain = noise(20000);
    const Bytes good = zlibDeflate(plain, 6);
    Bytes badChecksum = good;
    badChecksum.back() ^= 0x01;
    Bytes badData = good;
    badData[good.size() / 2] ^= 0xFF;
    const Bytes cutOff(good.begin(), good.end() - 100);
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {{"checksum", badChecksum}, {"data", badData}, {"cut off", cutOff}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        IPtr<FCompressionStream> reader = decompressing(c.bytes, static_cast<int64>(plain.size()));
        Bytes out(4096);
        int64 got = 0;
        int64 total = 0;
        while ((got = reader->readRaw(out.data(), 4096)) > 0)
            total += got;
        EXPECT_EQ(got, -1);
        EXPECT_TRUE(reader->hasFailed());
        EXPECT_LE(total, static_cast<int64>(plain.size()));
        EXPECT_EQ(reader->readRaw(out.data(), 4096), -1) << "stays failed";

        IPtr<FMemoryStream> source = memoryWith(c.bytes);
        IPtr<FMemoryStream> target(new FMemoryStream, false);
        IPtr<ZLibEngine> engine(new ZLibEngine, false);
        EXPECT_FALSE(FCompressionStream::decompressStream(source, target, engine));
    }
    // Whole data ends with 0 and no failure.
    IPtr<FCompressionStream> reader = decompressing(good);
    EXPECT_EQ(drain(*reader), plain);
    Bytes out(16);
    EXPECT_EQ(reader->readRaw(out.data(), 16), 0);
    EXPECT_FALSE(reader->hasFailed());
}

TEST(IoCompressionStream, CompressingNothingGivesEightBytes) {
    EXPECT_EQ(compressWithStream({}, 0.5f), (Bytes{0x78, 0x5E, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01}));
    EXPECT_EQ(compressWithStream({}, -1.0f)[1], 0x9C);
    EXPECT_EQ(compressWithStream({}, 1.0f)[1], 0xDA);
}

TEST(IoCompressionStream, DataIsCompleteOnlyOnceTheStreamIsGone) {
    const Bytes plain = fixturePayload(5000);
    IPtr<FMemoryStream> target(new FMemoryStream, false);
    IPtr<ZLibEngine> engine(new ZLibEngine, false);
    auto* stream = new FCompressionStream(target, engine);
    ASSERT_TRUE(stream->openCompression(0.5f));
    ASSERT_EQ(stream->writeRaw(plain.data(), 5000), 5000);
    Bytes out;
    EXPECT_FALSE(zlibInflate(contents(*target), out, plain.size()));
    stream->release();
    ASSERT_TRUE(zlibInflate(contents(*target), out, plain.size()));
    EXPECT_EQ(out, plain);
}

TEST(IoCompressionStream, FlushPutsTheSyncMarkerInTheMiddleAndTheDataStaysOnePiece) {
    const Bytes plain = fixturePayload(3000);
    IPtr<FMemoryStream> target(new FMemoryStream, false);
    IPtr<ZLibEngine> engine(new ZLibEngine, false);
    size_t flushedAt = 0;
    {
        IPtr<FCompressionStream> stream(new FCompressionStream(target, engine), false);
        ASSERT_TRUE(stream->openCompression(0.5f));
        ASSERT_EQ(stream->writeRaw(plain.data(), 1000), 1000);
        stream->flush();
        flushedAt = static_cast<size_t>(target->getSize());
        ASSERT_EQ(stream->writeRaw(plain.data() + 1000, 2000), 2000);
    }
    const Bytes compressed = contents(*target);
    ASSERT_GE(flushedAt, 4u);
    EXPECT_EQ(slice(compressed, flushedAt - 4, 4), (Bytes{0x00, 0x00, 0xFF, 0xFF}));
    Bytes out;
    ASSERT_TRUE(zlibInflate(compressed, out, plain.size()));
    EXPECT_EQ(out, plain);
    IPtr<FCompressionStream> reader = decompressing(compressed);
    EXPECT_EQ(drain(*reader), plain);
}

TEST(IoCompressionStream, ATargetThatRefusesBytesMakesWritesReportNothing) {
    IPtr<VectorStream> target(new VectorStream, false);
    target->writeLimit = 100;
    IPtr<ZLibEngine> engine(new ZLibEngine, false);
    IPtr<FCompressionStream> stream(new FCompressionStream(target, engine), false);
    ASSERT_TRUE(stream->openCompression(0.5f));
    const Bytes plain = noise(100000);
    EXPECT_EQ(stream->writeRaw(plain.data(), 100000), 0);
    EXPECT_EQ(stream->tell(), 0);
}

//------------------------------------------------------------------------------------------------------
// Seeking and resetting

TEST(IoCompressionStream, SeeksForwardByReadingAndBackByStartingOver) {
    const Bytes plain = fixturePayload(100000);
    IPtr<FCompressionStream> stream = decompressing(compressWithStream(plain));
    uint8 byte = 0;

    EXPECT_EQ(stream->seek(100, FStreamer::kSeekSet), 100);
    ASSERT_EQ(stream->readRaw(&byte, 1), 1);
    EXPECT_EQ(byte, plain[100]);
    EXPECT_EQ(stream->tell(), 101);

    // Back to 40: the stream goes to the start and stays there.
    EXPECT_EQ(stream->seek(40, FStreamer::kSeekSet), 0);
    EXPECT_EQ(stream->tell(), 0);
    Bytes head(10);
    ASSERT_EQ(stream->readRaw(head.data(), 10), 10);
    EXPECT_EQ(head, slice(plain, 0, 10));

    EXPECT_EQ(stream->seek(990, FStreamer::kSeekCurrent), 1000);
    EXPECT_EQ(stream->seek(-500, FStreamer::kSeekCurrent), 1000);
    EXPECT_EQ(stream->seek(0, FStreamer::kSeekCurrent), 1000);
    EXPECT_EQ(stream->seek(-10, FStreamer::kSeekEnd), 1000);
    EXPECT_EQ(stream->seek(5, 7), 1000);
    EXPECT_EQ(stream->seek(1000, FStreamer::kSeekSet), 1000);
    ASSERT_EQ(stream->readRaw(&byte, 1), 1);
    EXPECT_EQ(byte, plain[1000]);

    // Beyond the end: the reads stop at the uncompressed length.
    EXPECT_EQ(stream->seek(1 << 20, FStreamer::kSeekSet), 100000);
    EXPECT_EQ(stream->seek(1 << 20, FStreamer::kSeekCurrent), 100000);

    // The IBStream form answers the same.
    int64 where = -1;
    EXPECT_EQ(stream->seek(int64(5), FStreamer::kSeekSet, &where), kResultOk);
    EXPECT_EQ(where, 0);
}

TEST(IoCompressionStream, ResetStartsReadingAgainFromTheUnderlyingStart) {
    const Bytes plain = fixturePayload(50000);
    IPtr<FCompressionStream> stream = decompressing(compressWithStream(plain));
    stream->reset(); // at 0: nothing to do
    EXPECT_EQ(stream->tell(), 0);
    EXPECT_EQ(drain(*stream, 7000), plain);
    stream->reset();
    EXPECT_EQ(stream->tell(), 0);
    EXPECT_EQ(drain(*stream, 7000), plain);

    // The compressed data is taken to begin at position 0 of the underlying stream.
    Bytes prefixed = {1, 2, 3};
    const Bytes compressed = compressWithStream(plain);
    prefixed.insert(prefixed.end(), compressed.begin(), compressed.end());
    IPtr<FMemoryStream> source = memoryWith(prefixed);
    source->seek(3, FStreamer::kSeekSet);
    IPtr<ZLibEngine> engine(new ZLibEngine, false);
    IPtr<FCompressionStream> offset(new FCompressionStream(source, engine), false);
    ASSERT_TRUE(offset->openDecompression(-1));
    EXPECT_EQ(drain(*offset), plain);
    offset->reset();
    EXPECT_EQ(drain(*offset), Bytes{});
}

TEST(IoCompressionStream, WithoutACoderNothingMovesAndNothingIsTouched) {
    IPtr<FMemoryStream> underlying(new FMemoryStream, false);
    IPtr<ZLibEngine> engine(new ZLibEngine, false);
    IPtr<FCompressionStream> stream(new FCompressionStream(underlying, engine), false);
    uint8 buffer[8] = {};
    EXPECT_EQ(stream->readRaw(buffer, 8), 0);
    EXPECT_EQ(stream->writeRaw(buffer, 8), 0);
    EXPECT_EQ(stream->seek(100, FStreamer::kSeekSet), 0);
    stream->flush();
    stream->reset();
    EXPECT_EQ(stream->tell(), 0);
}

//------------------------------------------------------------------------------------------------------
// Interfaces and identity

TEST(IoCompressionStream, SizeIsTheExpectedSizeWhileDecompressing) {
    const Bytes compressed = compressWithStream(fixturePayload(100));
    const struct { int64 expected; } cases[] = {{-1}, {0}, {100}, {int64(1) << 40}};
    for (const auto& c : cases) {
        IPtr<FCompressionStream> stream = decompressing(compressed, c.expected);
        int64 size = 12345;
        EXPECT_EQ(stream->getSize(&size), kResultOk);
        EXPECT_EQ(size, c.expected);
        EXPECT_EQ(stream->getExpectedSize(), c.expected);
        EXPECT_EQ(stream->setSize(10), kNotImplemented);
    }
    IPtr<FMemoryStream> target(new FMemoryStream, false);
    IPtr<ZLibEngine> engine(new ZLibEngine, false);
    IPtr<FCompressionStream> writer(new FCompressionStream(target, engine), false);
    ASSERT_TRUE(writer->openCompression(0.5f));
    int64 size = 12345;
    EXPECT_EQ(writer->getSize(&size), kInternalError);
    EXPECT_EQ(size, 12345);
}

TEST(IoCompressionStream, AnswersTheSizeAndStreamInterfacesAndItsClassNames) {
    IPtr<FMemoryStream> target(new FMemoryStream, false);
    IPtr<ZLibEngine> engine(new ZLibEngine, false);
    IPtr<FCompressionStream> stream(new FCompressionStream(target, engine), false);
    IPtr<ISizeableStream> sizeable;
    sizeable.queryFrom(static_cast<FObject*>(stream.get()));
    ASSERT_TRUE(sizeable);
    EXPECT_EQ(static_cast<ISizeableStream*>(stream.get()), sizeable.get());
    IPtr<IBStream> bstream;
    bstream.queryFrom(static_cast<FObject*>(stream.get()));
    ASSERT_TRUE(bstream);
    EXPECT_EQ(static_cast<IBStream*>(stream.get()), bstream.get());
    EXPECT_EQ(CmObject::fromUnknown(bstream.get()), stream.get());
    void* none = nullptr;
    EXPECT_EQ(stream->queryInterface(IMemoryStream::iid.toTUID(), &none), kNoInterface);

    EXPECT_STREQ(stream->className(), "FCompressionStream");
    for (const char* name : {"FStream", "CmObject", "FObject"})
        EXPECT_TRUE(stream->isTypeOf(name)) << name;
    EXPECT_EQ(stream->clone(), nullptr);
    EXPECT_EQ(stream->getEngine(), engine.get());
}

TEST(IoCompressionStream, OpensOnceInOneDirection) {
    IPtr<FMemoryStream> target(new FMemoryStream, false);
    IPtr<ZLibEngine> engine(new ZLibEngine, false);
    IPtr<FCompressionStream> writer(new FCompressionStream(target, engine), false);
    ASSERT_TRUE(writer->openCompression(0.5f));
    EXPECT_FALSE(writer->openCompression(0.5f));
    EXPECT_FALSE(writer->openDecompression(5));
    EXPECT_EQ(writer->getExpectedSize(), 5); // stored even so

    // An empty source cannot be opened; the size is still taken.
    IPtr<FMemoryStream> empty(new FMemoryStream, false);
    IPtr<FCompressionStream> reader(new FCompressionStream(empty, engine), false);
    EXPECT_FALSE(reader->openDecompression(77));
    EXPECT_EQ(reader->getExpectedSize(), 77);
    uint8 byte = 0;
    EXPECT_EQ(reader->readRaw(&byte, 1), 0);

    IPtr<FCompressionStream> nowhere(new FCompressionStream(nullptr, engine), false);
    EXPECT_FALSE(nowhere->openCompression(0.5f));
    EXPECT_EQ(nowhere->writeRaw(&byte, 1), 0);
}

TEST(IoCompressionStream, HoldsReferencesOnItsStreamAndEngine) {
    auto* engine = new CountingEngine;
    auto* target = new FMemoryStream;
    auto* stream = new FCompressionStream(target, engine);
    ASSERT_TRUE(stream->openCompression(0.5f));
    engine->release();
    target->release();
    EXPECT_EQ(CountingEngine::living, 1);
    ASSERT_EQ(stream->writeRaw("abc", 3), 3);
    target->addRef();
    stream->release(); // finishes into the target, then lets go of both
    EXPECT_EQ(CountingEngine::living, 0);
    Bytes out;
    EXPECT_TRUE(zlibInflate(contents(*target), out, 3));
    EXPECT_EQ(out, (Bytes{'a', 'b', 'c'}));
    target->release();
}

//------------------------------------------------------------------------------------------------------
// Engines from the registry

FUnknown* makeNotAnEngine() {
    return static_cast<FObject*>(new NotAnEngine);
}
FUnknown* makeSpecialEngine() {
    return static_cast<FObject*>(new CountingEngine(3));
}
FUnknown* makeGeneralEngine() {
    return static_cast<FObject*>(new CountingEngine(1));
}
FUnknown* makeZLibEngine() {
    return static_cast<FObject*>(new ZLibEngine);
}

TEST(IoCompressionStream, DefaultEngineIsTheFirstWhoseFlagsAreExactlyOne) {
    {
        RegistryStandIn registry;
        EXPECT_EQ(FCompressionStream::getDefaultEngine(), nullptr); // empty category
        // The registry keeps a category in name order.
        registry.add("Other", "zlib elsewhere", &makeZLibEngine);
        registry.add("Compression Engine", "a not an engine", &makeNotAnEngine);
        registry.add("Compression Engine", "b special", &makeSpecialEngine);
        registry.add("Compression Engine", "c general", &makeGeneralEngine);
        registry.add("Compression Engine", "d zlib", &makeZLibEngine);

        FCompressionEngine* engine = FCompressionStream::getDefaultEngine();
        ASSERT_NE(engine, nullptr);
        EXPECT_TRUE(engine->isTypeOf("CountingEngine", false));
        EXPECT_EQ(engine->getFlags(), 1);
        EXPECT_EQ(CountingEngine::living, 1); // the special engine was released on the way
        EXPECT_EQ(NotAnEngine::living, 0);

        // A stream made without an engine takes the default engine and holds it.
        IPtr<FMemoryStream> target(new FMemoryStream, false);
        {
            IPtr<FCompressionStream> stream(new FCompressionStream(target, nullptr), false);
            EXPECT_EQ(CountingEngine::living, 2);
            EXPECT_TRUE(stream->openCompression(0.5f));
        }
        EXPECT_EQ(CountingEngine::living, 1);
        engine->release();
        EXPECT_EQ(CountingEngine::living, 0);
    }
    // Without any engine in the registry a stream has no engine and cannot be opened.
    RegistryStandIn noEngines;
    IPtr<FMemoryStream> target(new FMemoryStream, false);
    IPtr<FCompressionStream> stream(new FCompressionStream(target, nullptr), false);
    EXPECT_EQ(stream->getEngine(), nullptr);
    EXPECT_FALSE(stream->openCompression(0.5f));
    EXPECT_FALSE(stream->openDecompression(-1));
    int64 size = 3;
    EXPECT_EQ(stream->getSize(&size), kInternalError);
}

TEST(IoCompressionStream, EngineByClassIdentifierMustBeAnEngine) {
    RegistryStandIn registry;
    const FUID zlibId = ZLibEngine::getClassId();
    const FUID otherId(0x11111111, 0x22222222, 0x33333333, 0x44444444);
    registry.add("Compression Engine", "zlib", &makeZLibEngine, zlibId);
    registry.add("Whatever", "object", &makeNotAnEngine, otherId);
    IPtr<FMemoryStream> target(new FMemoryStream, false);

    IPtr<FCompressionStream> byZlib(new FCompressionStream(target, zlibId), false);
    ASSERT_NE(byZlib->getEngine(), nullptr);
    EXPECT_TRUE(byZlib->getEngine()->hasId(zlibId));
    EXPECT_EQ(registry.lastCreateFlags, 1);

    IPtr<FCompressionStream> byOther(new FCompressionStream(target, otherId), false);
    EXPECT_EQ(byOther->getEngine(), nullptr);
    EXPECT_EQ(NotAnEngine::living, 0); // made and released again
    EXPECT_FALSE(byOther->openCompression(0.5f));

    IPtr<FCompressionStream> byUnknown(new FCompressionStream(target, FUID(9, 9, 9, 9)), false);
    EXPECT_EQ(byUnknown->getEngine(), nullptr);
}

//------------------------------------------------------------------------------------------------------
// Stream routines

TEST(IoCompressionRoutines, EstimateRatioCompressesAboutTheFirst8192Bytes) {
    IPtr<ZLibEngine> engine(new ZLibEngine, false);
    IPtr<FMemoryStream> empty(new FMemoryStream, false);
    EXPECT_EQ(FCompressionStream::estimateRatio(empty, engine, 0.5f), 1.0f);

    IPtr<FMemoryStream> zeros = memoryWith(Bytes(8192, 0));
    const float zeroRatio = FCompressionStream::estimateRatio(zeros, engine, 0.5f);
    EXPECT_GT(zeroRatio, 0.0f);
    EXPECT_LT(zeroRatio, 0.05f);

    IPtr<FMemoryStream> noisy = memoryWith(noise(50000));
    const float noiseRatio = FCompressionStream::estimateRatio(noisy, engine, 0.5f);
    EXPECT_GT(noiseRatio, 1.0f);
    EXPECT_LT(noiseRatio, 1.01f);
    EXPECT_EQ(noisy->tell(), 8192); // left where the reads stopped

    // Small reads go on until 8192 bytes were taken.
    struct Small : VectorStream {
        using VectorStream::VectorStream;
        int64 readRaw(void* dest, int64 count) override {
            return VectorStream::readRaw(dest, count < 3000 ? count : 3000);
        }
    };
    IPtr<Small> small(new Small(Bytes(20000, 'x')), false);
    FCompressionStream::estimateRatio(small, engine, 0.5f);
    EXPECT_EQ(small->position, 9000);

    // No engine (none given and none registered): 1.0.
    RegistryStandIn noEngines;
    IPtr<FMemoryStream> again = memoryWith(Bytes(8192, 0));
    EXPECT_EQ(FCompressionStream::estimateRatio(again, nullptr, 0.5f), 1.0f);
}

TEST(IoCompressionRoutines, CompressStreamWritesOneZlibStreamAndReportsProgress) {
    const Bytes plain = fixturePayload(100000);
    IPtr<ZLibEngine> engine(new ZLibEngine, false);
    const struct {
        int32 scale;
        std::vector<int32> values;
    } cases[] = {{1, {65536, 100000, 100000}}, {1000, {65, 100, 100}}, {0, {65536, 100000, 100000}}};
    for (const auto& c : cases) {
        IPtr<FMemoryStream> source = memoryWith(plain);
        IPtr<FMemoryStream> target(new FMemoryStream, false);
        RecordingProgressHook hook;
        hook.setScale(c.scale);
        EXPECT_TRUE(FCompressionStream::compressStream(source, target, engine, 0.5f, &hook));
        EXPECT_EQ(hook.values, c.values) << c.scale;
        Bytes out;
        ASSERT_TRUE(zlibInflate(contents(*target), out, plain.size()));
        EXPECT_EQ(out, plain);
    }

    // Without a hook.
    IPtr<FMemoryStream> source = memoryWith(plain);
    IPtr<FMemoryStream> target(new FMemoryStream, false);
    EXPECT_TRUE(FCompressionStream::compressStream(source, target, engine, 0.5f, nullptr));
}

TEST(IoCompressionRoutines, CompressStreamStopsWhenCanceledOrWithoutEngine) {
    const Bytes plain = fixturePayload(200000);
    IPtr<ZLibEngine> engine(new ZLibEngine, false);
    IPtr<FMemoryStream> source = memoryWith(plain);
    IPtr<FMemoryStream> target(new FMemoryStream, false);
    RecordingProgressHook hook;
    hook.cancelAtValue = 65536;
    EXPECT_FALSE(FCompressionStream::compressStream(source, target, engine, 0.5f, &hook));
    EXPECT_EQ(hook.values, std::vector<int32>{65536});
    EXPECT_EQ(source->tell(), 65536);
    Bytes out; // what was written is still one finished stream
    ASSERT_TRUE(zlibInflate(contents(*target), out, 65536));
    EXPECT_EQ(out, slice(plain, 0, 65536));

    RegistryStandIn noEngines; // no engine given and none registered
    IPtr<FMemoryStream> again = memoryWith(plain);
    EXPECT_FALSE(FCompressionStream::compressStream(again, target, nullptr, 0.5f));
}

TEST(IoCompressionRoutines, DecompressStreamCopiesInBuffersOfTheGivenSize) {
    const Bytes plain = fixturePayload(100000);
    const Bytes compressed = compressWithStream(plain);
    IPtr<ZLibEngine> engine(new ZLibEngine, false);
    const struct {
        int32 bufferSize;
        std::vector<int64> writes;
    } cases[] = {
        {0, {65536, 34464}},
        {-3, {65536, 34464}},
        {40000, {40000, 40000, 20000}},
    };
    for (const auto& c : cases) {
        IPtr<FMemoryStream> source = memoryWith(compressed);
        IPtr<RecordingStream> target(new RecordingStream, false);
        RecordingProgressHook hook;
        EXPECT_TRUE(FCompressionStream::decompressStream(source, target, engine, &hook, c.bufferSize));
        EXPECT_EQ(target->sizes, c.writes) << c.bufferSize;
        EXPECT_EQ(target->data, plain);
        ASSERT_FALSE(hook.values.empty());
        EXPECT_EQ(hook.values.back(), 100000);
    }
    IPtr<FMemoryStream> source = memoryWith(compressed);
    IPtr<FMemoryStream> target(new FMemoryStream, false);
    EXPECT_TRUE(FCompressionStream::decompressStream(source, target, engine));
    EXPECT_EQ(contents(*target), plain);
}

TEST(IoCompressionRoutines, DecompressStreamFailsForEmptySourcesRefusingTargetsAndCancellation) {
    const Bytes plain = fixturePayload(200000);
    const Bytes compressed = compressWithStream(plain);
    IPtr<ZLibEngine> engine(new ZLibEngine, false);

    IPtr<FMemoryStream> empty(new FMemoryStream, false);
    IPtr<FMemoryStream> target(new FMemoryStream, false);
    EXPECT_FALSE(FCompressionStream::decompressStream(empty, target, engine));

    IPtr<FMemoryStream> source = memoryWith(compressed);
    IPtr<VectorStream> refusing(new VectorStream, false);
    refusing->writeLimit = 1000;
    EXPECT_FALSE(FCompressionStream::decompressStream(source, refusing, engine));
    EXPECT_EQ(refusing->data.size(), 1000u);

    IPtr<FMemoryStream> again = memoryWith(compressed);
    IPtr<FMemoryStream> partial(new FMemoryStream, false);
    RecordingProgressHook hook;
    hook.cancelAtValue = 100000;
    EXPECT_FALSE(FCompressionStream::decompressStream(again, partial, engine, &hook, 50000));
    EXPECT_EQ(hook.values, (std::vector<int32>{50000, 100000}));
    EXPECT_EQ(partial->getSize(), 100000);

    RegistryStandIn noEngines; // no engine given and none registered
    IPtr<FMemoryStream> noEngine = memoryWith(compressed);
    EXPECT_FALSE(FCompressionStream::decompressStream(noEngine, partial, nullptr));
}

TEST(IoCompressionRoutines, MakeSeekableCopiesACompressionStreamUpToItsExpectedSize) {
    const Bytes plain = fixturePayload(100000);
    const Bytes compressed = compressWithStream(plain);
    const struct {
        int64 expectedSize;
        size_t held;
    } cases[] = {
        {100000, 100000},         {1000, 1000}, {-1, 0}, {0, 0},
        {int64(1) << 40, 100000}, // a promised size larger than the data costs only the data
    };
    for (const auto& c : cases) {
        IPtr<FCompressionStream> stream = decompressing(compressed, c.expectedSize);
        IPtr<IBStream> seekable(FCompressionStream::makeSeekable(stream), false);
        ASSERT_TRUE(seekable);
        CmObject* object = CmObject::fromUnknown(seekable);
        ASSERT_NE(object, nullptr);
        ASSERT_TRUE(object->isTypeOf("FMemoryStream", false));
        auto* memory = static_cast<FMemoryStream*>(object);
        EXPECT_EQ(memory->tell(), 0);
        EXPECT_EQ(contents(*memory), slice(plain, 0, c.held)) << c.expectedSize;
    }

    // Any other stream comes back as it is, with a reference for the caller.
    IPtr<FMemoryStream> plainStream = memoryWith(plain);
    IBStream* same = FCompressionStream::makeSeekable(plainStream);
    EXPECT_EQ(same, static_cast<IBStream*>(plainStream.get()));
    same->release();
    EXPECT_EQ(FCompressionStream::makeSeekable(nullptr), nullptr);
}

TEST(IoCompressionRoutines, SeekableStreamCopyHoldsACompressionStreamInMemory) {
    const Bytes plain = fixturePayload(100000);
    const Bytes compressed = compressWithStream(plain);
    const struct {
        int64 expectedSize;
        bool copied;
        size_t held;
    } cases[] = {
        {100000, true, 100000},
        {2000, true, 2000},
        {0x7fffffff, true, 100000},        // a damaged size costs only what the data fills
        {(int64(1) << 32) + 10, true, 10}, // taken as a 32-bit number
        {int64(0xFFFFFFFF), false, 0},     // -1 as a 32-bit number
        {-1, false, 0},
    };
    for (const auto& c : cases) {
        IPtr<FCompressionStream> stream = decompressing(compressed, c.expectedSize);
        SeekableStreamCopy copy(stream);
        if (!c.copied) {
            EXPECT_EQ(copy.get(), static_cast<FStream*>(stream.get())) << c.expectedSize;
            continue;
        }
        FStream* seekable = copy.get();
        ASSERT_TRUE(seekable->isTypeOf("FMemoryStream", false));
        auto* memory = static_cast<FMemoryStream*>(seekable);
        EXPECT_EQ(contents(*memory), slice(plain, 0, c.held)) << c.expectedSize;
        EXPECT_EQ(memory->seek(10, FStreamer::kSeekSet), 10);
    }
    IPtr<FMemoryStream> other = memoryWith(plain);
    SeekableStreamCopy copy(other);
    EXPECT_EQ(copy.get(), static_cast<FStream*>(other.get()));
    SeekableStreamCopy none(nullptr);
    EXPECT_EQ(none.get(), nullptr);
}

} // namespace
} // namespace Korvane
