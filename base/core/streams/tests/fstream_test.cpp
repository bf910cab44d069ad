#include "base/core/streams/fstream.h"

#include "base/core/object/classfactory.h"
#include "base/core/object/iptr.h"
#include "base/core/streamer/buffer.h"
#include "base/core/streams/fmemorystream.h"
#include "base/core/streams/tests/streamtesthelpers.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace Korvane {
namespace {

using StreamTest::VectorStream;

std::string pattern(size_t size, unsigned seed = 0) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>((i * 31 + seed) & 0xFF);
    return s;
}

// --- Identity and interface ------------------------------------------------------------------------------

TEST(IoStreamIdentity, ClassTestAndRecord) {
    IPtr<VectorStream> stream(new VectorStream, false);
    EXPECT_TRUE(stream->isTypeOf("FStream"));
    EXPECT_TRUE(stream->isTypeOf("CmObject"));
    EXPECT_TRUE(stream->isTypeOf("FObject"));
    EXPECT_FALSE(stream->isTypeOf("FStream", false));
    // A stream class without a record of its own answers the FStream record.
    ASSERT_NE(stream->getMetaClass(), nullptr);
    EXPECT_STREQ(stream->getMetaClass()->getClassName(), "FStream");
    EXPECT_EQ(stream->byteOrder, 0);
}

TEST(IoStreamIdentity, QueryAnswersOneSharedIBStream) {
    IPtr<VectorStream> stream(new VectorStream, false);
    void* answer = nullptr;
    ASSERT_EQ(stream->queryInterface(IBStream::iid.toTUID(), &answer), kResultOk);
    IBStream* ib = static_cast<IBStream*>(answer);
    EXPECT_EQ(ib, static_cast<IBStream*>(stream.get()));
    EXPECT_EQ(ib->release(), 1u); // the query added one reference

    // Reference counting through the interface part reaches the object's count.
    EXPECT_EQ(ib->addRef(), 2u);
    EXPECT_EQ(stream->release(), 1u);

    answer = reinterpret_cast<void*>(1);
    EXPECT_EQ(stream->queryInterface(ISizeableStream::iid.toTUID(), &answer), kNoInterface);
    EXPECT_EQ(answer, nullptr);
    ASSERT_EQ(ib->queryInterface(FObject::iid.toTUID(), &answer), kResultOk);
    EXPECT_EQ(static_cast<FObject*>(answer), static_cast<FObject*>(stream.get()));
    stream->release();
}

TEST(IoStreamIdentity, CopyHasItsOwnCountAndTheByteOrder) {
    IPtr<VectorStream> original(new VectorStream("abc"), false);
    original->byteOrder = 1;
    original->addRef();
    IPtr<CmObject> copy(original->clone(), false);
    ASSERT_NE(copy.get(), nullptr);
    VectorStream* stream = static_cast<VectorStream*>(copy.get());
    EXPECT_EQ(stream->byteOrder, 1);
    EXPECT_EQ(stream->addRef(), 2u);
    stream->release();
    EXPECT_EQ(original->release(), 1u);
}

// --- IBStream adapters -----------------------------------------------------------------------------------

TEST(IoStreamAdapters, ReadAnswersFailureWithoutTouchingTheCount) {
    VectorStream stream("abcd");
    IBStream& ib = stream;
    char dest[8] = {};
    int32 got = 77;
    EXPECT_EQ(ib.read(dest, 0, &got), kResultFalse); // nothing asked
    EXPECT_EQ(got, 77);
    EXPECT_EQ(ib.read(dest, 3, &got), kResultOk);
    EXPECT_EQ(got, 3);
    EXPECT_EQ(std::string(dest, 3), "abc");
    EXPECT_EQ(ib.read(dest, 8, nullptr), kResultOk); // the last byte; no count wanted
    got = 77;
    EXPECT_EQ(ib.read(dest, 8, &got), kResultFalse); // at the end
    EXPECT_EQ(got, 77);
    EXPECT_EQ(ib.read(dest, -5, &got), kResultFalse);
    EXPECT_EQ(got, 77);
}

TEST(IoStreamAdapters, WriteTakenOnlyInPartIsAFailure) {
    VectorStream stream;
    IBStream& ib = stream;
    int32 put = 77;
    EXPECT_EQ(ib.write("abcdef", 6, &put), kResultOk);
    EXPECT_EQ(put, 6);
    stream.writeLimit = 2;
    put = 77;
    EXPECT_EQ(ib.write("ghij", 4, &put), kResultFalse);
    EXPECT_EQ(put, 77);
    EXPECT_EQ(ib.write("kl", 2, nullptr), kResultOk);
    EXPECT_EQ(stream.text(), "abcdefghkl");
}

