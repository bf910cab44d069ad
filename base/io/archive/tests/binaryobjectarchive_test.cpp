#include "base/io/archive/binaryobjectarchive.h"

#include "base/core/object/cmobject.h"
#include "base/core/object/iptr.h"
#include "base/core/object/tests/refcount.h"
#include "base/core/streams/fmemorystream.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Korvane {

// ---- Small object classes of the tests

// A node with a value and child objects (shared, any class). Counts its live instances.
class ArcNode : public CmObject {
public:
    KR_DECLARE_CMOBJECT(ArcNode, CmObject)

    ArcNode() { ++live; }
    ArcNode(const ArcNode& other) : CmObject(other), value(other.value), children(other.children) { ++live; }
    ~ArcNode() override { --live; }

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
        versionAfterChildren = archive.getVersion();
        return true;
    }
    bool write(FObjectArchive& archive) override {
        FStreamer* streamer = archive.getStreamer();
        if (!streamer->writeInt32(value) || !streamer->writeInt32(static_cast<int32>(children.size()))) return false;
        for (auto& child : children)
            if (!archive.writeObject(child.get())) return false;
        return true;
    }

    ArcNode* child(size_t index) const { return static_cast<ArcNode*>(children.at(index).get()); }

    int32 value = 0;
    std::vector<IPtr<CmObject>> children;
    int32 versionSeen = -1;
    int32 versionAfterChildren = -1;
    static inline int live = 0;
};
KR_IMPLEMENT_CMOBJECT_EX(ArcNode, CmObject, "ArcNode", nullptr, 1)

class ArcLeaf : public ArcNode {
public:
    KR_DECLARE_CMOBJECT(ArcLeaf, ArcNode)
};
KR_IMPLEMENT_CMOBJECT_EX(ArcLeaf, ArcNode, "ArcLeaf", nullptr, 2)

// Writes one 32-bit value; its read always fails after reading it, its write when told to.
class ArcFailing : public CmObject {
public:
    KR_DECLARE_CMOBJECT(ArcFailing, CmObject)
    ArcFailing() { ++live; }
    ArcFailing(const ArcFailing& other) : CmObject(other) { ++live; }
    ~ArcFailing() override { --live; }
    bool read(FObjectArchive& archive) override {
        int32 ignored = 0;
        archive.getStreamer()->readInt32(ignored);
        return false;
    }
    bool write(FObjectArchive& archive) override { return !failWrite && archive.getStreamer()->writeInt32(42); }
    bool failWrite = false;
    static inline int live = 0;
};
KR_IMPLEMENT_CMOBJECT(ArcFailing, CmObject)

// Registered, but not creatable.
class ArcAbstract : public CmObject {
public:
    KR_DECLARE_ABSTRACT_CMOBJECT(ArcAbstract, CmObject)
};
KR_IMPLEMENT_ABSTRACT_CMOBJECT(ArcAbstract, CmObject)

// A registered class whose objects are not CmObjects.
class ArcPlain : public FObject {
public:
    KR_DECLARE_CLASS(ArcPlain, FObject)
    ArcPlain() { ++live; }
    ~ArcPlain() override { --live; }
    static FObject* make() { return new ArcPlain; }
    static inline int live = 0;
};
MetaClass arcPlainRecord("ArcPlain", &ArcPlain::make);

// A class that only the writing program knows: its record is not registered. Its data is one object.
class ArcGhost : public CmObject {
public:
    KR_DECLARE_CLASS(ArcGhost, CmObject)
    static MetaClass ghostRecord;
    const MetaClass* getMetaClass() const override { return &ghostRecord; }
    bool write(FObjectArchive& archive) override { return archive.writeObject(inner.get()); }
    IPtr<CmObject> inner;
};
MetaClass ArcGhost::ghostRecord("ArcGhost", nullptr); // no creation function, no parent: not registered

namespace {

// ---- Helpers

struct RecordingHandler : IArchiveErrorHandler {
    void onArchiveError(int32 code, const char8* className) override {
        calls.emplace_back(code, className ? className : "");
    }
    std::vector<std::pair<int32, std::string>> calls;
};

using Bytes = std::vector<uint8>;
using Calls = std::vector<std::pair<int32, std::string>>;

std::vector<int32> codesOf(const FObjectArchive& archive) {
    TArray<int32> list(archive.getErrorCodes());
    std::vector<int32> codes;
    for (int32 i = 0; i < list.count(); ++i)
        codes.push_back(list.at(i));
    return codes;
}

Bytes contentOf(FMemoryStream& stream) {
    return Bytes(stream.getData(), stream.getData() + stream.getSize());
}

// A read-only stream over exactly these bytes: reading past them is an ASan error, not a silent success.
IPtr<FMemoryStream> streamOver(Bytes& bytes) {
    return IPtr<FMemoryStream>(new FMemoryStream(bytes.empty() ? nullptr : bytes.data(), int64(bytes.size())), false);
}

void putInt32(Bytes& bytes, size_t offset, int32 value) {
    for (int i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<uint8>(static_cast<uint32>(value) >> (8 * i));
}

using TestSupport::refCountOf;

IPtr<ArcNode> makeNode(int32 value) {
    IPtr<ArcNode> node(new ArcNode, false);
    node->value = value;
    return node;
}

IPtr<ArcLeaf> makeLeaf(int32 value) {
    IPtr<ArcLeaf> leaf(new ArcLeaf, false);
    leaf->value = value;
    return leaf;
}

// Every class a test makes is gone again when its archive and references are.
class IoBinaryArchive : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(ArcNode::live, 0);
        EXPECT_EQ(ArcFailing::live, 0);
        EXPECT_EQ(ArcPlain::live, 0);
    }
};

