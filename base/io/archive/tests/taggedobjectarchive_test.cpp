#include "base/io/archive/taggedobjectarchive.h"

#include "base/core/object/cmobject.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace Korvane {

// A node with a value and child objects (any class, shared or not). Counts its live instances.
class TagNode : public CmObject {
public:
    KR_DECLARE_CMOBJECT(TagNode, CmObject)

    TagNode() { ++live; }
    TagNode(const TagNode& other) : CmObject(other), value(other.value), children(other.children) { ++live; }
    ~TagNode() override { --live; }

    bool read(FObjectArchive& archive) override {
        versionSeen = archive.getVersion();
        FStreamer* streamer = archive.getStreamer();
        int32 count = 0;
        if (!streamer->readInt32(value) || !streamer->readInt32(count) || count < 0) return false;
        for (int32 i = 0; i < count; ++i) {
            IPtr<CmObject> child(archive.readObject("CmObject"), false);
            if (archive.getArchiveStatus() != 0) return false;
            children.push_back(child);
        }
        return true;
    }
    bool write(FObjectArchive& archive) override {
        FStreamer* streamer = archive.getStreamer();
        if (!streamer->writeInt32(value) || !streamer->writeInt32(static_cast<int32>(children.size()))) return false;
        for (auto& child : children)
            archive.writeObject(child.get());
        return true;
    }

    TagNode* child(size_t index) const { return static_cast<TagNode*>(children.at(index).get()); }

    int32 value = 0;
    std::vector<IPtr<CmObject>> children;
    int32 versionSeen = -1;
    static inline int live = 0;
};
KR_IMPLEMENT_CMOBJECT_EX(TagNode, CmObject, "TagNode", nullptr, 3)

// Reads its children as attribute lists do: a child that cannot be made is left out, unless the stream
// failed.
class TagTolerant : public CmObject {
public:
    KR_DECLARE_CMOBJECT(TagTolerant, CmObject)
    bool read(FObjectArchive& archive) override {
        int32 count = 0;
        if (!archive.getStreamer()->readInt32(count) || count < 0) return false;
        for (int32 i = 0; i < count; ++i) {
            IPtr<CmObject> child(archive.readObject(nullptr), false);
            if (!child && archive.getArchiveStatus() == FObjectArchive::kErrorStreamFailed) return false;
            if (child) children.push_back(child);
        }
        return true;
    }
    std::vector<IPtr<CmObject>> children;
};
KR_IMPLEMENT_CMOBJECT(TagTolerant, CmObject)

// Its write fails after writing part of its state.
class TagBroken : public CmObject {
public:
    KR_DECLARE_CMOBJECT(TagBroken, CmObject)
    bool write(FObjectArchive& archive) override {
        archive.getStreamer()->writeInt32(1);
        return false;
    }
};
KR_IMPLEMENT_CMOBJECT(TagBroken, CmObject)

class TagOther : public CmObject {
public:
    KR_DECLARE_CMOBJECT(TagOther, CmObject)
};
KR_IMPLEMENT_CMOBJECT(TagOther, CmObject)

