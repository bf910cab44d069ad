// Object graphs that refer back to themselves, read from XML attribute documents: the wrappers the reader
// makes must all go when the tree (or the archive's root lists) goes, and resolve as written meanwhile.
#include "base/core/attributes/fattributes.h"
#include "base/core/attributes/fattrlist.h"
#include "base/core/attributes/fxmlobject.h"
#include "base/core/attributes/tests/ioattributestestitem.h"
#include "base/core/attributes/tests/wrappertesthelpers.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/xml/attributes/xmlattributesarchive.h"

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

using IoAttributesTest::IoAttributesItem;
using WrapperTest::expectFreedWithTheTree;
using WrapperTest::instanceIn;
using WrapperTest::referenceIn;

const std::string kHead = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<config>\r\n";
const std::string kTail = "</config>\r\n";

// An item record with its value; the rest of its content follows, then "</obj>".
std::string item(const std::string& name, uint64 identity, int64 value) {
    std::string tag = "<obj class=\"IoAttributesItem\"";
    if (!name.empty()) tag += " name=\"" + name + "\"";
    return tag + " ID=\"" + std::to_string(identity) + "\"><int name=\"value\" value=\"" + std::to_string(value) +
           "\"/>";
}

std::string reference(const std::string& name, uint64 identity) {
    return "<obj name=\"" + name + "\" ID=\"" + std::to_string(identity) + "\"/>";
}

bool readText(const std::string& text, FAttributes& tree) {
    FMemoryStream stream;
    stream.writeRaw(text.data(), static_cast<int64>(text.size()));
    stream.seek(0, 0);
    XmlAttributesArchive archive(&stream, XmlAttributesArchive::kModeRead);
    return archive.readAttributes("config", tree);
}

std::string writeText(FAttributes& tree, bool* ok) {
    FMemoryStream stream;
    XmlAttributesArchive archive(&stream, XmlAttributesArchive::kModeWrite);
    *ok = archive.writeAttributes("config", tree);
    return std::string(reinterpret_cast<const char*>(stream.getData()), static_cast<size_t>(stream.getSize()));
}

void expectFreed(const std::string& text, const std::function<void(FAttributes&)>& check, const std::string& what) {
    expectFreedWithTheTree([&](FAttributes& tree) { return readText(text, tree); }, check, what);
}

FXmlReference* peerReference(FXmlInstance* instance) {
    return instance && instance->getStoredAttributes() ? referenceIn(*instance->getStoredAttributes(), "peer")
                                                       : nullptr;
}

std::string selfReference() {
    return kHead + item("a", 1, 1) + reference("peer", 1) + "</obj>" + kTail;
}

std::string twoObjectCycle() {
    return kHead + item("a", 1, 1) + item("peer", 2, 2) + reference("peer", 1) + "</obj></obj>" + kTail;
}

TEST(IoXmlAttributesCycles, AnObjectThatRefersToItselfIsFreedWithTheTree) {
    expectFreed(
        selfReference(),
        [](FAttributes& tree) {
            FXmlInstance* a = instanceIn(tree, "a");
            ASSERT_NE(a, nullptr);
            ASSERT_NE(peerReference(a), nullptr);
            EXPECT_EQ(peerReference(a)->getTarget(), a);
        },
        "self reference");
}

TEST(IoXmlAttributesCycles, TwoObjectsThatReferToEachOtherAreFreedWithTheTree) {
    expectFreed(
        twoObjectCycle(),
        [](FAttributes& tree) {
            FXmlInstance* a = instanceIn(tree, "a");
            ASSERT_NE(a, nullptr);
            FXmlInstance* b = instanceIn(*a->getStoredAttributes(), "peer");
            ASSERT_NE(b, nullptr);
            ASSERT_NE(peerReference(b), nullptr);
            EXPECT_EQ(peerReference(b)->getTarget(), a);
        },
        "two-object cycle");
}