// A root node (value 7) with four children: a leaf (value 1), the same leaf again, no object, and a node
// (value 9) whose one child is that leaf too. Offsets count from the archive's base position.
const Bytes kNestedGraph = {
    // 0: ancestor record of ArcNode's parent: -2, "CmObject", version 0
    0xFE, 0xFF, 0xFF, 0xFF, 0x09, 0x00, 0x00, 0x00, 'C', 'm', 'O', 'b', 'j', 'e', 'c', 't', 0x00, 0x00, 0x00,
    // 19: class record: -1, "ArcNode", version 1
    0xFF, 0xFF, 0xFF, 0xFF, 0x08, 0x00, 0x00, 0x00, 'A', 'r', 'c', 'N', 'o', 'd', 'e', 0x00, 0x01, 0x00,
    // 37: the root's size field: 66 bytes of data follow
    0x42, 0x00, 0x00, 0x00,
    // 41: root data: value 7, 4 children
    0x07, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00,
    // 49: child 0: class record -1, "ArcLeaf", version 2 (no -2 record: its parent ArcNode is written)
    0xFF, 0xFF, 0xFF, 0xFF, 0x08, 0x00, 0x00, 0x00, 'A', 'r', 'c', 'L', 'e', 'a', 'f', 0x00, 0x02, 0x00,
    // 67: the leaf's size field: 8; 71: value 1, no children
    0x08, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    // 79: child 1: back-reference to the leaf's size field at 67
    0x43, 0x00, 0x00, 0x00,
    // 83: child 2: no object
    0x00, 0x00, 0x00, 0x00,
    // 87: child 3: class reference to the ArcNode record at 19
    0x13, 0x00, 0x00, 0x80,
    // 91: its size field: 12; 95: value 9, 1 child, back-reference to 67
    0x0C, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x43, 0x00, 0x00, 0x00,
    // 107: end
};

IPtr<ArcNode> makeNestedGraph() {
    IPtr<ArcNode> root = makeNode(7);
    IPtr<ArcLeaf> leaf = makeLeaf(1);
    IPtr<ArcNode> inner = makeNode(9);
    inner->children.push_back(IPtr<CmObject>(leaf.get()));
    root->children = {IPtr<CmObject>(leaf.get()), IPtr<CmObject>(leaf.get()), IPtr<CmObject>(),
                      IPtr<CmObject>(inner.get())};
    return root;
}

Bytes write(CmObject* object, int64 leadingBytes = 0) {
    IPtr<FMemoryStream> stream(new FMemoryStream, false);
    for (int64 i = 0; i < leadingBytes; ++i)
        stream->writeUChar8(0xAA);
    BinaryObjectArchive archive(stream.get(), true);
    EXPECT_EQ(archive.getBasePosition(), leadingBytes);
    EXPECT_TRUE(archive.writeObject(object));
    EXPECT_EQ(archive.getArchiveStatus(), 0);
    Bytes bytes = contentOf(*stream);
    return Bytes(bytes.begin() + leadingBytes, bytes.end());
}

void expectNestedGraph(ArcNode* root) {
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->className(), "ArcNode");
    EXPECT_EQ(root->value, 7);
    ASSERT_EQ(root->children.size(), 4u);
    ArcNode* leaf = root->child(0);
    ASSERT_NE(leaf, nullptr);
    EXPECT_STREQ(leaf->className(), "ArcLeaf");
    EXPECT_EQ(leaf->value, 1);
    EXPECT_EQ(root->child(1), leaf); // shared objects stay shared
    EXPECT_EQ(root->child(2), nullptr);
    ArcNode* inner = root->child(3);
    ASSERT_NE(inner, nullptr);
    EXPECT_STREQ(inner->className(), "ArcNode");
    EXPECT_EQ(inner->value, 9);
    ASSERT_EQ(inner->children.size(), 1u);
    EXPECT_EQ(inner->child(0), leaf);
    // Each object reads under its own class's stored version, and the reader's version is restored after.
    EXPECT_EQ(root->versionSeen, 1);
    EXPECT_EQ(root->versionAfterChildren, 1);
    EXPECT_EQ(leaf->versionSeen, 2);
}

// ---- Round trip and stored form

TEST_F(IoBinaryArchive, NestedGraphIsWrittenAsTheFixture) {
    IPtr<ArcNode> root = makeNestedGraph();
    EXPECT_EQ(write(root), kNestedGraph);
}