namespace {

IPtr<TagNode> node(int32 value) {
    IPtr<TagNode> made(new TagNode, false);
    made->value = value;
    return made;
}

std::vector<uint8> bytesOf(FMemoryStream& stream) {
    return std::vector<uint8>(stream.getData(), stream.getData() + stream.getSize());
}

// Writes tags and texts by hand, as a foreign or damaged writer would.
struct Crafted {
    FMemoryStream stream;
    Crafted& tag(int32 value) {
        stream.writeInt32(value);
        return *this;
    }
    Crafted& klass(const char* name, int16 version) {
        stream.writeInt32(-1);
        stream.writeInt32(static_cast<int32>(std::strlen(name) + 1));
        stream.writeRaw(name, static_cast<int64>(std::strlen(name) + 1));
        stream.writeInt16(version);
        return *this;
    }
    Crafted& nodeState(int32 value, int32 childCount) {
        stream.writeInt32(value);
        stream.writeInt32(childCount);
        return *this;
    }
};

class TaggedArchive : public ::testing::Test {
protected:
    void SetUp() override { liveBefore = TagNode::live; }
    void TearDown() override { EXPECT_EQ(TagNode::live, liveBefore); }
    int liveBefore = 0;
};

TEST_F(TaggedArchive, GraphWithSharedReferencesRoundTrips) {
    std::vector<uint8> bytes;
    {
        IPtr<TagNode> root = node(1);
        IPtr<TagNode> shared = node(2);
        shared->children.push_back(IPtr<CmObject>(node(4)));
        root->children = {IPtr<CmObject>(shared), IPtr<CmObject>(node(3)), IPtr<CmObject>(shared), IPtr<CmObject>()};
        FMemoryStream out;
        FTaggedObjectArchive writer(&out, true);
        EXPECT_TRUE(writer.writeObject(root.get()));
        EXPECT_EQ(writer.getArchiveStatus(), 0);
        // One class and four objects were numbered.
        EXPECT_EQ(writer.getNextIndex(), 6);
        bytes = bytesOf(out);
    }
    FMemoryStream in(bytes.data(), static_cast<int64>(bytes.size()));
    FTaggedObjectArchive reader(&in, false);
    IPtr<CmObject> read(reader.readObject("TagNode"), false);
    ASSERT_TRUE(read);
    EXPECT_EQ(reader.getArchiveStatus(), 0);
    auto* root = static_cast<TagNode*>(read.get());
    EXPECT_EQ(root->value, 1);
    EXPECT_EQ(root->versionSeen, 3);
    ASSERT_EQ(root->children.size(), 4u);
    EXPECT_EQ(root->child(0), root->child(2)); // one object, met twice
    EXPECT_EQ(root->child(0)->value, 2);
    EXPECT_EQ(root->child(0)->child(0)->value, 4);
    EXPECT_EQ(root->child(1)->value, 3);
    EXPECT_FALSE(root->children[3]);
    EXPECT_EQ(in.tell(), static_cast<int64>(bytes.size()));
}

TEST_F(TaggedArchive, OneClassDescriptionThenClassReferences) {
    IPtr<TagNode> a = node(7);
    IPtr<TagNode> b = node(8);
    FMemoryStream out;
    FTaggedObjectArchive writer(&out, true);
    writer.writeObject(a.get());
    writer.writeObject(b.get());
    writer.writeObject(a.get()); // back reference: its index only
    writer.writeObject(nullptr);
    Crafted expected;
    expected.klass("TagNode", 3).nodeState(7, 0).tag(static_cast<int32>(0x80000001u)).nodeState(8, 0).tag(2).tag(0);
    EXPECT_EQ(bytesOf(out), bytesOf(expected.stream));
}

TEST_F(TaggedArchive, WithoutReferencesEveryObjectIsWrittenInFull) {
    IPtr<TagNode> a = node(5);
    FMemoryStream out;
    FTaggedObjectArchive writer(&out, true);
    writer.writeObject(a.get(), false);
    writer.writeObject(a.get(), false);
    EXPECT_EQ(writer.getNextIndex(), 2); // only the class took an index
    Crafted expected;
    expected.klass("TagNode", 3).nodeState(5, 0).tag(static_cast<int32>(0x80000001u)).nodeState(5, 0);
    EXPECT_EQ(bytesOf(out), bytesOf(expected.stream));

    FMemoryStream in(out.getData(), out.getSize());
    FTaggedObjectArchive reader(&in, false);
    IPtr<CmObject> first(reader.readObject(nullptr, false), false);
    IPtr<CmObject> second(reader.readObject(nullptr, false), false);
    ASSERT_TRUE(first && second);
    EXPECT_NE(first.get(), second.get());
}

TEST_F(TaggedArchive, UnknownClassKeepsLaterIndicesAligned) {
    // 1: unknown class, 2: TagNode, 3: its object; then a back reference to 3 and one to the class entry.
    Crafted input;
    input.klass("NoSuchClass", 0).klass("TagNode", 3).nodeState(9, 0).tag(3).tag(1).tag(2).tag(77);
    FMemoryStream in(input.stream.getData(), input.stream.getSize());
    FTaggedObjectArchive reader(&in, false);
    EXPECT_EQ(reader.readObject(nullptr), nullptr);
    EXPECT_EQ(reader.getArchiveStatus(), FObjectArchive::kErrorObjectFailed);
    IPtr<CmObject> made(reader.readObject(nullptr), false);
    ASSERT_TRUE(made);
    EXPECT_EQ(reader.getArchiveStatus(), 0);
    IPtr<CmObject> again(reader.readObject("TagNode"), false);
    EXPECT_EQ(again.get(), made.get());
    // A reference to a class entry, to the unknown class, or beyond the table names no object.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(reader.readObject(nullptr), nullptr) << i;
        EXPECT_EQ(reader.getArchiveStatus(), FObjectArchive::kErrorObjectFailed) << i;
    }
}