TEST(IoStreamAdapters, SeekModesAndFailedSeeks) {
    VectorStream stream("0123456789");
    IBStream& ib = stream;
    struct Case {
        int64 offset;
        int32 mode;
        int32 passedMode;
        int64 position;
        tresult result;
    };
    const Case cases[] = {
        {4, 0, 0, 4, kResultOk},  {2, 1, 1, 6, kResultOk},       {-3, 2, 2, 7, kResultOk},     {5, 7, 0, 5, kResultOk},
        {3, -1, 0, 3, kResultOk}, {-20, 1, 1, -1, kResultFalse}, {-1, 0, 0, -1, kResultFalse},
    };
    for (const Case& c : cases) {
        int64 position = 12345;
        EXPECT_EQ(ib.seek(c.offset, c.mode, &position), c.result) << c.offset << " mode " << c.mode;
        EXPECT_EQ(stream.lastSeekMode, c.passedMode);
        EXPECT_EQ(position, c.position) << "the position is stored also when negative";
    }
    EXPECT_EQ(ib.seek(2, 0, nullptr), kResultOk);
    EXPECT_EQ(stream.position, 2);
}

TEST(IoStreamAdapters, Tell) {
    VectorStream stream("0123456789");
    stream.position = 6;
    IBStream& ib = stream;
    EXPECT_EQ(ib.tell(nullptr), kInvalidArgument);
    int64 position = 0;
    EXPECT_EQ(ib.tell(&position), kResultOk);
    EXPECT_EQ(position, 6);
}

// --- Copies and comparison -------------------------------------------------------------------------------

TEST(IoStreamCopy, CopyToStartsAtTheFirstByteInWholeChunks) {
    struct Case {
        size_t size;
        int reads; // 1024-byte chunks, plus a read that delivers nothing after a full last chunk
    };
    for (const Case c : {Case{2048, 3}, Case{2047, 2}, Case{0, 1}, Case{1, 1}, Case{1024, 2}}) {
        VectorStream source(pattern(c.size));
        source.position = static_cast<int64>(c.size / 2);
        VectorStream target;
        EXPECT_TRUE(source.copyTo(&target)) << c.size;
        EXPECT_EQ(target.text(), source.text()) << c.size;
        EXPECT_EQ(source.reads, c.reads) << c.size;
        EXPECT_EQ(source.resets, c.size / 2 ? 1 : 0) << c.size;
    }
}

TEST(IoStreamCopy, CopyToStopsAtAChunkNotTakenWhole) {
    VectorStream source(pattern(3000));
    VectorStream target;
    target.writeLimit = 1000;
    EXPECT_FALSE(source.copyTo(&target));
    EXPECT_EQ(target.writes, 1);
    EXPECT_EQ(target.text(), pattern(1000)); // what was written stays written
    EXPECT_FALSE(source.copyTo(nullptr));
}

TEST(IoStreamCopy, CopyAllFromRewindsTheSource) {
    VectorStream source(pattern(2500, 7));
    source.position = 2000;
    VectorStream target("xy");
    target.position = 2;
    EXPECT_TRUE(target.copyAllFrom(&source));
    EXPECT_EQ(target.text(), "xy" + pattern(2500, 7));

    VectorStream refusing;
    refusing.writeLimit = 10;
    EXPECT_FALSE(refusing.copyAllFrom(&source));
    EXPECT_EQ(refusing.writes, 1);
}

TEST(IoStreamCopy, CountedCopiesInChunks) {
    struct Case {
        size_t available;
        uint32 count;
        size_t copied;
    };
    for (const Case c : {Case{1500, 2048, 1500}, Case{5000, 2048, 2048}, Case{5000, 1023, 1023}, Case{0, 10, 0},
                         Case{5000, 0, 0}, Case{3000, 2500, 2500}}) {
        // Into this stream.
        VectorStream source(pattern(c.available, 3));
        VectorStream target;
        EXPECT_TRUE(target.copyFrom(&source, c.count));
        EXPECT_EQ(target.text(), pattern(c.available, 3).substr(0, c.copied)) << c.available << "/" << c.count;

        // Out of this stream.
        VectorStream from(pattern(c.available, 5));
        VectorStream into;
        EXPECT_TRUE(from.copyCountTo(&into, c.count));
        EXPECT_EQ(into.text(), pattern(c.available, 5).substr(0, c.copied));
        EXPECT_EQ(from.position, static_cast<int64>(c.copied));
    }
}