TEST_F(IoBinaryArchive, FixtureReadsBackAndWritesIdentically) {
    Bytes bytes = kNestedGraph;
    IPtr<FMemoryStream> stream = streamOver(bytes);
    RecordingHandler handler;
    IPtr<ArcNode> root;
    {
        BinaryObjectArchive archive(stream.get(), false, &handler);
        root = IPtr<ArcNode>(static_cast<ArcNode*>(archive.readObject("ArcNode")), false);
        EXPECT_EQ(archive.getArchiveStatus(), 0);
        EXPECT_EQ(stream->tell(), int64(bytes.size()));
        EXPECT_EQ(archive.getClassVersion("ArcLeaf"), 2);
        EXPECT_EQ(archive.getClassVersion("ArcNode"), 1);
        EXPECT_EQ(archive.getClassVersion("CmObject"), 0);
        EXPECT_EQ(archive.getClassVersion("Nothing"), 0);
        EXPECT_EQ(archive.getVersion(), 0);
        // The archive holds one reference of its own on each object it read.
        EXPECT_EQ(refCountOf(root->child(0)), 1u + 3u);
    }
    expectNestedGraph(root);
    EXPECT_TRUE(handler.calls.empty());
    EXPECT_EQ(refCountOf(root), 1u); // the archive let go of its references
    EXPECT_EQ(refCountOf(root->child(0)), 3u);
    EXPECT_EQ(write(root), kNestedGraph);
}

TEST_F(IoBinaryArchive, OffsetsCountFromTheBasePosition) {
    IPtr<ArcNode> root = makeNestedGraph();
    EXPECT_EQ(write(root, 100), kNestedGraph);

    Bytes bytes(100, 0xAA);
    bytes.insert(bytes.end(), kNestedGraph.begin(), kNestedGraph.end());
    IPtr<FMemoryStream> stream = streamOver(bytes);
    stream->seek(100, FStreamer::kSeekSet);
    BinaryObjectArchive archive(stream.get(), false);
    EXPECT_EQ(archive.getBasePosition(), 100);
    IPtr<CmObject> read(archive.readObject(nullptr), false);
    expectNestedGraph(static_cast<ArcNode*>(read.get()));
}

TEST_F(IoBinaryArchive, WrittenOffsetsAreRelativeToTheBase) {
    IPtr<FMemoryStream> stream(new FMemoryStream, false);
    stream->writeZeros(100);
    BinaryObjectArchive archive(stream.get(), true);
    IPtr<ArcNode> node = makeNode(1);
    EXPECT_EQ(archive.getWrittenOffset(node.get()), -1);
    ASSERT_TRUE(archive.writeObject(node));
    EXPECT_EQ(archive.getWrittenOffset(&CmObject::metaClassRecord), 0);
    EXPECT_EQ(archive.getWrittenOffset(&ArcNode::metaClassRecord), 19);
    EXPECT_EQ(archive.getWrittenOffset(node.get()), 37); // its size field lies at stream byte 137
    archive.setWrittenOffset(node.get(), 5);
    EXPECT_EQ(archive.getWrittenOffset(node.get()), 5);
}