TEST_F(TaggedArchive, UnknownClassInsideAnObjectFailsTheStream) {
    // A holder of two children, the first of a class this program does not know, whose state (a node's
    // value and child count) follows. Read on, the holder would take those bytes as its second child.
    for (int variant = 0; variant < 2; ++variant) {
        Crafted input;
        if (variant == 0) {
            input.klass("TagTolerant", 0).tag(2).klass("NoSuchClass", 0).nodeState(0, 0);
        } else {
            // The unknown class is described at the top (no state there), then referred to inside.
            input.klass("NoSuchClass", 0).klass("TagTolerant", 0).tag(2).tag(static_cast<int32>(0x80000001u));
            input.nodeState(0, 0);
        }
        FMemoryStream in(input.stream.getData(), input.stream.getSize());
        FTaggedObjectArchive reader(&in, false);
        if (variant == 1) {
            EXPECT_EQ(reader.readObject(nullptr), nullptr); // at the top: -99, the caller decides
            EXPECT_EQ(reader.getArchiveStatus(), FObjectArchive::kErrorObjectFailed);
        }
        EXPECT_EQ(reader.readObject(nullptr), nullptr) << variant;
        EXPECT_EQ(reader.getArchiveStatus(), FObjectArchive::kErrorStreamFailed) << variant;
        EXPECT_EQ(reader.readObject(nullptr), nullptr) << variant;
        EXPECT_EQ(reader.getArchiveStatus(), FObjectArchive::kErrorStreamFailed) << variant;
    }
}

TEST_F(TaggedArchive, BackReferenceOfTheWrongClassIsRefused) {
    Crafted input;
    input.klass("TagNode", 3).nodeState(1, 0).tag(2);
    FMemoryStream in(input.stream.getData(), input.stream.getSize());
    FTaggedObjectArchive reader(&in, false);
    IPtr<CmObject> made(reader.readObject(nullptr), false);
    ASSERT_TRUE(made);
    EXPECT_EQ(reader.readObject("TagOther"), nullptr);
    EXPECT_EQ(reader.getArchiveStatus(), FObjectArchive::kErrorObjectFailed);
    // A new object of the wrong class is refused the same way, after it read its state.
    Crafted second;
    second.klass("TagNode", 3).nodeState(1, 0).tag(0);
    FMemoryStream in2(second.stream.getData(), second.stream.getSize());
    FTaggedObjectArchive reader2(&in2, false);
    EXPECT_EQ(reader2.readObject("TagOther"), nullptr);
    EXPECT_EQ(reader2.getArchiveStatus(), FObjectArchive::kErrorObjectFailed);
    EXPECT_EQ(reader2.readObject(nullptr), nullptr); // the stream stayed in step: tag 0 follows
    EXPECT_EQ(reader2.getArchiveStatus(), 0);
}

TEST_F(TaggedArchive, TruncatedArchiveFailsForGood) {
    IPtr<TagNode> root = node(1);
    root->children = {IPtr<CmObject>(node(2)), IPtr<CmObject>(node(3))};
    FMemoryStream out;
    FTaggedObjectArchive writer(&out, true);
    writer.writeObject(root.get());
    writer.writeObject(root.get()); // a back reference after it
    const std::vector<uint8> bytes = bytesOf(out);
    for (size_t cut = 0; cut + 4 < bytes.size(); ++cut) {
        std::vector<uint8> part(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut));
        FMemoryStream in(part.empty() ? nullptr : part.data(), static_cast<int64>(part.size()));
        FTaggedObjectArchive reader(&in, false);
        EXPECT_EQ(reader.readObject(nullptr), nullptr) << cut;
        EXPECT_EQ(reader.getArchiveStatus(), FObjectArchive::kErrorStreamFailed) << cut;
        EXPECT_EQ(reader.readObject(nullptr), nullptr) << cut; // sticks
        EXPECT_EQ(reader.getArchiveStatus(), FObjectArchive::kErrorStreamFailed) << cut;
    }
}

