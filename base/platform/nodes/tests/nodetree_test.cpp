// Node trees: unique sibling names, paths, look-up by path, lifetimes, stored form and node identifiers.
#include "base/core/attributes/fattributes.h"
#include "base/core/attributes/streamattributesarchive.h"
#include "base/core/collections/arrays/cmarray.h"
#include "base/core/object/classfactory.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "base/platform/nodes/fnode.h"
#include "base/platform/nodes/fnodeid.h"
#include "base/platform/nodes/unode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Korvane {
namespace {

// A new node with one reference, which addChild or insertChild takes over.
FNode* node(const char8* name) {
    auto* made = new FNode;
    made->setName(name);
    return made;
}

std::string pathOf(const FNode* n, const FNode* stop = nullptr) {
    String path;
    EXPECT_TRUE(n->getPath(path, stop));
    return path.text8() ? path.text8() : "";
}

std::vector<std::string> childNames(const FNode& parent) {
    std::vector<std::string> names;
    for (int32 i = 0; i < parent.countChildren(); ++i)
        names.push_back(parent.getChild(i)->getName());
    return names;
}

// Stores the node's attributes in the binary attribute form.
std::vector<uint8> storedBytes(CmObject& root) {
    IPtr<FAttributes> attributes(new FAttributes, false);
    EXPECT_TRUE(root.storeAttributes(*attributes));
    IPtr<FMemoryStream> stream(new FMemoryStream, false);
    StreamAttributesArchive archive(stream, AttributesArchive::kModeWrite);
    EXPECT_TRUE(archive.write(*attributes));
    return std::vector<uint8>(stream->getData(), stream->getData() + stream->getSize());
}

// Reads the bytes back and lets a fresh object of the class restore itself; null when the bytes do not
// read as an attribute body.
template <class Node> IPtr<Node> restoredFrom(const std::vector<uint8>& bytes) {
    IPtr<FMemoryStream> stream(new FMemoryStream, false);
    if (!bytes.empty()) stream->writeRaw(bytes.data(), static_cast<int64>(bytes.size()));
    stream->seek(0, FStream::kSeekSet);
    IPtr<FAttributes> attributes(new FAttributes, false);
    StreamAttributesArchive archive(stream, AttributesArchive::kModeRead);
    if (!archive.read(*attributes)) return IPtr<Node>();
    IPtr<Node> root(new Node, false);
    EXPECT_TRUE(root->restoreAttributes(*attributes));
    return root;
}

TEST(NodeTreeNames, SiblingNamesAreNumbered) {
    IPtr<FNode> parent(node("Tracks"), false);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(parent->addChild(node("Track")));
    EXPECT_EQ(childNames(*parent), (std::vector<std::string>{"Track", "Track 2", "Track 3"}));

    FNode* second = parent->getChild(1);
    ASSERT_TRUE(parent->removeChild(second));
    EXPECT_EQ(second->getParent(), nullptr);
    second->release(); // the reference came back with removeChild
    FNode* third = parent->findChild("Track 3");
    ASSERT_NE(third, nullptr);
    third->setName("Track");
    EXPECT_STREQ(third->getName(), "Track 2");
    // Its own name again, or a numbered name it already carries, changes nothing.
    third->setName("Track 2");
    EXPECT_STREQ(third->getName(), "Track 2");
    parent->getChild(0)->setName("Track");
    EXPECT_STREQ(parent->getChild(0)->getName(), "Track");

    // The constructor with a parent numbers the name without adding the node.
    IPtr<FNode> detached(new FNode("Track", parent), false);
    EXPECT_STREQ(detached->getName(), "Track 3");
    EXPECT_EQ(parent->countChildren(), 2);
    EXPECT_EQ(detached->getIndex(), -1);

    // Without a parent: an empty text changes nothing, a null text empties the name.
    IPtr<FNode> lone(node("Lone"), false);
    lone->setName("");
    EXPECT_STREQ(lone->getName(), "Lone");
    lone->setName(nullptr);
    EXPECT_STREQ(lone->getName(), "");
    EXPECT_TRUE(parent->getChild(0)->isEqualName(third->getParent()->getChild(0)));
    EXPECT_FALSE(parent->getChild(0)->isEqualName(third));
}

TEST(NodeTreeNames, AddKeepsOneElementInsertAddsAgain) {
    IPtr<FNode> parent(node("p"), false);
    FNode* child = node("c");
    EXPECT_TRUE(parent->addChild(child));
    EXPECT_TRUE(parent->addChild(child)); // already a child: nothing taken over
    EXPECT_EQ(parent->countChildren(), 1);
    child->addRef(); // insertChild takes over one reference per element
    EXPECT_TRUE(parent->insertChild(child, 0));
    EXPECT_EQ(parent->countChildren(), 2);
    EXPECT_STREQ(child->getName(), "c");

    FNode* front = node("front");
    EXPECT_TRUE(parent->insertChild(front, 0));
    FNode* back = node("back");
    EXPECT_TRUE(parent->insertChild(back, -1));
    EXPECT_EQ(childNames(*parent), (std::vector<std::string>{"front", "c", "c", "back"}));
    EXPECT_EQ(back->getIndex(), 3);
    EXPECT_EQ(parent->indexOfChild(child), 1);

    // Neutral answers of a node without children, and refusals.
    IPtr<FNode> empty(node("e"), false);
    EXPECT_EQ(empty->countChildren(), 0);
    EXPECT_EQ(empty->getChild(0), nullptr);
    EXPECT_EQ(empty->indexOfChild(child), -1);
    EXPECT_FALSE(empty->removeChild(child));
    EXPECT_FALSE(parent->removeChild(nullptr));
    EXPECT_FALSE(parent->addChild(nullptr));
    EXPECT_EQ(parent->getChild(99), nullptr);
}

TEST(NodeTreeNames, CyclesAreRefused) {
    IPtr<FNode> root(node("root"), false);
    FNode* a = node("a");
    FNode* b = node("b");
    ASSERT_TRUE(root->addChild(a));
    ASSERT_TRUE(a->addChild(b));
    EXPECT_FALSE(b->addChild(root));
    EXPECT_FALSE(b->insertChild(a, 0));
    EXPECT_FALSE(a->addChild(a));
    EXPECT_EQ(b->countChildren(), 0);
    EXPECT_EQ(root->getParent(), nullptr);

    IPtr<UNode> u(new UNode(String("u")), false);
    auto* v = new UNode(String("v"));
    ASSERT_TRUE(u->insertChild(v));
    EXPECT_FALSE(v->insertChild(u));
    EXPECT_FALSE(u->insertChild(u));
}

TEST(NodeTreePaths, PathsAndLookUp) {
    IPtr<FNode> root(node("Root"), false);
    FNode* devices = node("Devices");
    FNode* input = node("Input");
    FNode* other = node("Other");
    root->addChild(devices);
    devices->addChild(input);
    root->addChild(other);

    EXPECT_EQ(pathOf(input), "Devices\\Input");
    EXPECT_EQ(pathOf(input, devices), "Input");
    EXPECT_EQ(pathOf(input, input), "");
    EXPECT_EQ(pathOf(root), "");
    EXPECT_EQ(pathOf(devices), "Devices");

    const char8 alt = static_cast<char8>(0xA5);
    const std::string altPath = std::string("Devices") + alt + "Input";
    const std::string mixed = std::string("Devices\\") + "Input";
    struct Case {
        std::string path;
        bool allowEmpty;
        FNode* expected;
    };
    const Case cases[] = {
        {"Devices\\Input", false, input},   {altPath, false, input},       {mixed, false, input},
        {"Devices", false, devices},        {"Devices\\", false, nullptr}, {"Devices\\Output", false, nullptr},
        {"Nothing\\Input", false, nullptr}, {"", true, root.get()},        {"", false, nullptr},
        {"devices\\input", false, nullptr}, // case-sensitive
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(root->findByPath(c.path.c_str(), c.allowEmpty), c.expected);
    }
    EXPECT_EQ(root->findByPath(nullptr, true), root.get());
    // Backslashes are split first, then the last part at its 0xA5 bytes.
    FNode* deep = node("Deep");
    input->addChild(deep);
    const std::string both = std::string("Devices\\Input") + alt + "Deep";
    EXPECT_EQ(root->findByPath(both.c_str()), deep);
}

TEST(NodeTreeShape, AncestryLeavesAndCollection) {
    IPtr<FNode> root(node("r"), false);
    FNode* a = node("a");
    FNode* b = node("b");
    FNode* a1 = node("a1");
    FNode* a2 = node("a2");
    root->addChild(a);
    root->addChild(b);
    a->addChild(a1);
    a->addChild(a2);

    EXPECT_TRUE(root->isAncestorOf(a2));
    EXPECT_TRUE(a->isAncestorOf(a1));
    EXPECT_FALSE(a->isAncestorOf(b));
    EXPECT_FALSE(a->isAncestorOf(a));
    EXPECT_FALSE(a2->isAncestorOf(root));

    EXPECT_EQ(root->countLeaves(), 3); // a1, a2, b
    IPtr<FNode> emptied(node("x"), false);
    FNode* only = node("only");
    emptied->addChild(only);
    emptied->removeChild(only);
    only->release();
    EXPECT_EQ(emptied->countLeaves(), 0); // an emptied array counts nothing

    auto namesIn = [](const CmArray& array) {
        std::vector<std::string> names;
        for (int32 i = 0; i < array.count(); ++i)
            names.push_back(static_cast<FNode*>(array.at(i))->getName());
        return names;
    };
    IPtr<CmArray> all(new CmArray, false);
    root->collectNodes(*all, true, true);
    EXPECT_EQ(namesIn(*all), (std::vector<std::string>{"r", "a1", "a2", "a", "b"}));
    IPtr<CmArray> flat(new CmArray, false);
    root->collectNodes(*flat, false, false);
    EXPECT_EQ(namesIn(*flat), (std::vector<std::string>{"a", "b"}));

    // Sorting uses the children's own comparison (addresses for plain nodes): the order is by address.
    root->sortChildren();
    EXPECT_LT(root->getChild(0)->compare(root->getChild(1)), 0);
}

TEST(NodeTreeShape, ChildOutlivingItsParentLosesIt) {
    FNode* kept = nullptr;
    {
        IPtr<FNode> parent(node("p"), false);
        kept = node("kept");
        parent->addChild(kept);
        kept->addRef();
        parent->addChild(node("gone"));
        EXPECT_EQ(kept->getParent(), parent.get());
    }
    EXPECT_EQ(kept->getParent(), nullptr);
    EXPECT_EQ(kept->getIndex(), -1);
    kept->release();

    // The attached object is held and released with the node.
    IPtr<FNode> holder(node("h"), false);
    IPtr<FNode> payload(node("payload"), false);
    holder->setAttachedObject(payload);
    EXPECT_EQ(holder->getAttachedObject(), static_cast<FUnknown*>(payload.get()));
    IPtr<FNode> clone(static_cast<FNode*>(holder->clone()), false);
    EXPECT_STREQ(clone->getName(), "h");
    EXPECT_EQ(clone->getAttachedObject(), holder->getAttachedObject());
    EXPECT_EQ(clone->countChildren(), 0);
}

TEST(NodeTreeStore, StoredTreeReadsBack) {
    IPtr<FNode> root(node("Root"), false);
    FNode* devices = node("Devices");
    root->addChild(devices);
    devices->addChild(node("Input"));
    devices->addChild(node("Input")); // stored as "Input 2"
    root->addChild(node("Empty"));

    IPtr<FNode> back = restoredFrom<FNode>(storedBytes(*root));
    ASSERT_TRUE(back);
    EXPECT_STREQ(back->getName(), "Root");
    EXPECT_EQ(childNames(*back), (std::vector<std::string>{"Devices", "Empty"}));
    FNode* second = back->findByPath("Devices\\Input 2");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(pathOf(second), "Devices\\Input 2");
    EXPECT_EQ(second->getParent()->getParent(), back.get());
    EXPECT_EQ(back->countLeaves(), 3);

    // The stored form: the name as "IDString", the children in order in "Children".
    IPtr<FAttributes> attributes(new FAttributes, false);
    IPtr<FNode> twin(node("A"), false);
    FNode* first = node("A");
    FNode* clash = node("B");
    twin->addChild(first);
    twin->addChild(clash);
    ASSERT_TRUE(twin->storeAttributes(*attributes));
    ASSERT_NE(attributes->getString8("IDString"), nullptr);
    EXPECT_STREQ(attributes->getString8("IDString"), "A");
    ASSERT_EQ(attributes->getQueueCount("Children"), 2);
    IPtr<CmObject> firstStored(attributes->unqueueObject("Children", "FNode"), false);
    EXPECT_EQ(firstStored.get(), first);

    // The stored name is taken as it stands, even when siblings carry it.
    IPtr<FAttributes> renamed(new FAttributes, false);
    renamed->setString8("IDString", "A");
    EXPECT_TRUE(clash->restoreAttributes(*renamed));
    EXPECT_STREQ(clash->getName(), "A");
}

TEST(NodeTreeStore, OtherClassesInTheChildListAreSkipped) {
    IPtr<FAttributes> attributes(new FAttributes, false);
    attributes->setString8("IDString", "Mixed");
    IPtr<FNode> good(node("good"), false);
    IPtr<UNode> foreign(new UNode(String("foreign")), false);
    attributes->queueObject("Children", foreign, false);
    attributes->queueObject("Children", good, false);
    attributes->queueObject("Children", good, false); // the same node twice is added once

    IPtr<FNode> root(new FNode, false);
    EXPECT_TRUE(root->restoreAttributes(*attributes));
    EXPECT_STREQ(root->getName(), "Mixed");
    ASSERT_EQ(root->countChildren(), 1);
    EXPECT_EQ(root->getChild(0), good.get());
    EXPECT_EQ(good->getParent(), root.get());

    // And the other way round for UNode.
    IPtr<FAttributes> uAttributes(new FAttributes, false);
    uAttributes->queueObject("Children", good, false);
    uAttributes->queueObject("Children", foreign, false);
    IPtr<UNode> uRoot(new UNode, false);
    EXPECT_TRUE(uRoot->restoreAttributes(*uAttributes));
    ASSERT_EQ(uRoot->countChildren(), 1);
    EXPECT_EQ(uRoot->getChild(0), foreign.get());
    root->removeAllChildren();
    EXPECT_EQ(good->getParent(), nullptr);
}

TEST(NodeTreeStore, CorruptStoredDataIsRefusedWithoutCrash) {
    IPtr<FNode> root(node("Root"), false);
    FNode* a = node("Alpha");
    root->addChild(a);
    a->addChild(node("Beta"));
    root->addChild(node("Gamma"));
    const std::vector<uint8> bytes = storedBytes(*root);
    ASSERT_GT(bytes.size(), 40u);

    // Every truncation fails to read or restores a part of the tree.
    for (size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        IPtr<FNode> back = restoredFrom<FNode>(std::vector<uint8>(bytes.begin(), bytes.begin() + length));
        if (back) {
            EXPECT_LE(back->countChildren(), 2);
        }
    }
    // Damaged bytes anywhere: whatever reads back is a proper tree.
    for (size_t at = 0; at < bytes.size(); ++at) {
        for (uint8 value : {uint8(0x00), uint8(0xFF), uint8(0x7F)}) {
            std::vector<uint8> damaged = bytes;
            damaged[at] = value;
            IPtr<FNode> back = restoredFrom<FNode>(damaged);
            if (!back) continue;
            IPtr<CmArray> all(new CmArray, false);
            back->collectNodes(*all, true, true);
            for (int32 i = 0; i < all->count(); ++i) {
                auto* n = static_cast<FNode*>(all->at(i));
                EXPECT_FALSE(n->isAncestorOf(n));
                EXPECT_EQ(n == back.get() || n->getParent() != nullptr, true);
            }
        }
    }
    // A child list that refers back to the node that holds it makes no cycle.
    IPtr<FAttributes> selfish(new FAttributes, false);
    IPtr<FNode> loop(node("loop"), false);
    selfish->queueObject("Children", loop, false);
    EXPECT_TRUE(loop->restoreAttributes(*selfish));
    EXPECT_EQ(loop->countChildren(), 0);
}

TEST(NodeTreeUNode, NamesOfEitherWidthAndStoredForm) {
    IPtr<UNode> root(new UNode(String(u"Styles \u266a")), false);
    auto* first = new UNode(String("Jazz"));
    auto* second = new UNode(String("Jazz"), root); // parent set, not added
    EXPECT_EQ(second->getParent(), root.get());
    EXPECT_EQ(root->countChildren(), 0);
    ASSERT_TRUE(root->insertChild(first));
    ASSERT_TRUE(root->insertChild(second, 0)); // names need not be unique
    EXPECT_EQ(root->findChild(String("Jazz")), second);
    EXPECT_EQ(first->getIndex(), 1);
    EXPECT_TRUE(first->isEqualName(second));
    auto* grand = new UNode(String(u"B\u00e9bop"));
    first->insertChild(grand);
    EXPECT_TRUE(root->isAncestorOf(grand));
    EXPECT_EQ(root->countLeaves(), 2);

    IPtr<FAttributes> stored(new FAttributes, false);
    ASSERT_TRUE(root->storeAttributes(*stored));
    String storedName;
    ASSERT_TRUE(stored->getString("String", storedName));
    EXPECT_TRUE(storedName.equalsWide(u"Styles \u266a"));
    EXPECT_EQ(stored->getQueueCount("Children"), 2);

    IPtr<UNode> back = restoredFrom<UNode>(storedBytes(*root));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->getName().equalsWide(u"Styles \u266a"));
    ASSERT_EQ(back->countChildren(), 2);
    EXPECT_TRUE(back->getChild(1)->getName().equals8("Jazz"));
    ASSERT_EQ(back->getChild(1)->countChildren(), 1);
    EXPECT_TRUE(back->getChild(1)->getChild(0)->getName().equalsWide(u"B\u00e9bop"));
    EXPECT_EQ(back->getChild(1)->getChild(0)->getParent(), back->getChild(1));