TEST_F(IoBinaryArchive, UntrackedObjectsAreWrittenInFullEachTime) {
    IPtr<ArcLeaf> leaf = makeLeaf(3);
    IPtr<FMemoryStream> stream(new FMemoryStream, false);
    BinaryObjectArchive archive(stream.get(), true);
    ASSERT_TRUE(archive.writeObject(leaf, false));
    const int64 first = stream->tell();
    ASSERT_TRUE(archive.writeObject(leaf, false));
    // The second record: a class reference to the ArcLeaf record, the size, the data.
    const Bytes expected = {0x25, 0x00, 0x00, 0x80, 0x08, 0x00, 0x00, 0x00,
                            0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    const Bytes all = contentOf(*stream);
    EXPECT_EQ(Bytes(all.begin() + first, all.end()), expected);
    EXPECT_EQ(archive.getWrittenOffset(leaf.get()), -1);
}

TEST_F(IoBinaryArchive, ClassHeadersWithoutData) {
    // ArcLeaf first: its ancestors nearest first, then the class, then 0; later a reference and 0.
    const Bytes fixture = {
        0xFE, 0xFF, 0xFF, 0xFF, 0x08, 0x00, 0x00, 0x00, 'A', 'r', 'c', 'N', 'o', 'd', 'e', 0x00, 0x01, 0x00,       // 0
        0xFE, 0xFF, 0xFF, 0xFF, 0x09, 0x00, 0x00, 0x00, 'C', 'm', 'O', 'b', 'j', 'e', 'c', 't',  0x00, 0x00, 0x00, // 18
        0xFF, 0xFF, 0xFF, 0xFF, 0x08, 0x00, 0x00, 0x00, 'A', 'r', 'c', 'L', 'e', 'a', 'f', 0x00, 0x02, 0x00,       // 37
        0x00, 0x00, 0x00, 0x00,                                                                                    // 55
        0x25, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, // 59: ArcLeaf again
        0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x00, 0x00, // 67: ArcNode, written as an ancestor at 0
    };
    IPtr<FMemoryStream> out(new FMemoryStream, false);
    {
        BinaryObjectArchive archive(out.get(), true);
        EXPECT_TRUE(archive.writeClass(&ArcLeaf::metaClassRecord));
        EXPECT_TRUE(archive.writeClass(&ArcLeaf::metaClassRecord));
        EXPECT_TRUE(archive.writeClass(&ArcNode::metaClassRecord));
    }
    EXPECT_EQ(contentOf(*out), fixture);

    Bytes bytes = fixture;
    IPtr<FMemoryStream> in = streamOver(bytes);
    BinaryObjectArchive archive(in.get(), false);
    EXPECT_EQ(archive.readClass(), &ArcLeaf::metaClassRecord);
    EXPECT_EQ(archive.getVersion(), 2);
    EXPECT_EQ(archive.readClass(), &ArcLeaf::metaClassRecord);
    EXPECT_EQ(archive.readClass(), &ArcNode::metaClassRecord);
    EXPECT_EQ(archive.getVersion(), 1);
    EXPECT_EQ(archive.getClassVersion("CmObject"), 0);
    EXPECT_EQ(archive.getArchiveStatus(), 0);
}

TEST_F(IoBinaryArchive, ModeIsFixedAtConstruction) {
    IPtr<FMemoryStream> stream(new FMemoryStream, false);
    IPtr<ArcNode> node = makeNode(1);
    {
        BinaryObjectArchive reader(stream.get(), false);
        EXPECT_FALSE(reader.writeObject(node));
        EXPECT_FALSE(reader.writeClass(&ArcNode::metaClassRecord));
    }
    EXPECT_EQ(stream->getSize(), 0);
    BinaryObjectArchive writer(stream.get(), true);
    EXPECT_EQ(writer.readObject(nullptr), nullptr);
    EXPECT_EQ(writer.readClass(), nullptr);
    EXPECT_FALSE(writer.holdObject(node));
    EXPECT_EQ(writer.getStreamer(), static_cast<FStreamer*>(stream.get()));
}

// ---- Archive references

TEST_F(IoBinaryArchive, HoldObjectKeepsAnExtraReferenceUntilTheArchiveGoes) {
    Bytes bytes = write(makeNode(4));
    IPtr<FMemoryStream> stream = streamOver(bytes);
    IPtr<CmObject> node;
    IPtr<ArcNode> stranger = makeNode(0);
    {
        BinaryObjectArchive archive(stream.get(), false);
        node = IPtr<CmObject>(archive.readObject(nullptr), false);
        ASSERT_NE(node.get(), nullptr);
        EXPECT_EQ(refCountOf(node), 2u);
        EXPECT_TRUE(archive.holdObject(node));
        EXPECT_EQ(refCountOf(node), 3u);
        EXPECT_FALSE(archive.holdObject(stranger));
        EXPECT_FALSE(archive.holdObject(nullptr));
    }
    EXPECT_EQ(refCountOf(node), 1u);
}

// ---- Classes the reader does not know or cannot use

// An object of a class this program does not know, a later object referring to that class, then an
// ArcNode (value 5): the unknown objects are skipped exactly.
const Bytes kUnknownClass = {
    // 0: -1, "NoSuchClass", version 3, size 6, six bytes of data
    0xFF, 0xFF, 0xFF, 0xFF, 0x0C, 0x00, 0x00, 0x00, 'N', 'o', 'S', 'u', 'c', 'h', 'C', 'l', 'a', 's', 's', 0x00, 0x03,
    0x00, 0x06, 0x00, 0x00, 0x00, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6,
    // 32: class reference to the record at 0, size 2, two bytes of data
    0x00, 0x00, 0x00, 0x80, 0x02, 0x00, 0x00, 0x00, 0xE1, 0xE2,
    // 42: -1, "ArcNode", version 1, size 8: value 5, no children
    0xFF, 0xFF, 0xFF, 0xFF, 0x08, 0x00, 0x00, 0x00, 'A', 'r', 'c', 'N', 'o', 'd', 'e', 0x00, 0x01, 0x00, 0x08, 0x00,
    0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

TEST_F(IoBinaryArchive, UnknownClassIsSkippedAndReportedByNameThenWithout) {
    Bytes bytes = kUnknownClass;
    IPtr<FMemoryStream> stream = streamOver(bytes);
    RecordingHandler handler;
    BinaryObjectArchive archive(stream.get(), false, &handler);

    EXPECT_EQ(archive.readObject(nullptr), nullptr);
    EXPECT_EQ(archive.getArchiveStatus(), -98);
    EXPECT_EQ(handler.calls, (Calls{{-98, "NoSuchClass"}, {-98, ""}}));
    EXPECT_EQ(stream->tell(), 32);

    EXPECT_EQ(archive.readObject(nullptr), nullptr);
    EXPECT_EQ(archive.getArchiveStatus(), -98);
    EXPECT_EQ(handler.calls.size(), 3u);
    EXPECT_EQ(handler.calls.back(), std::make_pair(-98, std::string()));
    EXPECT_EQ(stream->tell(), 42);

    IPtr<CmObject> next(archive.readObject("ArcNode"), false);
    ASSERT_NE(next.get(), nullptr);
    EXPECT_EQ(static_cast<ArcNode*>(next.get())->value, 5);
    EXPECT_EQ(archive.getArchiveStatus(), 0); // each object read starts from a clear status
    EXPECT_EQ(codesOf(archive), std::vector<int32>{-98});
    EXPECT_EQ(archive.getClassVersion("NoSuchClass"), 0);
}

TEST_F(IoBinaryArchive, ClassRecordInsideSkippedDataIsReadWhereItLies) {
    // The unknown object's data holds the first ArcNode record, as the class itself (inner node) or as
    // an ancestor of ArcLeaf (inner leaf). A later ArcNode refers to that record.
    for (bool innerLeaf : {false, true}) {
        SCOPED_TRACE(innerLeaf ? "ancestor record" : "class record");
        IPtr<ArcGhost> ghost(new ArcGhost, false);
        if (innerLeaf)
            ghost->inner = IPtr<CmObject>(makeLeaf(11).get());
        else
            ghost->inner = IPtr<CmObject>(makeNode(11).get());
        IPtr<ArcNode> node = makeNode(12);
        node->children.push_back(IPtr<CmObject>(makeNode(13).get()));
        IPtr<FMemoryStream> out(new FMemoryStream, false);
        {
            BinaryObjectArchive writer(out.get(), true);
            ASSERT_TRUE(writer.writeObject(ghost));
            ASSERT_TRUE(writer.writeObject(node));
        }
        ghost = nullptr;
        Bytes bytes = contentOf(*out);
        IPtr<FMemoryStream> in = streamOver(bytes);
        RecordingHandler handler;
        BinaryObjectArchive archive(in.get(), false, &handler);
        EXPECT_EQ(archive.readObject(nullptr), nullptr);
        EXPECT_EQ(handler.calls, (Calls{{-98, "ArcGhost"}, {-98, ""}}));
        IPtr<CmObject> read(archive.readObject(nullptr), false);
        ASSERT_NE(read.get(), nullptr);
        ASSERT_STREQ(read->className(), "ArcNode");
        auto* readNode = static_cast<ArcNode*>(read.get());
        EXPECT_EQ(readNode->value, 12);
        EXPECT_EQ(readNode->versionSeen, 1);
        ASSERT_EQ(readNode->children.size(), 1u);
        EXPECT_EQ(readNode->child(0)->value, 13);
        EXPECT_EQ(archive.getArchiveStatus(), 0);
        EXPECT_EQ(in->tell(), int64(bytes.size()));
        EXPECT_EQ(handler.calls.size(), 2u);
    }
}

TEST_F(IoBinaryArchive, ObjectOfTheWrongClassIsRefusedAndSkipped) {
    IPtr<FMemoryStream> out(new FMemoryStream, false);
    IPtr<ArcNode> node = makeNode(1);
    {
        BinaryObjectArchive writer(out.get(), true);
        ASSERT_TRUE(writer.writeObject(node));
        ASSERT_TRUE(writer.writeObject(makeNode(2)));
        ASSERT_TRUE(writer.writeObject(node)); // back-reference to the first
    }
    Bytes bytes = contentOf(*out);
    IPtr<FMemoryStream> in = streamOver(bytes);
    RecordingHandler handler;
    BinaryObjectArchive archive(in.get(), false, &handler);

    EXPECT_EQ(archive.readObject("ArcLeaf"), nullptr); // an ArcNode is not an ArcLeaf
    EXPECT_EQ(handler.calls, (Calls{{-99, "ArcLeaf"}}));
    IPtr<CmObject> second(archive.readObject("ArcNode"), false); // the refused record was skipped
    ASSERT_NE(second.get(), nullptr);
    EXPECT_EQ(static_cast<ArcNode*>(second.get())->value, 2);
    // The back-reference names the refused object, which was never kept.
    EXPECT_EQ(archive.readObject(nullptr), nullptr);
    EXPECT_EQ(archive.getArchiveStatus(), -99);
}

TEST_F(IoBinaryArchive, BackReferenceOfTheWrongClassIsRefused) {
    IPtr<ArcNode> node = makeNode(1);
    IPtr<FMemoryStream> out(new FMemoryStream, false);
    {
        BinaryObjectArchive writer(out.get(), true);
        writer.writeObject(node);
        writer.writeObject(node);
        writer.writeObject(node);
    }
    Bytes bytes = contentOf(*out);
    IPtr<FMemoryStream> in = streamOver(bytes);
    BinaryObjectArchive archive(in.get(), false);
    IPtr<CmObject> first(archive.readObject("ArcNode"), false);
    ASSERT_NE(first.get(), nullptr);
    EXPECT_EQ(archive.readObject("ArcLeaf"), nullptr);
    EXPECT_EQ(archive.getArchiveStatus(), -99);
    EXPECT_EQ(refCountOf(first), 2u); // the caller's and the archive's
    IPtr<CmObject> third(archive.readObject("CmObject"), false);
    EXPECT_EQ(third, first);
}

TEST_F(IoBinaryArchive, ClassesThatMakeNoUsableObjectAreRefusedAndSkipped) {
    // -1 "ArcAbstract" (registered, not creatable), -1 "ArcPlain" (makes no CmObject), then an ArcNode.
    Bytes bytes = {0xFF, 0xFF, 0xFF, 0xFF, 0x0C, 0x00, 0x00, 0x00, 'A',  'r',  'c',  'A',  'b',  's',
                   't',  'r',  'a',  'c',  't',  0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0xAB, 0xCD, //
                   0xFF, 0xFF, 0xFF, 0xFF, 0x09, 0x00, 0x00, 0x00, 'A',  'r',  'c',  'P',  'l',  'a',
                   'i',  'n',  0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x01, 0x02, 0x03, 0x04};
    const Bytes node = write(makeNode(6));
    bytes.insert(bytes.end(), node.begin(), node.end());
    IPtr<FMemoryStream> stream = streamOver(bytes);
    RecordingHandler handler;
    BinaryObjectArchive archive(stream.get(), false, &handler);
    EXPECT_EQ(archive.readObject("CmObject"), nullptr);
    EXPECT_EQ(archive.readObject(nullptr), nullptr);
    EXPECT_EQ(handler.calls, (Calls{{-99, "CmObject"}, {-99, ""}}));
    IPtr<CmObject> next(archive.readObject(nullptr), false);
    ASSERT_NE(next.get(), nullptr);
    EXPECT_EQ(static_cast<ArcNode*>(next.get())->value, 6);
}

TEST_F(IoBinaryArchive, FailedObjectReadIsReleasedAndItsDataSkipped) {
    IPtr<ArcFailing> failing(new ArcFailing, false);
    IPtr<FMemoryStream> out(new FMemoryStream, false);
    {
        BinaryObjectArchive writer(out.get(), true);
        writer.writeObject(failing);
        writer.writeObject(makeNode(8));
        writer.writeObject(failing); // back-reference
    }
    failing = nullptr;
    Bytes bytes = contentOf(*out);
    IPtr<FMemoryStream> in = streamOver(bytes);
    RecordingHandler handler;
    BinaryObjectArchive archive(in.get(), false, &handler);
    EXPECT_EQ(archive.readObject(nullptr), nullptr);
    EXPECT_EQ(ArcFailing::live, 0);
    EXPECT_EQ(handler.calls, (Calls{{-99, "ArcFailing"}}));
    IPtr<CmObject> node(archive.readObject(nullptr), false);
    ASSERT_NE(node.get(), nullptr);
    EXPECT_EQ(static_cast<ArcNode*>(node.get())->value, 8);
    EXPECT_EQ(archive.readObject(nullptr), nullptr); // names the object that failed
    EXPECT_EQ(archive.getArchiveStatus(), -99);
}

// ---- Damaged input

struct Damage {
    const char* what;
    size_t offset; // where an int32 of the nested graph is replaced
    int32 value;
    std::vector<int32> codes; // the distinct codes reported, in order
};

TEST_F(IoBinaryArchive, DamagedRecordsFailWithTheirCodes) {
    const std::vector<Damage> cases = {
        {"first tag is a back-reference to nothing", 0, 5, {-99}},
        {"ancestor name of length 0", 4, 0, {-100}},
        {"ancestor name of negative length", 4, -5, {-100}},
        {"ancestor name longer than any class name", 4, 0x7FFFFFFF, {-100}},
        {"ancestor name longer than the stream", 4, 200, {-100}},
        {"class record without a name", 23, 0, {-99}},
        {"class record turned into an ancestor record", 19, -2, {-99}},
        {"negative object size", 37, -1, {-97}},
        {"object size beyond the end", 37, 67, {-100}},
        {"negative size of a nested object", 67, -100, {-97, -99}},
        {"back-reference to no object", 79, 68, {-99}},
        {"class reference into the middle of a record", 87, int32(0x80000032), {-98, -99}},
        {"class reference beyond the end", 87, int32(0x80000000 | 5000), {-98, -99}},
        {"class record tag that reads as a class reference", 49, -3, {-98, -99}},
        {"child count beyond the data", 45, 0x7FFFFFFF, {-100, -99}},
    };
    for (const Damage& damage : cases) {
        SCOPED_TRACE(damage.what);
        Bytes bytes = kNestedGraph;
        putInt32(bytes, damage.offset, damage.value);
        IPtr<FMemoryStream> stream = streamOver(bytes);
        RecordingHandler handler;
        {
            BinaryObjectArchive archive(stream.get(), false, &handler);
            EXPECT_EQ(archive.readObject(nullptr), nullptr);
            EXPECT_EQ(codesOf(archive), damage.codes);
            EXPECT_NE(archive.getArchiveStatus(), 0);
            EXPECT_LE(stream->tell(), int64(bytes.size()));
        }
        EXPECT_EQ(ArcNode::live, 0);
    }
}

TEST_F(IoBinaryArchive, BackReferenceToAnObjectStillBeingReadIsRefused) {
    // Written from live graphs that hold themselves: the node itself among its children, and a child
    // whose child is the node again. Read back, either would leave the node holding itself for ever.
    struct Case {
        const char* what;
        std::function<void(ArcNode&)> link;
    };
    const std::vector<Case> cases = {
        {"itself", [](ArcNode& root) { root.children.push_back(IPtr<CmObject>(&root)); }},
        {"through a child",
         [](ArcNode& root) {
             IPtr<ArcNode> child = makeNode(2);
             child->children.push_back(IPtr<CmObject>(&root));
             root.children.push_back(IPtr<CmObject>(child.get()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IPtr<ArcNode> root = makeNode(1);
        c.link(*root);
        Bytes bytes = write(root);
        // The live cycle is the test's to break.
        std::vector<IPtr<CmObject>> children;
        children.swap(root->children);
        for (auto& child : children)
            if (child && child.get() != root.get()) static_cast<ArcNode*>(child.get())->children.clear();
        children.clear();
        root = nullptr;
        ASSERT_EQ(ArcNode::live, 0);

        IPtr<FMemoryStream> stream = streamOver(bytes);
        {
            BinaryObjectArchive archive(stream.get(), false);
            EXPECT_EQ(archive.readObject(nullptr), nullptr);
            EXPECT_EQ(codesOf(archive), std::vector<int32>{-99});
            EXPECT_EQ(stream->tell(), int64(bytes.size())); // the record's data is passed over
        }
        EXPECT_EQ(ArcNode::live, 0);
    }
}

TEST_F(IoBinaryArchive, TruncatedInputFailsAtEveryCut) {
    for (size_t cut = 0; cut < kNestedGraph.size(); ++cut) {
        SCOPED_TRACE(cut);
        Bytes bytes(kNestedGraph.begin(), kNestedGraph.begin() + cut);
        IPtr<FMemoryStream> stream = streamOver(bytes);
        BinaryObjectArchive archive(stream.get(), false);
        EXPECT_EQ(archive.readObject(nullptr), nullptr);
        // The record cannot be complete: found before any object is made.
        EXPECT_EQ(codesOf(archive), std::vector<int32>{-100});
        EXPECT_EQ(ArcNode::live, 0);
        EXPECT_EQ(archive.readObject(nullptr), nullptr); // and the archive stays failed
    }
}

TEST_F(IoBinaryArchive, TruncatedDataInsideAConsistentRecordFails) {
    // The root's size field is made to agree with each cut, so the cut is met inside the nested data.
    for (size_t cut = 41; cut < kNestedGraph.size(); ++cut) {
        SCOPED_TRACE(cut);
        Bytes bytes(kNestedGraph.begin(), kNestedGraph.begin() + cut);
        putInt32(bytes, 37, int32(cut - 41));
        IPtr<FMemoryStream> stream = streamOver(bytes);
        RecordingHandler handler;
        {
            BinaryObjectArchive archive(stream.get(), false, &handler);
            EXPECT_EQ(archive.readObject(nullptr), nullptr);
            // Inside the root's own fields only the root's read fails; past them a nested record is cut.
            const std::vector<int32> expected = cut < 49 ? std::vector<int32>{-99} : std::vector<int32>{-100, -99};
            EXPECT_EQ(codesOf(archive), expected);
            ASSERT_FALSE(handler.calls.empty());
            EXPECT_EQ(handler.calls.back(), std::make_pair(-99, std::string("ArcNode")));
        }
        EXPECT_EQ(ArcNode::live, 0);
    }
}

TEST_F(IoBinaryArchive, DeepNestingFailsInsteadOfExhaustingTheStack) {
    for (int32 depth : {BinaryObjectArchive::kMaxNesting, BinaryObjectArchive::kMaxNesting + 1}) {
        SCOPED_TRACE(depth);
        IPtr<ArcNode> root = makeNode(0);
        ArcNode* last = root.get();
        for (int32 i = 1; i < depth; ++i) {
            IPtr<ArcNode> next = makeNode(i);
            last->children.push_back(IPtr<CmObject>(next.get()));
            last = next.get();
        }
        Bytes bytes = write(root);
        root = nullptr;
        IPtr<FMemoryStream> stream = streamOver(bytes);
        BinaryObjectArchive archive(stream.get(), false);
        IPtr<CmObject> read(archive.readObject(nullptr), false);
        if (depth <= BinaryObjectArchive::kMaxNesting) {
            EXPECT_NE(read.get(), nullptr);
            EXPECT_EQ(archive.getArchiveStatus(), 0);
        } else {
            EXPECT_EQ(read.get(), nullptr);
            EXPECT_EQ(codesOf(archive), std::vector<int32>{-99});
            EXPECT_EQ(stream->tell(), int64(bytes.size()));
        }
    }
}

// ---- Failures while writing

TEST_F(IoBinaryArchive, FailedObjectWriteStopsTheArchive) {
    IPtr<ArcNode> root = makeNode(1);
    IPtr<ArcFailing> failing(new ArcFailing, false);
    failing->failWrite = true;
    root->children.push_back(IPtr<CmObject>(failing.get()));
    IPtr<FMemoryStream> stream(new FMemoryStream, false);
    RecordingHandler handler;
    BinaryObjectArchive archive(stream.get(), true, &handler);
    EXPECT_FALSE(archive.writeObject(root));
    EXPECT_EQ(handler.calls, (Calls{{-100, "ArcFailing"}, {-100, "ArcNode"}}));
    EXPECT_EQ(archive.getArchiveStatus(), -100);
    const int64 size = stream->getSize();
    EXPECT_FALSE(archive.writeObject(makeNode(2)));
    EXPECT_FALSE(archive.writeClass(&ArcNode::metaClassRecord));
    EXPECT_EQ(stream->getSize(), size); // nothing more is written
    EXPECT_EQ(handler.calls.size(), 2u);
}

TEST_F(IoBinaryArchive, StreamThatRefusesBytesFailsTheWrite) {
    uint8 block[10] = {};
    IPtr<FMemoryStream> stream(new FMemoryStream(block, sizeof block), false); // cannot grow
    RecordingHandler handler;
    BinaryObjectArchive archive(stream.get(), true, &handler);
    EXPECT_FALSE(archive.writeObject(makeNode(1)));
    EXPECT_EQ(archive.getArchiveStatus(), -100);
    EXPECT_EQ(codesOf(archive), std::vector<int32>{-100});
    EXPECT_FALSE(archive.isStreamValid()); // the stream itself knows it failed
}

// ---- Tables

TEST(IoBinaryArchiveTables, AddressHashUsesTheAddressBy16) {
    using Association = BinaryObjectArchive::WrittenItems::Association;
    const std::vector<std::pair<std::uintptr_t, uint32>> cases = {
        {0x12340, 660}, {0x1000, 256}, {0x3E80, 0}, {0x3E7F, 999}, {0x0F, 0}};
    for (const auto& [address, bucket] : cases)
        EXPECT_EQ(BinaryObjectArchive::addressHash(Association(address, 0), 1000), bucket) << address;
    EXPECT_EQ(BinaryObjectArchive::addressHash(Association(0x12340, 0), 0), 0u);
}

TEST(IoBinaryArchiveTables, AddressesOneRoundApartShareABucketInInsertionOrder) {
    BinaryObjectArchive::WrittenItems items(1000, &BinaryObjectArchive::addressHash,
                                            BinaryObjectArchive::WrittenItems::Association(0, -1));
    items.add(0x20000 + 16000, 1);
    items.add(0x20000, 2);
    items.add(0x20010, 3);
    std::unique_ptr<TIterator<BinaryObjectArchive::WrittenItems::Association>> iterator(items.newIterator());
    std::vector<int32> order;
    while (!iterator->done())
        order.push_back(iterator->next().value);
    EXPECT_EQ(order, (std::vector<int32>{1, 2, 3}));
    EXPECT_EQ(items.lookup(0x30000).value, -1);
}

TEST(IoBinaryArchiveTables, EntriesAreOrderedByPositionEqualOnesInArrivalOrder) {
    BinaryObjectArchive::ObjectTable table(4, 4);
    CmObject* marks[4] = {reinterpret_cast<CmObject*>(0x10), reinterpret_cast<CmObject*>(0x20),
                          reinterpret_cast<CmObject*>(0x30), reinterpret_cast<CmObject*>(0x40)};
    const int64 positions[4] = {8, 4, 8, 12};
    for (int i = 0; i < 4; ++i)
        table.add(ArchiveObjectEntry{positions[i], marks[i], 1});
    std::vector<std::pair<int64, CmObject*>> order;
    for (int32 i = 0; i < table.count(); ++i)
        order.emplace_back(table.at(i).position, table.at(i).object);
    EXPECT_EQ(order,
              (std::vector<std::pair<int64, CmObject*>>{{4, marks[1]}, {8, marks[0]}, {8, marks[2]}, {12, marks[3]}}));
    EXPECT_EQ(table.indexOf(ArchiveObjectEntry{8, nullptr, 0}), 1);
    EXPECT_EQ(table.indexOf(ArchiveObjectEntry{9, nullptr, 0}), -1);

    BinaryObjectArchive::ClassTable classes(2, 2);
    classes.add(ArchiveClassEntry{40, nullptr, -1});
    classes.add(ArchiveClassEntry{0, &ArcNode::metaClassRecord, 1});
    EXPECT_EQ(classes.at(0).metaClass, &ArcNode::metaClassRecord);
    EXPECT_EQ(classes.countEqual(ArchiveClassEntry{40, &ArcNode::metaClassRecord, 3}), 1);
}

} // namespace
} // namespace Korvane
