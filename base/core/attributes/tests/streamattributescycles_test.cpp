// Object graphs that refer back to themselves, read from the binary attribute form: the wrappers the reader
// makes must all go when the tree goes, and still resolve as the input says while it lives.
#include "base/core/attributes/fattributes.h"
#include "base/core/attributes/fattrlist.h"
#include "base/core/attributes/fxmlobject.h"
#include "base/core/attributes/streamattributesarchive.h"
#include "base/core/attributes/tests/ioattributestestitem.h"
#include "base/core/attributes/tests/wrappertesthelpers.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace Korvane {
namespace {

using namespace IoAttributesTest;
using WrapperTest::instanceIn;
using WrapperTest::referenceIn;
using Bytes = std::vector<uint8>;

constexpr const char8* kItem = "IoAttributesItem";

// Little-endian fields of the binary attribute form.
struct Body {
    Bytes bytes;
    Body& u16(uint16 v) { return put(&v, 2); }
    Body& i32(int32 v) { return put(&v, 4); }
    Body& i64(int64 v) { return put(&v, 8); }
    Body& text(const std::string& t) {
        if (t.empty()) return i32(0);
        i32(int32(t.size() + 1));
        bytes.insert(bytes.end(), t.begin(), t.end());
        bytes.push_back(0);
        return *this;
    }
    Body& put(const void* v, size_t n) {
        auto* p = static_cast<const uint8*>(v);
        bytes.insert(bytes.end(), p, p + n);
        return *this;
    }
    // Entry headers: an integer, and an object entry with its sub-tag.
    Body& integer(const std::string& name, int64 value) { return text(name).u16(1).i64(value); }
    Body& object(const std::string& name, uint16 tag) { return text(name).u16(2).u16(tag); }
    // An object record header (class name, identity); the record's body follows.
    Body& record(const std::string& className, uint64 identity) { return text(className).i64(int64(identity)); }
    Body& reference(const std::string& name, uint64 identity) { return object(name, 21).i64(int64(identity)); }
};

bool readInto(const Bytes& bytes, FAttributes& tree) {
    Bytes block(bytes);
    FMemoryStream stream(block.data(), int64(block.size()));
    StreamAttributesArchive archive(&stream, StreamAttributesArchive::kModeRead);
    return archive.read(tree);
}

Bytes writeOut(FAttributes& tree, bool* ok) {
    FMemoryStream out;
    StreamAttributesArchive archive(&out, StreamAttributesArchive::kModeWrite);
    *ok = archive.write(tree);
    const uint8* data = out.getData();
    return data ? Bytes(data, data + out.getSize()) : Bytes();
}

void expectFreedWithTheTree(const Bytes& bytes, const std::function<void(FAttributes&)>& check, const char* what) {
    WrapperTest::expectFreedWithTheTree([&](FAttributes& tree) { return readInto(bytes, tree); }, check, what);
}

// An item (identity 1, value 1) whose peer is itself.
Bytes selfReference() {
    Body body;
    body.i32(1).object("a", 20).record(kItem, 1);
    body.i32(2).integer("value", 1).reference("peer", 1);
    return body.bytes;
}

// Item 1 whose peer is item 2, whose peer is item 1 again.
Bytes twoObjectCycle() {
    Body body;
    body.i32(1).object("a", 20).record(kItem, 1);
    body.i32(2).integer("value", 1).object("peer", 20).record(kItem, 2);
    body.i32(2).integer("value", 2).reference("peer", 1);
    return body.bytes;
}

TEST(IoBinaryAttributesCycles, AnObjectThatRefersToItselfIsFreedWithTheTree) {
    expectFreedWithTheTree(
        selfReference(),
        [](FAttributes& tree) {
            FXmlInstance* a = instanceIn(tree, "a");
            ASSERT_NE(a, nullptr);
            FXmlReference* peer = referenceIn(*a->getStoredAttributes(), "peer");
            ASSERT_NE(peer, nullptr);
            EXPECT_EQ(peer->getTarget(), a); // still bound as written
            EXPECT_EQ(peer->getStoredAttributes(), a->getStoredAttributes());
        },
        "self reference");
}

TEST(IoBinaryAttributesCycles, TwoObjectsThatReferToEachOtherAreFreedWithTheTree) {
    expectFreedWithTheTree(
        twoObjectCycle(),
        [](FAttributes& tree) {
            FXmlInstance* a = instanceIn(tree, "a");
            ASSERT_NE(a, nullptr);
            FXmlInstance* b = instanceIn(*a->getStoredAttributes(), "peer");
            ASSERT_NE(b, nullptr);
            FXmlReference* back = referenceIn(*b->getStoredAttributes(), "peer");
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->getTarget(), a);
        },
        "two-object cycle");
}

TEST(IoBinaryAttributesCycles, OtherShapesOfCyclesAreFreedWithTheTree) {
    struct Case {
        const char* what;
        Bytes bytes;
    };
    std::vector<Case> cases;
    {
        // Two records side by side, each referring to the other (the first one ahead of its record).
        Body body;
        body.i32(2).object("b", 20).record(kItem, 2);
        body.i32(2).integer("value", 2).reference("peer", 3);
        body.object("c", 20).record(kItem, 3);
        body.i32(2).integer("value", 3).reference("peer", 2);
        cases.push_back({"siblings", body.bytes});
    }
    {
        // A record in an object list whose own list refers back to it.
        Body body;
        body.i32(1).object("list", 201).i32(1).u16(20).record(kItem, 4);
        body.i32(2).integer("value", 4).object("again", 201).i32(2).u16(21).i64(4).u16(21).i64(4);
        cases.push_back({"object list", body.bytes});
    }
    {
        // A record holding attributes made through the class registry ("FAttributes" keeps its list) that
        // refer back to the record.
        Body body;
        body.i32(1).object("a", 20).record(kItem, 5);
        body.i32(2).integer("value", 5).object("made", 108).text("FAttributes");
        body.i32(1).reference("back", 5);
        cases.push_back({"made object", body.bytes});
    }
    {
        // The same identity twice: references bind to the first record, the second one holds them too.
        Body body;
        body.i32(2).object("a", 20).record(kItem, 6);
        body.i32(2).integer("value", 6).reference("peer", 6);
        body.object("b", 20).record(kItem, 6);
        body.i32(2).integer("value", 7).reference("peer", 6);
        cases.push_back({"repeated identity", body.bytes});
    }
    for (const Case& c : cases)
        expectFreedWithTheTree(
            c.bytes, [](FAttributes&) {}, c.what);
}