TEST(IoStreamCopy, HasSameContent) {
    struct Case {
        std::string a, b;
        bool same;
    };
    std::string differsLate = pattern(3000);
    differsLate[2999] ^= 1;
    const Case cases[] = {
        {"", "", true},
        {pattern(1024), pattern(1025), false},
        {pattern(1025), pattern(1024), false},
        {pattern(3000), pattern(3000), true},
        {pattern(3000), differsLate, false},
        {"abc", "abd", false},
        {"", "a", false},
    };
    for (const Case& c : cases) {
        VectorStream a(c.a), b(c.b);
        a.position = static_cast<int64>(c.a.size());
        b.position = static_cast<int64>(c.b.size() / 2);
        EXPECT_EQ(a.hasSameContent(&b), c.same) << c.a.size() << " vs " << c.b.size();
    }
    VectorStream self(pattern(3000));
    EXPECT_TRUE(self.hasSameContent(&self));
    EXPECT_FALSE(self.hasSameContent(nullptr));
}

// --- Text ------------------------------------------------------------------------------------------------

TEST(IoStreamText, WriteText16) {
    VectorStream stream;
    EXPECT_EQ(stream.writeText16(u"xyz", false), 6);
    EXPECT_EQ(stream.writeText16(u"xyz", true), 8);
    EXPECT_EQ(stream.writeText16(u"", true), 2);
    EXPECT_EQ(stream.writeText16(nullptr, true), 0);
    const char16 expected[] = u"xyzxyz";
    ASSERT_EQ(stream.data.size(), 16u);
    EXPECT_EQ(std::memcmp(stream.data.data(), expected, 12), 0);
    EXPECT_EQ(std::memcmp(stream.data.data() + 12, "\0\0\0\0", 4), 0);
}

std::string bufferText(Buffer& buffer) {
    EXPECT_GT(buffer.getSize(), buffer.getFillSize());
    EXPECT_EQ(buffer.getMemory()[buffer.getFillSize()], 0) << "the text is zero-terminated";
    return std::string(reinterpret_cast<const char*>(buffer.getMemory()), buffer.getFillSize());
}

TEST(IoStreamText, ReadLineTrimsAndConsumesBreakRuns) {
    VectorStream stream(std::string("  ab c \r\n\r\nxy", 13));
    Buffer buffer;
    ASSERT_TRUE(stream.readLine(buffer, 1));
    EXPECT_EQ(bufferText(buffer), "ab c");
    EXPECT_EQ(stream.position, 11); // at the x
    ASSERT_TRUE(stream.readLine(buffer, 1));
    EXPECT_EQ(bufferText(buffer), "xy");
    EXPECT_EQ(stream.position, 13);
    buffer.setFillSize(1);
    EXPECT_FALSE(stream.readLine(buffer, 1));
    EXPECT_EQ(buffer.getFillSize(), 1u) << "untouched when nothing could be read";
}

TEST(IoStreamText, ReadLineModes) {
    struct Case {
        std::string input;
        uint8 trimMode;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"    \n", 1, {""}},
        {" \t a\tb \t\nnext", 1, {"a\tb", "next"}},
        {" \t a\tb \t\nnext", 0, {" \t a\tb \t", "next"}},
        {"abc\n", 2, {""}},
        {"\n\n\nabc", 0, {"", "abc"}},
        {"one\rtwo\n\rthree", 0, {"one", "two", "three"}},
        {"tail  ", 1, {"tail"}}, // trimmed blanks at the end of the data are consumed too
        {"x", 1, {"x"}},
    };
    for (const Case& c : cases) {
        VectorStream stream(c.input);
        Buffer buffer;
        std::vector<std::string> lines;
        while (lines.size() < 10 && stream.readLine(buffer, c.trimMode))
            lines.push_back(bufferText(buffer));
        EXPECT_EQ(lines, c.lines) << c.input << " mode " << int(c.trimMode);
    }
}

TEST(IoStreamText, TypedValuesFollowTheByteOrder) {
    FMemoryStream stream;
    ASSERT_TRUE(stream.writeInt32(0x01020304));
    stream.byteOrder = 1;
    ASSERT_TRUE(stream.writeInt32(0x01020304));
    const uint8 expected[] = {4, 3, 2, 1, 1, 2, 3, 4};
    ASSERT_EQ(stream.getSize(), 8);
    EXPECT_EQ(std::memcmp(stream.getData(), expected, 8), 0);
    stream.reset();
    int32 value = 0;
    EXPECT_TRUE(stream.readInt32(value));
    EXPECT_EQ(value, 0x04030201);
}

} // namespace
} // namespace Korvane