    // Destruction leaves a child that is still held without a parent.
    UNode* kept = back->getChild(0);
    kept->addRef();
    back = IPtr<UNode>();
    EXPECT_EQ(kept->getParent(), nullptr);
    kept->release();
    EXPECT_TRUE(root->removeChild(second));
    EXPECT_EQ(second->getParent(), nullptr);
    second->release();
}

TEST(NodeTreeIdentifier, ByteOrdersGiveTheSamePath) {
    IPtr<FNodeID> big(new FNodeID, false);
    EXPECT_EQ(big->byteOrder, FStreamer::kBigEndian);
    for (const char8* part : {"Host", "Devices", "Input"})
        ASSERT_TRUE(big->appendComponent(String(part)));
    IPtr<FNodeID> little(new FNodeID, false);
    little->byteOrder = FStreamer::kLittleEndian;
    for (const char8* part : {"Host", "Devices", "Input"})
        ASSERT_TRUE(little->appendComponent(String(part)));
    EXPECT_EQ(big->getData()[0], 'C'); // "CONT" big-endian
    EXPECT_EQ(little->getData()[0], 'T');
    EXPECT_FALSE(*big == *little);

    String path;
    ASSERT_TRUE(big->getPathText(path, true));
    EXPECT_TRUE(path.equals8("Host\\Devices\\Input"));
    String other;
    ASSERT_TRUE(little->getPathText(other, true));
    EXPECT_TRUE(other.equals8("Host\\Devices\\Input"));
    String withoutFirst;
    ASSERT_TRUE(big->getPathText(withoutFirst, false));
    EXPECT_TRUE(withoutFirst.equals8("Devices\\Input"));

    // Copies compare equal byte for byte; two empty identifiers are equal.
    IPtr<FNodeID> copy(static_cast<FNodeID*>(big->clone()), false);
    EXPECT_TRUE(*copy == *big);
    EXPECT_EQ(copy->byteOrder, FStreamer::kBigEndian);
    EXPECT_TRUE(FNodeID() == FNodeID());
    EXPECT_TRUE(*big != FNodeID());
}