TEST_F(TaggedArchive, HostileInputIsRefusedWithoutHarm) {
    struct Case {
        const char* what;
        Crafted input;
    };
    std::vector<Case> cases(5);
    cases[0].what = "an object holding a reference to itself";
    cases[0].input.klass("TagNode", 3).nodeState(1, 1).tag(2);
    cases[1].what = "a name length beyond the bytes";
    cases[1].input.tag(-1).tag(1000).tag(0);
    cases[2].what = "a huge name length";
    cases[2].input.tag(-1).tag(0x7FFFFFFF);
    cases[3].what = "a class reference to an object entry";
    cases[3].input.klass("TagNode", 3).nodeState(1, 1).tag(static_cast<int32>(0x80000002u));
    cases[4].what = "nesting deeper than the limit";
    cases[4].input.klass("TagNode", 3).nodeState(0, 1);
    for (int i = 0; i < 400; ++i)
        cases[4].input.tag(static_cast<int32>(0x80000001u)).nodeState(0, 1);
    cases[4].input.tag(0);
    for (Case& c : cases) {
        FMemoryStream in(c.input.stream.getData(), c.input.stream.getSize());
        FTaggedObjectArchive reader(&in, false);
        EXPECT_EQ(reader.readObject(nullptr), nullptr) << c.what;
        EXPECT_NE(reader.getArchiveStatus(), 0) << c.what;
    }
}

TEST_F(TaggedArchive, FailedObjectWriteFailsTheArchive) {
    IPtr<TagNode> root = node(1);
    root->children = {IPtr<CmObject>(new TagBroken, false)};
    FMemoryStream out;
    FTaggedObjectArchive writer(&out, true);
    writer.writeObject(root.get()); // the node itself ignores how its child went
    EXPECT_EQ(writer.getArchiveStatus(), FObjectArchive::kErrorStreamFailed);
    FMemoryStream alone;
    FTaggedObjectArchive second(&alone, true);
    IPtr<CmObject> broken(new TagBroken, false);
    EXPECT_FALSE(second.writeObject(broken.get()));
    EXPECT_EQ(second.getArchiveStatus(), FObjectArchive::kErrorStreamFailed);
}

TEST_F(TaggedArchive, ClassTagsAlone) {
    FMemoryStream out;
    FTaggedObjectArchive writer(&out, true);
    EXPECT_TRUE(writer.writeClass(&TagNode::metaClassRecord));
    EXPECT_TRUE(writer.writeClass(&TagNode::metaClassRecord));
    EXPECT_TRUE(writer.writeClass(&TagOther::metaClassRecord));
    out.writeInt32(0);
    FMemoryStream in(out.getData(), out.getSize());
    FTaggedObjectArchive reader(&in, false);
    EXPECT_EQ(reader.readClass(), &TagNode::metaClassRecord);
    EXPECT_EQ(reader.readClass(), &TagNode::metaClassRecord);
    EXPECT_EQ(reader.readClass(), &TagOther::metaClassRecord);
    EXPECT_EQ(reader.readClass(), nullptr); // tag 0
    EXPECT_EQ(reader.getArchiveStatus(), 0);
    EXPECT_EQ(reader.readClass(), nullptr); // the end
    EXPECT_EQ(reader.getArchiveStatus(), FObjectArchive::kErrorStreamFailed);
}

TEST(TaggedArchiveKeys, PointerOrderAndCopies) {
    int values[2] = {};
    FPointer low(&values[0]);
    FPointer high(&values[1]);
    EXPECT_EQ(low.compare(&high), -1);
    EXPECT_EQ(high.compare(&low), 1);
    EXPECT_EQ(low.compare(&low), 0);
    EXPECT_TRUE(low.isTypeOf("FPointer"));
    EXPECT_EQ(low.getMetaClass(), &CmObject::metaClassRecord);
    IPtr<CmObject> copy(high.clone(), false);
    EXPECT_EQ(static_cast<FPointer*>(copy.get())->pointer, &values[1]);
    FIndex index(12);
    IPtr<CmObject> indexCopy(index.clone(), false);
    EXPECT_EQ(static_cast<FIndex*>(indexCopy.get())->index, 12);
    EXPECT_TRUE(index.isTypeOf("FIndex"));
}

} // namespace
} // namespace Korvane
