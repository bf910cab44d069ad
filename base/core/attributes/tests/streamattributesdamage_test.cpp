// Damaged binary attribute bodies met by the fuzz target: each fails the read cleanly.
#include "base/core/attributes/fattributes.h"
#include "base/core/attributes/fxmlobject.h"
#include "base/core/attributes/streamattributesarchive.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Korvane {
namespace {

using Bytes = std::vector<uint8>;

struct Body {
    Bytes bytes;
    Body& u16(uint16 v) { return put(&v, 2); }
    Body& i32(int32 v) { return put(&v, 4); }
    Body& i64(int64 v) { return put(&v, 8); }
    Body& text(const std::string& t) {
        i32(int32(t.size() + 1));
        bytes.insert(bytes.end(), t.begin(), t.end());
        bytes.push_back(0);
        return *this;
    }
    Body& raw(size_t count, uint8 byte) {
        bytes.insert(bytes.end(), count, byte);
        return *this;
    }
    Body& put(const void* v, size_t n) {
        auto* p = static_cast<const uint8*>(v);
        bytes.insert(bytes.end(), p, p + n);
        return *this;
    }
};

TEST(IoBinaryAttributesDamaged, ATextSkippedPastTheEndFailsTheRead) {
    // Texts announcing more than a reader takes are skipped; when the skip runs past the stream's end,
    // the body was cut short and the read fails (it used to answer true, the stream left past its end).
    struct Case {
        const char* what;
        Bytes bytes;
        bool readable;
    };
    const std::vector<Case> cases = {
        {"record class name", Body().i32(1).text("a").u16(2).u16(20).i32(0x220000).raw(30, 'x').bytes, false},
        {"record class name inside a nested body",
         Body().i32(1).text("n").u16(2).u16(6).i32(1).text("a").u16(2).u16(20).i32(60000).raw(8, 'x').bytes, false},
        {"record class name with its bytes there, then an entry",
         Body().i32(2).text("a").u16(2).u16(20).i32(50001).raw(50001, 'x').text("after").u16(1).i64(3).bytes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes block(c.bytes);
        FMemoryStream stream(block.data(), int64(block.size()));
        IPtr<FAttributes> tree(new FAttributes, false);
        StreamAttributesArchive archive(&stream, StreamAttributesArchive::kModeRead);
        EXPECT_EQ(archive.read(*tree), c.readable);
        if (c.readable) {
            EXPECT_EQ(stream.tell(), int64(block.size()));
            EXPECT_EQ(tree->getIntValue("after"), 3);
            EXPECT_FALSE(tree->contains("a")); // the damaged record is dropped
        }
    }
}

TEST(IoBinaryAttributesDamaged, AReferenceToIdentityZeroStandsForNoObject) {
    // The writer writes a reference without target as identity 0; read back, it must not bind to a record
    // that carries identity 0, or a second write would differ from the first.
    const Bytes bytes =
        Body().i32(2).text("none").u16(2).u16(21).i64(0).text("zero").u16(2).u16(20).text("Thing").i64(0).i32(0).bytes;
    Bytes block(bytes);
    FMemoryStream stream(block.data(), int64(block.size()));
    IPtr<FAttributes> tree(new FAttributes, false);
    StreamAttributesArchive reader(&stream, StreamAttributesArchive::kModeRead);
    ASSERT_TRUE(reader.read(*tree));
    FStringIDAttribute* none = tree->getAttributeList().find("none");
    ASSERT_NE(none, nullptr);
    CmObject* reference = none->getObject();
    ASSERT_NE(reference, nullptr);
    ASSERT_TRUE(reference->isTypeOf(FXmlReference::staticClassName(), true));
    EXPECT_EQ(static_cast<FXmlReference*>(reference)->getTarget(), nullptr);

    FMemoryStream out;
    StreamAttributesArchive writer(&out, StreamAttributesArchive::kModeWrite);
    ASSERT_TRUE(writer.write(*tree));
    EXPECT_EQ(Bytes(out.getData(), out.getData() + out.getSize()), bytes);
}

TEST(IoBinaryAttributesDamaged, ATextThatStartsWithAZeroIsDroppedLikeAnEmptyOne) {
    // The entry would keep nothing of it and be written as an empty text, which reads as no entry.
    for (const Bytes& text : {Bytes{0, 0, 'o'}, Bytes{0, 0xEF, 0xBB, 0xBF}}) {
        Body body;
        body.i32(2).text("t").u16(8).i32(int32(text.size()));
        body.bytes.insert(body.bytes.end(), text.begin(), text.end());
        body.text("after").u16(1).i64(3);
        Bytes block(body.bytes);
        FMemoryStream stream(block.data(), int64(block.size()));
        IPtr<FAttributes> tree(new FAttributes, false);
        StreamAttributesArchive archive(&stream, StreamAttributesArchive::kModeRead);
        ASSERT_TRUE(archive.read(*tree));
        EXPECT_FALSE(tree->contains("t"));
        EXPECT_EQ(tree->getIntValue("after"), 3);
    }
}

} // namespace
} // namespace Korvane