TEST(IoBinaryAttributesCycles, ACyclicGraphWrittenByTheWriterReadsBackWhole) {
    // a and b refer to each other, c to itself; d refers to a from outside the cycle.
    IPtr<IoAttributesItem> a(new IoAttributesItem(1), false);
    IPtr<IoAttributesItem> b(new IoAttributesItem(2), false);
    IPtr<IoAttributesItem> c(new IoAttributesItem(3), false);
    IPtr<IoAttributesItem> d(new IoAttributesItem(4), false);
    a->peer = b.get();
    b->peer = a.get();
    c->peer = c.get();
    d->peer = a.get();
    IPtr<FAttributes> source(new FAttributes, false);
    source->setObject("a", a, false);
    source->setObject("c", c, false);
    source->setObject("d", d, false);
    bool ok = false;
    const Bytes bytes = writeOut(*source, &ok);
    ASSERT_TRUE(ok);
    // The live objects' own cycles are the test's to break.
    a->peer.reset();
    b->peer.reset();
    c->peer.reset();
    d->peer.reset();

    expectFreedWithTheTree(
        bytes,
        [](FAttributes& tree) {
            FXmlInstance* readA = instanceIn(tree, "a");
            ASSERT_NE(readA, nullptr);
            FXmlInstance* readB = instanceIn(*readA->getStoredAttributes(), "peer");
            ASSERT_NE(readB, nullptr);
            ASSERT_NE(referenceIn(*readB->getStoredAttributes(), "peer"), nullptr);
            EXPECT_EQ(referenceIn(*readB->getStoredAttributes(), "peer")->getTarget(), readA);
            FXmlInstance* readC = instanceIn(tree, "c");
            ASSERT_NE(readC, nullptr);
            EXPECT_EQ(referenceIn(*readC->getStoredAttributes(), "peer")->getTarget(), readC);
            FXmlInstance* readD = instanceIn(tree, "d");
            ASSERT_NE(readD, nullptr);
            EXPECT_EQ(referenceIn(*readD->getStoredAttributes(), "peer")->getTarget(), readA);

            // Written again before any object is made: the same graph.
            bool again = false;
            IPtr<FAttributes> copy(new FAttributes, false);
            ASSERT_TRUE(readInto(writeOut(tree, &again), *copy));
            EXPECT_TRUE(again);

            // The objects are made as written (the peer of the object being made is not there yet).
            IPtr<CmObject> madeA(tree.getObjectOfType("a", kItem), false);
            ASSERT_TRUE(madeA);
            auto* itemA = static_cast<IoAttributesItem*>(madeA.get());
            EXPECT_EQ(itemA->value, 1);
            ASSERT_TRUE(itemA->peer);
            EXPECT_EQ(static_cast<IoAttributesItem*>(itemA->peer.get())->value, 2);
            IPtr<CmObject> madeD(tree.getObjectOfType("d", kItem), false);
            ASSERT_TRUE(madeD);
            EXPECT_EQ(static_cast<IoAttributesItem*>(madeD.get())->peer, madeA);
        },
        "written cycle");
}

TEST(IoBinaryAttributesCycles, AReferenceThatOutlivesItsTargetLosesIt) {
    // The state of b is kept while the tree goes: its reference back to a must not dangle.
    IPtr<FAttributes> tree(new FAttributes, false);
    ASSERT_TRUE(readInto(twoObjectCycle(), *tree));
    FXmlInstance* a = instanceIn(*tree, "a");
    ASSERT_NE(a, nullptr);
    FXmlInstance* b = instanceIn(*a->getStoredAttributes(), "peer");
    ASSERT_NE(b, nullptr);
    IPtr<FAttributes> stateOfB(b->getStoredAttributes());
    tree.reset();
    FXmlReference* back = referenceIn(*stateOfB, "peer");
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->getTarget(), nullptr);
    EXPECT_EQ(back->getObject(), nullptr);
    EXPECT_EQ(back->getStoredAttributes(), nullptr);
    EXPECT_FALSE(back->isClass(kItem));
}

// The crafted inputs above are the reproducers of the fuzz target for binary bodies; with
// KR_WRITE_FUZZ_SEEDS set they are written there again.
TEST(IoBinaryAttributesCycles, CraftedCyclesAreTheFuzzTargetsReproducers) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(KR_SOURCE_DIR) / "base/core/attributes/fuzz/reproducers/attributesbody";
    const std::vector<std::pair<const char*, Bytes>> inputs = {{"cycle_self_reference.bin", selfReference()},
                                                               {"cycle_two_objects.bin", twoObjectCycle()}};
    for (const auto& [name, bytes] : inputs) {
        if (std::getenv("KR_WRITE_FUZZ_SEEDS")) {
            fs::create_directories(folder);
            std::ofstream(folder / name, std::ios::binary)
                .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        }
        std::ifstream file(folder / name, std::ios::binary);
        const Bytes committed((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(committed, bytes) << name;
    }
}

} // namespace
} // namespace Korvane