TEST(IoXmlAttributesCycles, ObjectsWrittenAfterTheBodyStayWhileReferredToAndGoWithTheTree) {
    // Item 2 stands after the body, kept only by the reference at its place; it refers back to item 1.
    expectFreed(
        kHead + item("a", 1, 1) + reference("peer", 2) + "</obj>" + item("", 2, 2) + reference("peer", 1) + "</obj>" +
            kTail,
        [](FAttributes& tree) {
            FXmlInstance* a = instanceIn(tree, "a");
            ASSERT_NE(a, nullptr);
            FXmlReference* toB = peerReference(a);
            ASSERT_NE(toB, nullptr);
            auto* b = static_cast<FXmlInstance*>(toB->getTarget());
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->getIdentity(), 2u);
            ASSERT_NE(peerReference(b), nullptr);
            EXPECT_EQ(peerReference(b)->getTarget(), a);
        },
        "deferred object");
}

TEST(IoXmlAttributesCycles, OtherShapesOfCyclesAreFreed) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"objects after the body that only refer to each other",
         kHead + "<int name=\"x\" value=\"1\"/>" + reference("r", 9) + item("", 3, 3) + reference("peer", 4) +
             "</obj>" + item("", 4, 4) + reference("peer", 3) + "</obj>" + item("", 9, 9) + "</obj>" + kTail},
        {"an object list whose element refers back to itself",
         kHead + "<list name=\"l\" type=\"obj\">" + item("", 5, 5) +
             "<list name=\"again\" type=\"obj\"><item value=\"5\"/><item value=\"5\"/></list></obj></list>" + kTail},
        {"an object after the body inside an object it refers to", kHead + reference("c", 7) + item("", 6, 6) +
                                                                       item("inner", 7, 7) + reference("peer", 6) +
                                                                       "</obj></obj>" + kTail},
        {"the same identity twice", kHead + item("a", 8, 8) + reference("peer", 8) + "</obj>" + item("b", 8, 9) +
                                        reference("peer", 8) + "</obj>" + kTail},
    };
    for (const auto& [what, text] : cases)
        expectFreed(
            text, [](FAttributes&) {}, what);
}

TEST(IoXmlAttributesCycles, ACyclicGraphWrittenByTheWriterReadsBackWhole) {
    // a and b refer to each other, c to itself, and ten items form a ring deep enough that part of it is
    // written after the body.
    std::vector<IPtr<IoAttributesItem>> items;
    for (int64 i = 0; i < 13; ++i)
        items.emplace_back(new IoAttributesItem(i), false);
    items[0]->peer = items[1].get();
    items[1]->peer = items[0].get();
    items[2]->peer = items[2].get();
    for (size_t i = 3; i < 13; ++i)
        items[i]->peer = items[i == 12 ? 3 : i + 1].get();
    IPtr<FAttributes> source(new FAttributes, false);
    source->setObject("a", items[0], false);
    source->setObject("c", items[2], false);
    source->setObject("ring", items[3], false);
    bool ok = false;
    const std::string text = writeText(*source, &ok);
    ASSERT_TRUE(ok);
    ASSERT_NE(text.find("\r\n\r\n   <obj class=\"IoAttributesItem\" ID="), std::string::npos); // written after
    for (IPtr<IoAttributesItem>& each : items)
        each->peer.reset(); // the live objects' own cycles are the test's to break

    expectFreed(
        text,
        [](FAttributes& tree) {
            FXmlInstance* a = instanceIn(tree, "a");
            ASSERT_NE(a, nullptr);
            FXmlInstance* b = instanceIn(*a->getStoredAttributes(), "peer");
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(peerReference(b)->getTarget(), a);
            FXmlInstance* c = instanceIn(tree, "c");
            ASSERT_NE(c, nullptr);
            EXPECT_EQ(peerReference(c)->getTarget(), c);

            // Around the ring: ten items, the last back at the first.
            FXmlObject* ring = FXmlObject::castFrom(WrapperTest::storedObject(tree, "ring"));
            FXmlObject* step = ring;
            for (int i = 0; i < 10; ++i) {
                ASSERT_NE(step, nullptr) << i;
                FAttributes* state = step->getStoredAttributes();
                ASSERT_NE(state, nullptr) << i;
                EXPECT_EQ(state->getIntValue("value"), 3 + i);
                step = FXmlObject::castFrom(WrapperTest::storedObject(*state, "peer"));
            }
            ASSERT_NE(step, nullptr);
            EXPECT_EQ(step->getStoredAttributes(), ring->getStoredAttributes());

            // Written again before any object is made: the same document.
            bool again = false;
            const std::string rewritten = writeText(tree, &again);
            EXPECT_TRUE(again);
            IPtr<FAttributes> copy(new FAttributes, false);
            EXPECT_TRUE(readText(rewritten, *copy));

            // The objects are made as written (the peer of the object being made is not there yet).
            IPtr<CmObject> madeA(tree.getObjectOfType("a", IoAttributesItem::staticClassName()), false);
            ASSERT_TRUE(madeA);
            auto* itemA = static_cast<IoAttributesItem*>(madeA.get());
            ASSERT_TRUE(itemA->peer);
            EXPECT_EQ(static_cast<IoAttributesItem*>(itemA->peer.get())->value, 1);
            IPtr<CmObject> madeRing(tree.getObjectOfType("ring", IoAttributesItem::staticClassName()), false);
            ASSERT_TRUE(madeRing);
            EXPECT_EQ(static_cast<IoAttributesItem*>(madeRing.get())->value, 3);
        },
        "written cycles");
}

