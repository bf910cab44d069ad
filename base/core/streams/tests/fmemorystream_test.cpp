#include "base/core/streams/fmemorystream.h"

#include "base/core/archive/fobjectarchive.h"
#include "base/core/attributes/fattributes.h"
#include "base/core/object/classfactory.h"
#include "base/core/object/iptr.h"
#include "base/core/streamer/buffer.h"
#include "base/core/streams/tests/streamtesthelpers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace Korvane {
namespace {

using StreamTest::VectorStream;

constexpr int64 kInt64Max = std::numeric_limits<int64>::max();

std::vector<uint8> pattern(size_t size, unsigned seed = 0) {
    std::vector<uint8> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8>(i * 7 + seed + 1);
    return bytes;
}

std::vector<uint8> contents(const FMemoryStream& stream) {
    if (!stream.getData()) return {};
    return std::vector<uint8>(stream.getData(), stream.getData() + stream.getSize());
}

void writeAll(FMemoryStream& stream, const std::vector<uint8>& bytes) {
    ASSERT_EQ(stream.writeRaw(bytes.data(), static_cast<int64>(bytes.size())), static_cast<int64>(bytes.size()));
}

// --- Growth, seeking and the edges -----------------------------------------------------------------------

TEST(IoMemoryStreamGrowth, NewStreamGrowsInWholeSteps) {
    FMemoryStream stream;
    EXPECT_EQ(stream.getSize(), 0);
    EXPECT_EQ(stream.getCapacity(), 0);
    EXPECT_EQ(stream.getData(), nullptr);
    EXPECT_TRUE(stream.isValid());
    EXPECT_TRUE(stream.ownsData());

    const uint8 one = 9;
    EXPECT_EQ(stream.writeRaw(&one, 1), 1);
    EXPECT_EQ(stream.getCapacity(), 4096);
    EXPECT_EQ(stream.getSize(), 1);
    writeAll(stream, pattern(4096));
    EXPECT_EQ(stream.getCapacity(), 8192);
    EXPECT_EQ(stream.getSize(), 4097);
    EXPECT_EQ(stream.tell(), 4097);
    EXPECT_EQ(stream.getData()[0], 9);
    EXPECT_EQ(stream.getData()[4096], pattern(4096)[4095]);
}

TEST(IoMemoryStreamGrowth, SetSizeKeepsTheBlockAndRoundsCapacity) {
    struct Case {
        int64 size;
        int64 capacity;
    };
    FMemoryStream stream;
    // Capacity never goes down through the size change.
    for (const Case c : {Case{1, 4096}, Case{4096, 4096}, Case{4097, 8192}, Case{100, 8192}, Case{20000, 20480}}) {
        EXPECT_EQ(stream.setSize(c.size), kResultOk);
        EXPECT_EQ(stream.getSize(), c.size);
        EXPECT_EQ(stream.getCapacity(), c.capacity);
    }
    stream.seek(50, 0);
    EXPECT_EQ(stream.setSize(0), kResultOk);
    EXPECT_EQ(stream.getData(), nullptr);
    EXPECT_EQ(stream.getCapacity(), 0);
    EXPECT_EQ(stream.tell(), 0);
    EXPECT_EQ(stream.setSize(-5), kResultOk);
    EXPECT_TRUE(stream.isValid());
}

TEST(IoMemoryStreamGrowth, AbsurdSizesAreRefusedWithoutLosingTheContent) {
    FMemoryStream stream;
    writeAll(stream, pattern(10));
    EXPECT_EQ(stream.setSize(FMemoryStream::kMaxSize + 1), kInternalError);
    EXPECT_FALSE(stream.isValid());
    EXPECT_EQ(contents(stream), pattern(10));

    FMemoryStream wild;
    writeAll(wild, pattern(10));
    wild.seek(int64(1) << 50, 0);
    EXPECT_EQ(wild.writeRaw("x", 1), 0);
    EXPECT_EQ(contents(wild), pattern(10));
    EXPECT_FALSE(wild.isValid());

    FMemoryStream overflow;
    writeAll(overflow, pattern(10));
    overflow.seek(kInt64Max - 1, 0);
    EXPECT_EQ(overflow.writeRaw("abcd", 4), 0);
    EXPECT_EQ(contents(overflow), pattern(10));
}

TEST(IoMemoryStreamSeek, Modes) {
    FMemoryStream stream;
    writeAll(stream, pattern(100));
    struct Case {
        int64 offset;
        int32 mode;
        int64 position;
    };
    const Case cases[] = {
        {10, 2, 100},
        {-10, 2, 90},
        {0, 2, 100},
        {-200, 2, -100},
        {5, 0, 5},
        {3, 1, 8},
        {-20, 1, -12},
        {200, 0, 200},
        {40, 7, 200},
        {-1, 0, -1},
        {-1, 3, -1},
        {kInt64Max, 0, kInt64Max},
        {1, 1, -1},         // overflow: refused, position unchanged
        {-kInt64Max, 1, 0}, // back from the largest position
        {std::numeric_limits<int64>::min(), 1, std::numeric_limits<int64>::min()},
        {-1, 1, -1}, // below the smallest: refused
        {kInt64Max, 2, 100},
        {std::numeric_limits<int64>::min(), 2, std::numeric_limits<int64>::min() + 100},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stream.seek(c.offset, c.mode), c.position) << c.offset << " mode " << c.mode;
    EXPECT_EQ(stream.getSize(), 100);
}

TEST(IoMemoryStreamSeek, ReadAndWriteOutsideTheContent) {
    FMemoryStream stream;
    writeAll(stream, pattern(100));
    uint8 dest[16] = {};

    stream.seek(200, 0);
    EXPECT_EQ(stream.readRaw(dest, 1), 0);
    EXPECT_EQ(stream.tell(), 100);

    stream.seek(-5, 0);
    EXPECT_EQ(stream.readRaw(dest, 16), 0);
    EXPECT_EQ(stream.writeRaw(dest, 16), 0);
    const std::vector<uint8> big = pattern(200);
    EXPECT_EQ(stream.writeRaw(big.data(), 200), 0);
    EXPECT_EQ(stream.getSize(), 100) << "a write that cannot happen changes nothing";
    EXPECT_TRUE(stream.isValid());

    stream.seek(95, 0);
    EXPECT_EQ(stream.readRaw(dest, 16), 5);
    EXPECT_EQ(stream.tell(), 100);
    EXPECT_EQ(stream.readRaw(dest, 16), 0);

    stream.seek(10, 0);
    EXPECT_EQ(stream.readRaw(dest, 0), 0);
    EXPECT_EQ(stream.readRaw(dest, -3), 0);
    EXPECT_EQ(stream.readRaw(nullptr, 3), 0);
    EXPECT_EQ(stream.writeRaw(nullptr, 3), 0);
    EXPECT_EQ(stream.writeRaw(dest, 0), 0);
    EXPECT_EQ(stream.writeRaw(dest, -3), 0);
    EXPECT_EQ(stream.tell(), 10);
    EXPECT_EQ(contents(stream), pattern(100));

    stream.seek(200, 0);
    EXPECT_EQ(stream.writeRaw("z", 1), 1);
    EXPECT_EQ(stream.getSize(), 201);
}

TEST(IoMemoryStreamSeek, IBStreamOnAMemoryStream) {
    IPtr<FMemoryStream> stream(new FMemoryStream, false);
    IBStream* ib = stream.get();
    int32 count = 77;
    EXPECT_EQ(ib->write("hello", 5, &count), kResultOk);
    EXPECT_EQ(count, 5);
    int64 position = 0;
    EXPECT_EQ(ib->seek(-2, 2, &position), kResultOk);
    EXPECT_EQ(position, 3);
    char dest[8] = {};
    EXPECT_EQ(ib->read(dest, 8, &count), kResultOk);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(std::string(dest, 2), "lo");
    count = 77;
    EXPECT_EQ(ib->read(dest, 8, &count), kResultFalse);
    EXPECT_EQ(count, 77);
    EXPECT_EQ(ib->seek(-9, 0, &position), kResultFalse);
    EXPECT_EQ(position, -9);
    EXPECT_EQ(ib->tell(&position), kResultOk);
    EXPECT_EQ(position, -9);
}

// --- Bytes between the old end and a write past it read as zero ----------------------------------------

TEST(IoMemoryStreamZeroFill, GapsReadAsZeroNotAsStaleBytes) {
    const std::vector<uint8> full(8192, 0xAA);
    auto expectZeros = [](const FMemoryStream& s, int64 from, int64 to) {
        for (int64 i = from; i < to; ++i)
            ASSERT_EQ(s.getData()[i], 0) << "byte " << i;
    };

    // Behind the end of fresh memory.
    FMemoryStream fresh;
    fresh.seek(300, 0);
    EXPECT_EQ(fresh.writeRaw("x", 1), 1);
    expectZeros(fresh, 0, 300);

    // Inside an old block after clear: the block still holds the old bytes.
    FMemoryStream cleared;
    writeAll(cleared, full);
    cleared.clear();
    EXPECT_EQ(cleared.getCapacity(), 8192);
    writeAll(cleared, {1, 2});
    cleared.seek(100, 0);
    EXPECT_EQ(cleared.writeRaw("x", 1), 1);
    EXPECT_EQ(cleared.getSize(), 101);
    EXPECT_EQ(cleared.getData()[1], 2);
    expectZeros(cleared, 2, 100);

    // Across a reallocation.
    FMemoryStream grown;
    writeAll(grown, full);
    grown.setSize(10);
    grown.seek(10000, 0);
    EXPECT_EQ(grown.writeRaw("x", 1), 1);
    expectZeros(grown, 10, 10000);
    EXPECT_EQ(grown.getData()[9], 0xAA);

    // Growing the size re-exposes no old bytes.
    FMemoryStream resized;
    writeAll(resized, full);
    resized.setSize(5);
    resized.setSize(6000);
    expectZeros(resized, 5, 6000);

    // copyFrom sizes the stream first; what the source did not have reads as zero.
    FMemoryStream target;
    writeAll(target, full);
    target.clear();
    FMemoryStream source;
    writeAll(source, {7, 7, 7});
    source.reset();
    EXPECT_FALSE(target.copyFrom(&source, 50));
    EXPECT_EQ(target.getSize(), 50);
    expectZeros(target, 3, 50);
}

// --- Borrowed blocks -------------------------------------------------------------------------------------

TEST(IoMemoryStreamBorrowed, ReadsAndOverwritesButNeverGrows) {
    uint8 block[10];
    std::memcpy(block, pattern(10).data(), 10);
    FMemoryStream stream(block, 10);
    EXPECT_FALSE(stream.ownsData());
    EXPECT_EQ(stream.getSize(), 10);
    EXPECT_EQ(stream.getCapacity(), 10);

    uint8 dest[20] = {};
    EXPECT_EQ(stream.readRaw(dest, 20), 10);
    EXPECT_EQ(std::memcmp(dest, pattern(10).data(), 10), 0);

    stream.seek(0, 0);
    EXPECT_EQ(stream.writeRaw("ab", 2), 2);
    EXPECT_EQ(block[0], 'a');

    stream.seek(8, 0);
    EXPECT_EQ(stream.writeRaw("wxyz", 4), 0);
    EXPECT_FALSE(stream.isValid());
    EXPECT_EQ(block[8], pattern(10)[8]) << "nothing copied";
    stream.seek(0, 0);
    EXPECT_EQ(stream.writeRaw("c", 1), 0) << "the failure is sticky";
    EXPECT_EQ(block[0], 'a');
    EXPECT_EQ(stream.getData(), block);
    EXPECT_FALSE(stream.compact());

    FMemoryStream other(block, 10);
    EXPECT_EQ(other.setSize(5), kInternalError);
    EXPECT_EQ(other.getSize(), 10);
    EXPECT_EQ(other.setSize(0), kInternalError) << "the flag stays";
    EXPECT_EQ(other.getData(), nullptr) << "the borrowed block is dropped, not freed";
    EXPECT_TRUE(other.ownsData());
}

TEST(IoMemoryStreamBorrowed, NullOrEmptyBlockGivesAnEmptyOwningStream) {
    FMemoryStream none(nullptr, 100);
    EXPECT_EQ(none.getSize(), 0);
    EXPECT_TRUE(none.ownsData());
    EXPECT_EQ(none.writeRaw("ab", 2), 2);
    uint8 block[4];
    FMemoryStream negative(block, -4);
    EXPECT_EQ(negative.getSize(), 0);
}

// --- Compact, truncate, clear, detach --------------------------------------------------------------------

TEST(IoMemoryStreamShrink, TruncateAndCompact) {
    FMemoryStream stream;
    writeAll(stream, pattern(10));
    stream.reset();
    uint8 dest[3];
    stream.readRaw(dest, 3);
    EXPECT_TRUE(stream.truncate());
    EXPECT_EQ(stream.getSize(), 3);
    EXPECT_EQ(stream.getCapacity(), 3);
    const std::vector<uint8> p = pattern(10);
    EXPECT_EQ(contents(stream), std::vector<uint8>(p.begin(), p.begin() + 3));
    // Growth after a compact goes back to whole steps.
    writeAll(stream, {1});
    EXPECT_EQ(stream.getCapacity(), 4096);

    stream.reset();
    EXPECT_TRUE(stream.truncate());
    EXPECT_EQ(stream.getData(), nullptr);
    EXPECT_EQ(stream.getCapacity(), 0);
    EXPECT_TRUE(stream.compact());

    // Cutting behind the end lengthens with zeros.
    FMemoryStream longer;
    writeAll(longer, pattern(4));
    longer.seek(9, 0);
    EXPECT_TRUE(longer.truncate());
    EXPECT_EQ(contents(longer), std::vector<uint8>({1, 8, 15, 22, 0, 0, 0, 0, 0}));
    EXPECT_EQ(longer.getCapacity(), 9);

    // A negative position cuts everything.
    FMemoryStream negative;
    writeAll(negative, pattern(4));
    negative.seek(-3, 0);
    EXPECT_TRUE(negative.truncate());
    EXPECT_EQ(negative.getSize(), 0);
}

TEST(IoMemoryStreamShrink, ClearKeepsTheBlock) {
    FMemoryStream stream;
    writeAll(stream, pattern(5000));
    uint8* block = stream.getData();
    stream.clear();
    EXPECT_EQ(stream.getSize(), 0);
    EXPECT_EQ(stream.tell(), 0);
    EXPECT_EQ(stream.getCapacity(), 8192);
    EXPECT_EQ(stream.getData(), block);
    uint8 dest;
    EXPECT_EQ(stream.readRaw(&dest, 1), 0);
}

TEST(IoMemoryStreamShrink, DetachHandsTheBlockOver) {
    FMemoryStream stream;
    writeAll(stream, pattern(20));
    stream.setSize(FMemoryStream::kMaxSize + 1); // sets the failure flag
    ASSERT_FALSE(stream.isValid());
    uint8* block = stream.detachBuffer();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(std::memcmp(block, pattern(20).data(), 20), 0);
    std::free(block);

    EXPECT_TRUE(stream.isValid());
    EXPECT_EQ(stream.getData(), nullptr);
    EXPECT_EQ(stream.getCapacity(), 0);
    EXPECT_EQ(stream.getSize(), 20) << "the size stays for the caller";
    EXPECT_EQ(stream.tell(), 0);

    uint8 dest[4];
    EXPECT_EQ(stream.readRaw(dest, 4), 0);
    EXPECT_TRUE(stream.compact());
    EXPECT_EQ(stream.getData(), nullptr);
    // Writing starts over with a block of its own whose bytes are all defined.
    EXPECT_EQ(stream.writeRaw("ab", 2), 2);
    EXPECT_EQ(stream.setSize(30), kResultOk);
    EXPECT_EQ(contents(stream)[0], 'a');
    for (int i = 2; i < 30; ++i)
        EXPECT_EQ(contents(stream)[i], 0);
}

// --- Copies ----------------------------------------------------------------------------------------------

TEST(IoMemoryStreamCopy, FromAMemoryStream) {
    FMemoryStream source;
    writeAll(source, pattern(12));
    source.seek(7, 0); // 5 bytes left

    FMemoryStream target;
    writeAll(target, {9, 9, 9});
    target.seek(2, 0);
    EXPECT_FALSE(target.copyFrom(&source, 8));
    EXPECT_EQ(target.getSize(), 10);
    EXPECT_EQ(source.tell(), 12);
    const std::vector<uint8> p = pattern(12);
    EXPECT_EQ(contents(target), std::vector<uint8>({9, 9, p[7], p[8], p[9], p[10], p[11], 0, 0, 0}));

    source.seek(0, 0);
    FMemoryStream exact;
    EXPECT_TRUE(exact.copyFrom(&source, 12));
    EXPECT_EQ(contents(exact), p);

    // The size change comes first: a copy into the middle ends the stream behind the copied bytes.
    source.seek(0, 0);
    FMemoryStream middle;
    writeAll(middle, pattern(100));
    middle.seek(10, 0);
    EXPECT_TRUE(middle.copyFrom(&source, 4));
    EXPECT_EQ(middle.getSize(), 14);

    FMemoryStream negative;
    writeAll(negative, pattern(10));
    negative.seek(-3, 0);
    EXPECT_FALSE(negative.copyFrom(&source, 8));
    EXPECT_EQ(contents(negative), pattern(10));
    EXPECT_FALSE(negative.copyFrom(nullptr, 8));
}

TEST(IoMemoryStreamCopy, FromAnotherStreamGoesThroughChunks) {
    VectorStream source(pattern(1500));
    FMemoryStream target;
    EXPECT_TRUE(target.copyFrom(&source, 2048)); // the default copy does not check the count
    EXPECT_EQ(target.getSize(), 2048);
    EXPECT_EQ(target.tell(), 1500);
    EXPECT_EQ(std::vector<uint8>(target.getData(), target.getData() + 1500), pattern(1500));
}

TEST(IoMemoryStreamCopy, ToWritesTheWholeContentInOneGo) {
    FMemoryStream source;
    writeAll(source, pattern(3000));
    source.seek(1234, 0);
    VectorStream target;
    EXPECT_TRUE(source.copyTo(&target));
    EXPECT_EQ(target.data, pattern(3000));
    EXPECT_EQ(source.tell(), 0);

    VectorStream refusing;
    refusing.writeLimit = 100;
    EXPECT_FALSE(source.copyTo(&refusing));

    FMemoryStream empty;
    EXPECT_TRUE(empty.copyTo(&target));
    EXPECT_FALSE(source.copyTo(nullptr));
}

TEST(IoMemoryStreamCopy, CopiesAndAssignments) {
    IPtr<FMemoryStream> original(new FMemoryStream, false);
    writeAll(*original, pattern(5000));
    original->byteOrder = 1;
    original->seek(10, 0);

    IPtr<CmObject> cloned(original->clone(), false);
    ASSERT_TRUE(cloned->isTypeOf("FMemoryStream"));
    FMemoryStream* copy = static_cast<FMemoryStream*>(cloned.get());
    EXPECT_EQ(contents(*copy), pattern(5000));
    EXPECT_NE(copy->getData(), original->getData());
    EXPECT_EQ(copy->tell(), 5000);
    EXPECT_EQ(copy->byteOrder, 1);
    EXPECT_TRUE(copy->ownsData());
    EXPECT_EQ(copy->addRef(), 2u);
    copy->release();

    FMemoryStream assigned;
    writeAll(assigned, pattern(10, 3));
    assigned = *original;
    EXPECT_EQ(contents(assigned), pattern(5000));
    EXPECT_EQ(assigned.byteOrder, 1);
    assigned = assigned;
    EXPECT_EQ(contents(assigned), pattern(5000));

    uint8 block[4] = {1, 2, 3, 4};
    FMemoryStream borrowed(block, 4);
    borrowed.seek(1, 0);
    FMemoryStream moved;
    writeAll(moved, pattern(10));
    moved = std::move(borrowed);
    EXPECT_EQ(moved.getData(), block);
    EXPECT_FALSE(moved.ownsData());
    EXPECT_EQ(moved.tell(), 1);
    EXPECT_EQ(borrowed.getData(), nullptr);
    EXPECT_TRUE(borrowed.ownsData());
    EXPECT_EQ(borrowed.getSize(), 0);
    moved = std::move(moved);
    EXPECT_EQ(moved.getData(), block);
}

// --- Identity --------------------------------------------------------------------------------------------

TEST(IoMemoryStreamIdentity, NamesRecordsAndInterfaces) {
    ClassFactory* factory = ClassFactory::instance();
    IPtr<FObject> byId(factory->createInstance(IMemoryStream::iid.toTUID()), false);
    ASSERT_NE(byId.get(), nullptr);
    EXPECT_STREQ(byId->className(), "FMemoryStream");

    FMemoryStream* stream = static_cast<FMemoryStream*>(byId.get());
    void* answer = nullptr;
    ASSERT_EQ(stream->queryInterface(IMemoryStream::iid.toTUID(), &answer), kResultOk);
    EXPECT_EQ(answer, static_cast<IMemoryStream*>(stream));
    static_cast<IMemoryStream*>(answer)->release();
    ASSERT_EQ(stream->queryInterface(IBStream::iid.toTUID(), &answer), kResultOk);
    EXPECT_EQ(answer, static_cast<IBStream*>(stream));
    static_cast<IBStream*>(answer)->release();
    ASSERT_EQ(stream->queryInterface(ISizeableStream::iid.toTUID(), &answer), kResultOk);
    ISizeableStream* sizeable = static_cast<ISizeableStream*>(answer);
    EXPECT_EQ(sizeable->addRef(), 3u);
    sizeable->release();
    EXPECT_EQ(sizeable->setSize(300), kResultOk);
    int64 size = 0;
    EXPECT_EQ(sizeable->getSize(&size), kResultOk);
    EXPECT_EQ(size, 300);
    EXPECT_EQ(sizeable->getSize(nullptr), kInvalidArgument);
    EXPECT_EQ(sizeable->release(), 1u);
}

// --- Object archive form ---------------------------------------------------------------------------------

class StreamArchive : public FObjectArchive {
public:
    using FObjectArchive::FObjectArchive;
    bool writeObject(CmObject*, bool) override { return false; }
    CmObject* readObject(const char8*, bool) override { return nullptr; }
    bool writeClass(const MetaClass*) override { return false; }
    const MetaClass* readClass() override { return nullptr; }
};

TEST(IoMemoryStreamArchive, WritesCountAndBytes) {
    FMemoryStream stream;
    writeAll(stream, {'a', 'b', 'c'});
    FMemoryStream out;
    StreamArchive writer(&out, true);
    EXPECT_TRUE(stream.write(writer));
    EXPECT_EQ(contents(out), std::vector<uint8>({3, 0, 0, 0, 'a', 'b', 'c'}));

    FMemoryStream empty;
    FMemoryStream out2;
    StreamArchive writer2(&out2, true);
    EXPECT_TRUE(empty.write(writer2));
    EXPECT_EQ(contents(out2), std::vector<uint8>({0, 0, 0, 0}));

    FMemoryStream big;
    writeAll(big, pattern(200));
    VectorStream refusing;
    refusing.writeLimit = 100;
    StreamArchive writer3(&refusing, true);
    EXPECT_FALSE(big.write(writer3));
}

TEST(IoMemoryStreamArchive, ReadsCountAndBytes) {
    struct Case {
        std::vector<uint8> input;
        bool ok;
        std::vector<uint8> result; // the stream's content afterwards
    };
    const std::vector<uint8> before = {'o', 'l', 'd'};
    const Case cases[] = {
        {{3, 0, 0, 0, 'x', 'y', 'z', 'q'}, true, {'x', 'y', 'z'}},
        {{0, 0, 0, 0, 'x'}, true, before},              // nothing stored: left as it was
        {{5, 0, 0, 0, 'x', 'y'}, false, before},        // truncated
        {{0xFF, 0xFF, 0xFF, 0x7F, 'x'}, false, before}, // absurd count: refused before allocating
        {{0xFF, 0xFF, 0xFF, 0xFF, 'x'}, false, before}, // negative count
        {{3, 0}, false, before},                        // no count
    };
    for (const Case& c : cases) {
        for (bool memorySource : {true, false}) {
            FMemoryStream source;
            if (!c.input.empty()) writeAll(source, c.input);
            source.reset();
            VectorStream plain(c.input);
            StreamArchive reader(memorySource ? static_cast<FStream*>(&source) : &plain, false);

            FMemoryStream stream;
            writeAll(stream, before);
            EXPECT_EQ(stream.read(reader), c.ok) << c.input.size() << " memory " << memorySource;
            EXPECT_EQ(contents(stream), c.result) << c.input.size() << " memory " << memorySource;
            EXPECT_EQ(stream.tell(), c.ok && c.result != before ? 0 : 3) << "rewound after a restore";
        }
    }
}

TEST(IoMemoryStreamArchive, TruncatedUnseekableSourceFails) {
    VectorStream plain({5, 0, 0, 0, 'x', 'y'});
    plain.seekable = false;
    StreamArchive reader(&plain, false);
    FMemoryStream stream;
    EXPECT_FALSE(stream.read(reader));
}

TEST(IoMemoryStreamArchive, RoundTrip) {
    FMemoryStream original;
    writeAll(original, pattern(5000));
    FMemoryStream bytes;
    StreamArchive writer(&bytes, true);
    ASSERT_TRUE(original.write(writer));
    bytes.reset();
    StreamArchive reader(&bytes, false);
    FMemoryStream restored;
    ASSERT_TRUE(restored.read(reader));
    EXPECT_EQ(contents(restored), pattern(5000));
    EXPECT_EQ(bytes.tell(), 5004);
}

// --- Attribute form --------------------------------------------------------------------------------------

// An attribute list whose binary entries are plain byte vectors, so that the stream's side is tested on
// its own.
class BinaryAttributes : public FAttributes {
public:
    tresult setBinary(const char8* name, const void* data, uint32 size, bool copy) override {
        EXPECT_TRUE(copy) << "the entry must not borrow the stream's block";
        const uint8* bytes = static_cast<const uint8*>(data);
        binaries[name] = size ? std::vector<uint8>(bytes, bytes + size) : std::vector<uint8>();
        return kResultOk;
    }
    tresult getBinary(const char8* name, void* data, uint32 size) override {
        auto it = binaries.find(name);
        if (it == binaries.end() || it->second.size() < size) return kResultFalse;
        if (size) std::memcpy(data, it->second.data(), size);
        return kResultOk;
    }
    uint32 getBinarySize(const char8* name) override {
        auto it = binaries.find(name);
        return it == binaries.end() ? 0 : static_cast<uint32>(it->second.size());
    }
    std::map<std::string, std::vector<uint8>> binaries;
};

TEST(IoMemoryStreamAttributes, RestoreWithoutDataEmptiesTheStream) {
    IPtr<BinaryAttributes> attributes(new BinaryAttributes, false);
    attributes->setInt("Other", 5);
    FMemoryStream stream;
    writeAll(stream, pattern(50));
    EXPECT_TRUE(stream.restoreAttributes(*attributes));
    EXPECT_EQ(stream.getSize(), 0);
    EXPECT_EQ(stream.getData(), nullptr);
    EXPECT_TRUE(stream.isValid());
}

TEST(IoMemoryStreamAttributes, StoreAndRestore) {
    FMemoryStream original;
    writeAll(original, pattern(5000));
    IPtr<BinaryAttributes> attributes(new BinaryAttributes, false);
    ASSERT_TRUE(original.storeAttributes(*attributes));
    EXPECT_EQ(attributes->getBinarySize("Data"), 5000u);

    FMemoryStream restored;
    writeAll(restored, pattern(20, 9));
    ASSERT_TRUE(restored.restoreAttributes(*attributes));
    EXPECT_EQ(contents(restored), pattern(5000));
    EXPECT_EQ(restored.tell(), 0);

    // Any key.
    attributes->setBinary("Other", "abc", 3, true);
    ASSERT_TRUE(restored.restoreBinaryAttribute(*attributes, "Other"));
    EXPECT_EQ(contents(restored), std::vector<uint8>({'a', 'b', 'c'}));

    // The empty stream stores an empty entry and restores to nothing.
    FMemoryStream empty;
    ASSERT_TRUE(empty.storeAttributes(*attributes));
    EXPECT_TRUE(restored.restoreAttributes(*attributes));
    EXPECT_EQ(restored.getSize(), 0);
}

TEST(IoMemoryStreamAttributes, RestoreIntoABorrowedBlockKeepsItBorrowed) {
    IPtr<BinaryAttributes> attributes(new BinaryAttributes, false);
    attributes->setBinary("Data", "hello", 5, true);

    // A block whose size is a whole step takes the bytes in place; the stream must not claim it.
    std::vector<uint8> block(4096, 0xEE);
    {
        FMemoryStream stream(block.data(), 4096);
        ASSERT_TRUE(stream.restoreAttributes(*attributes));
        EXPECT_EQ(stream.getSize(), 5);
        EXPECT_EQ(stream.getData(), block.data());
        EXPECT_FALSE(stream.ownsData());
    } // the destructor must leave the caller's block alone
    EXPECT_EQ(std::memcmp(block.data(), "hello", 5), 0);

    // Any other borrowed block cannot be resized: the restore fails.
    uint8 small[10] = {};
    FMemoryStream stream(small, 10);
    EXPECT_FALSE(stream.restoreAttributes(*attributes));
    EXPECT_FALSE(stream.isValid());
}

// --- FBufferStream ---------------------------------------------------------------------------------------

TEST(IoMemoryStreamBuffer, ReadsUpToTheMemorySizeThenStartsOver) {
    const std::vector<uint8> bytes = pattern(6);
    Buffer buffer(bytes.data(), 6);
    buffer.setFillSize(0);
    FBufferStream stream(&buffer);

    uint8 dest[8] = {};
    EXPECT_EQ(stream.readRaw(dest, 4), 4);
    EXPECT_EQ(buffer.getFillSize(), 4u);
    EXPECT_EQ(stream.readRaw(dest, 8), 2);
    EXPECT_EQ(dest[1], bytes[5]);
    EXPECT_EQ(stream.tell(), 6);
    EXPECT_EQ(stream.readRaw(dest, 0), 0);
    EXPECT_EQ(stream.tell(), 6) << "an empty read changes nothing";
    EXPECT_EQ(stream.readRaw(dest, 1), 0);
    EXPECT_EQ(buffer.getFillSize(), 0u) << "a read at the end rewinds";
    EXPECT_EQ(stream.readRaw(dest, 1), 1);
    EXPECT_EQ(dest[0], bytes[0]);
    EXPECT_EQ(stream.readRaw(dest, -1), 0);
    EXPECT_EQ(stream.readRaw(nullptr, 1), 0);
}

TEST(IoMemoryStreamBuffer, WritesAppendInGrowthSteps) {
    Buffer buffer;
    FBufferStream stream(&buffer);
    EXPECT_EQ(stream.writeRaw("abc", 3), 3);
    EXPECT_EQ(buffer.getSize(), 4096u);
    EXPECT_EQ(buffer.getFillSize(), 3u);
    const std::vector<uint8> more = pattern(5000);
    EXPECT_EQ(stream.writeRaw(more.data(), 5000), 5000);
    EXPECT_EQ(buffer.getSize(), 8192u);
    EXPECT_EQ(stream.tell(), 5003);
    EXPECT_EQ(std::memcmp(buffer.getMemory(), "abc", 3), 0);
    EXPECT_EQ(stream.writeRaw(nullptr, 3), 0);
    EXPECT_EQ(stream.writeRaw("abc", 0), 0);
    EXPECT_EQ(stream.writeRaw("abc", int64(1) << 33), 0);
    EXPECT_EQ(stream.tell(), 5003);
}

TEST(IoMemoryStreamBuffer, Seek) {
    Buffer buffer;
    FBufferStream stream(&buffer);
    struct Case {
        int64 offset;
        int32 mode;
        int64 answer;
        uint32 memory;
    };
    const Case cases[] = {
        {10, 0, 10, 4096},   {5000, 0, 5000, 8192}, {-4000, 1, 1000, 8192}, {192, 2, 8000, 8192},
        {-1, 2, 8000, 8192}, // beyond the memory: refused by the buffer, the fill size stays
        {9000, 2, -1, 8192}, {-1, 0, -1, 8192},     {-9000, 1, -1, 8192},   {int64(1) << 32, 0, -1, 8192},
        {3, 9, 8000, 8192},  {0, 2, 8192, 8192},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stream.seek(c.offset, c.mode), c.answer) << c.offset << " mode " << c.mode;
        EXPECT_EQ(buffer.getSize(), c.memory) << c.offset << " mode " << c.mode;
    }
    stream.reset();
    EXPECT_EQ(stream.tell(), 0);
}

TEST(IoMemoryStreamBuffer, IdentityAndClone) {
    Buffer buffer;
    IPtr<FBufferStream> stream(new FBufferStream(&buffer), false);
    EXPECT_STREQ(stream->className(), "FBufferStream");
    for (const char8* base : {"FStream", "CmObject", "FObject"})
        EXPECT_TRUE(stream->isTypeOf(base)) << base;
    EXPECT_EQ(stream->getMetaClass(), &FStream::metaClassRecord);
    EXPECT_EQ(ClassFactory::instance()->findClass("FBufferStream"), nullptr);

    stream->byteOrder = 1;
    IPtr<CmObject> cloned(stream->clone(), false);
    FBufferStream* copy = static_cast<FBufferStream*>(cloned.get());
    EXPECT_EQ(copy->getBuffer(), &buffer);
    EXPECT_EQ(copy->byteOrder, 1);
    EXPECT_TRUE(copy->writeInt16(0x0102));
    EXPECT_EQ(buffer.getMemory()[0], 1);
    EXPECT_EQ(stream->tell(), 2) << "both streams share the buffer's fill size";
}

} // namespace
} // namespace Korvane