TEST(NodeTreeIdentifier, DamagedIdentifiers) {
    // Not beginning with the tag in either order: false, result unchanged.
    IPtr<FNodeID> wrong(new FNodeID, false);
    wrong->writeInt32(0x12345678);
    String result("keep");
    EXPECT_FALSE(wrong->getPathText(result, true));
    EXPECT_TRUE(result.equals8("keep"));
    IPtr<FNodeID> empty(new FNodeID, false);
    EXPECT_FALSE(empty->getPathText(result, true));
    EXPECT_TRUE(result.equals8("keep"));

    // Reading ends quietly at the first other tag, and at truncated data.
    IPtr<FNodeID> id(new FNodeID, false);
    id->appendComponent(String("A"));
    id->appendComponent(String("B"));
    id->writeInt32(0x41414141);
    id->appendComponent(String("C"));
    String path;
    EXPECT_TRUE(id->getPathText(path, true));
    EXPECT_TRUE(path.equals8("A\\B"));

    IPtr<FNodeID> cut(new FNodeID, false);
    cut->appendComponent(String("First"));
    cut->writeInt32(FNodeID::kComponentTag);
    cut->writeInt32(1000); // a component promising more than there is
    String partial;
    EXPECT_TRUE(cut->getPathText(partial, true));
    EXPECT_TRUE(partial.equals8("First"));
}

TEST(NodeTreeClasses, TreesStartEmptyAndCloneAsTrees) {
    IPtr<FTree> tree(new FTree, false);
    EXPECT_EQ(tree->getRoot(), nullptr);
    IPtr<CmObject> treeCopy(tree->clone(), false);
    EXPECT_TRUE(treeCopy->isTypeOf("FTree"));
    IPtr<UTree> uTree(new UTree, false);
    EXPECT_EQ(uTree->getRoot(), nullptr);
}

} // namespace
} // namespace Korvane