TEST(IoXmlAttributesCycles, RootObjectsThatReferToThemselvesGoWithTheArchive) {
    IPtr<IoAttributesItem> main(new IoAttributesItem(5), false);
    IPtr<IoAttributesItem> other(new IoAttributesItem(6), false);
    main->peer = other.get();
    other->peer = main.get();
    FMemoryStream stream;
    {
        XmlAttributesArchive archive(&stream, XmlAttributesArchive::kModeWrite);
        archive.addReferenceRoot("main", main);
        ASSERT_TRUE(archive.writeRootObjects("store"));
    }
    main->peer.reset();
    other->peer.reset();

    IPtr<FXmlInstance> held;
    {
        stream.seek(0, 0);
        XmlAttributesArchive archive(&stream, XmlAttributesArchive::kModeRead);
        ASSERT_TRUE(archive.readRootObjects("store"));
        FStringIDAttribute* entry = archive.getReferenceRoots().find("main");
        ASSERT_NE(entry, nullptr);
        auto* root = FXmlObject::castFrom(entry->getObject());
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(root->isTypeOf(FXmlReference::staticClassName(), true));
        auto* target = static_cast<FXmlReference*>(root)->getTarget();
        ASSERT_NE(target, nullptr);
        held = static_cast<FXmlInstance*>(target);
        FXmlInstance* second = instanceIn(*held->getStoredAttributes(), "peer");
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(peerReference(second)->getTarget(), held.get());
    }
    EXPECT_EQ(TestSupport::refCountOf(held.get()), 1u);
}

// The crafted documents above are the reproducers of the fuzz target for XML attribute documents; with
// KR_WRITE_FUZZ_SEEDS set they are written there again.
TEST(IoXmlAttributesCycles, CraftedCyclesAreTheFuzzTargetsReproducers) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::path(KR_SOURCE_DIR) / "base/io/xml/attributes/fuzz/reproducers/xmlattributes";
    const std::vector<std::pair<const char*, std::string>> inputs = {{"cycle_self_reference.xml", selfReference()},
                                                                     {"cycle_two_objects.xml", twoObjectCycle()}};
    for (const auto& [name, text] : inputs) {
        if (std::getenv("KR_WRITE_FUZZ_SEEDS")) {
            fs::create_directories(folder);
            std::ofstream(folder / name, std::ios::binary) << text;
        }
        std::ifstream file(folder / name, std::ios::binary);
        const std::string committed((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        EXPECT_EQ(committed, text) << name;
    }
}

} // namespace
} // namespace Korvane
