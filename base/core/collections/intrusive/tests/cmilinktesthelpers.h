// Links with an integer value, an archive that makes them, chain checks and the checks that the tests
// of the two intrusive lists share.
#pragma once

#include "base/core/archive/fobjectarchive.h"
#include "base/core/attributes/fattributes.h"
#include "base/core/collections/intrusive/cmidlinkedlist.h"
#include "base/core/collections/intrusive/cmilinkedlist.h"
#include "base/core/collections/tests/cmcontainertesthelpers.h"
#include "base/core/object/classfactory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace Korvane::CollectionsTests {

// Equal and ordered by value; counts the live instances so that tests see leaks and early frees.
#define KR_INTRUSIVE_TEST_LINK(Class, Base)                                                                            \
    class Class : public Base {                                                                                        \
    public:                                                                                                            \
        KR_DECLARE_CMOBJECT(Class, Base)                                                                               \
        explicit Class(int32 value = 0) noexcept : value(value) { ++live; }                                            \
        Class(const Class& other) noexcept : Base(other), value(other.value) { ++live; }                               \
        Class& operator=(const Class& other) noexcept {                                                                \
            Base::operator=(other);                                                                                    \
            value = other.value;                                                                                       \
            return *this;                                                                                              \
        }                                                                                                              \
        ~Class() override { --live; }                                                                                  \
        bool equals(const CmObject* other) const override {                                                            \
            auto* link = dynamic_cast<const Class*>(other);                                                            \
            return link && link->value == value;                                                                       \
        }                                                                                                              \
        int32 compare(const CmObject* other) const override {                                                          \
            const int32 theirs = static_cast<const Class*>(other)->value;                                              \
            return value < theirs ? -1 : (value > theirs ? 1 : 0);                                                     \
        }                                                                                                              \
        bool read(FObjectArchive& archive) override { return archive.getStreamer()->readInt32(value); }                \
        bool write(FObjectArchive& archive) override { return archive.getStreamer()->writeInt32(value); }              \
        int32 value;                                                                                                   \
        static inline int32 live = 0;                                                                                  \
    };

KR_INTRUSIVE_TEST_LINK(IntrusiveTestLink, CmILink)
KR_INTRUSIVE_TEST_LINK(IntrusiveTestDLink, CmIDLink)

#undef KR_INTRUSIVE_TEST_LINK

// The link class of each list and its test link class.
template <class List> struct TestLinkOf;
template <> struct TestLinkOf<CmILinkedList> {
    using Base = CmILink;
    using type = IntrusiveTestLink;
};
template <> struct TestLinkOf<CmIDLinkedList> {
    using Base = CmIDLink;
    using type = IntrusiveTestDLink;
};
template <class List> using TestLink = typename TestLinkOf<List>::type;

// Equal to everything: shows which side's equals a search asks.
template <class Base> class AnyLinkOf : public Base {
public:
    bool equals(const CmObject*) const override { return true; }
};

// Sees that a test leaves as many test links alive as it found.
template <class Link> class LiveLinksTest : public ::testing::Test {
protected:
    void SetUp() override { liveAtStart = Link::live; }
    void TearDown() override { EXPECT_EQ(Link::live, liveAtStart) << "links leaked or freed twice"; }
    int32 liveAtStart = 0;
};

template <class Link> int32 linkValue(const CmObject* object) {
    auto* link = dynamic_cast<const Link*>(object);
    return link ? link->value : -999;
}

// Holds freshly made links (one reference each) and releases whatever it still holds.
template <class Link> class LinkPool {
public:
    ~LinkPool() {
        for (Link* link : links)
            link->release();
    }
    Link* make(int32 value) {
        links.push_back(new Link(value));
        return links.back();
    }
    // Several links, values in order.
    std::vector<Link*> make(std::initializer_list<int32> values) {
        std::vector<Link*> result;
        for (int32 value : values)
            result.push_back(make(value));
        return result;
    }
    std::vector<Link*> links;
};

template <class List> void appendAll(List& list, const std::vector<TestLink<List>*>& links) {
    for (TestLink<List>* link : links)
        ASSERT_TRUE(list.append(link));
}

// The values of a list through its iterator.
template <class Link> std::vector<int32> iteratedValues(const CmContainer& list) {
    std::vector<int32> result;
    std::unique_ptr<CmIterator> iterator(list.newIterator());
    while (!iterator->isDone())
        result.push_back(linkValue<Link>(iterator->next()));
    return result;
}

// Checks every invariant of a singly linked list and answers its values: the chain from the first
// link holds count links, the last of them is the list's last and has no successor.
inline std::vector<int32> chainOf(const CmILinkedList& list) {
    std::vector<int32> result;
    const CmILink* previous = nullptr;
    for (const CmILink* link = list.getFirst(); link && result.size() <= static_cast<size_t>(list.count());
         previous = link, link = link->getNext())
        result.push_back(linkValue<IntrusiveTestLink>(link));
    EXPECT_EQ(static_cast<int32>(result.size()), list.count());
    EXPECT_EQ(list.getLast(), previous);
    EXPECT_EQ(list.isEmpty(), list.getFirst() == nullptr);
    EXPECT_EQ(iteratedValues<IntrusiveTestLink>(list), result);
    return result;
}

// The same for a doubly linked list, walking both ways: the first link has no predecessor and every
// other link's previous is its predecessor.
inline std::vector<int32> chainOf(const CmIDLinkedList& list) {
    std::vector<int32> result;
    const CmIDLink* previous = nullptr;
    for (const CmIDLink* link = list.getFirst(); link && result.size() <= static_cast<size_t>(list.count());
         previous = link, link = link->getNext()) {
        EXPECT_EQ(link->getPrevious(), previous);
        result.push_back(linkValue<IntrusiveTestDLink>(link));
    }
    EXPECT_EQ(static_cast<int32>(result.size()), list.count());
    EXPECT_EQ(list.getLast(), previous);
    EXPECT_EQ(list.isEmpty(), list.getFirst() == nullptr);
    EXPECT_EQ(iteratedValues<IntrusiveTestDLink>(list), result);
    std::vector<int32> backward;
    std::unique_ptr<CmIterator> iterator(list.newIterator());
    iterator->last();
    while (!iterator->isDone() && backward.size() <= result.size())
        backward.push_back(linkValue<IntrusiveTestDLink>(iterator->previous()));
    EXPECT_EQ(std::vector<int32>(backward.rbegin(), backward.rend()), result);
    return result;
}

// An object archive over a byte vector whose object records are as plain as can be: a link as its
// int32 value. In a record read, -1 stands for no object, -2 for the object read just before (a
// second reference to it, as an archive gives for a shared object), -3 for an object that is not a
// link. Lets the tests check the lists' own record byte by byte.
template <class Link> class LinkArchive : public FObjectArchive {
public:
    explicit LinkArchive(std::vector<uint8> data = {})
        : FObjectArchive(nullptr, data.empty()), streamer(std::move(data)) {}
    ~LinkArchive() override {
        for (CmObject* object : held)
            object->release();
    }

    using FObjectArchive::readObject;
    using FObjectArchive::writeObject;

    bool writeObject(CmObject* object, bool shared) override {
        lastShared = shared;
        return object ? object->write(*this) : streamer.writeInt32(-1);
    }
    CmObject* readObject(const char8*, bool) override {
        int32 value = 0;
        if (!streamer.readInt32(value) || value == -1) return nullptr;
        CmObject* object = nullptr;
        if (value == -2) {
            if (held.empty()) return nullptr;
            object = held.back();
            object->addRef(); // the caller's new reference
        } else if (value == -3) {
            object = new CmObject;
        } else {
            object = new Link(value); // with the caller's reference
        }
        // Like an archive that keeps its own reference for later references to the object.
        held.push_back(object);
        object->addRef();
        return object;
    }
    bool writeClass(const MetaClass*) override { return false; }
    const MetaClass* readClass() override { return nullptr; }
    FStreamer* getStreamer() const override { return &streamer; }

    const std::vector<uint8>& bytes() const { return streamer.bytes; }

    mutable ByteStreamer streamer;
    std::vector<CmObject*> held;
    bool lastShared = false;
};

inline std::vector<uint8> readFixture(const char* name) {
    std::ifstream file(std::string(KR_TEST_DATA_DIR) + "/collections/tests/data/" + name, std::ios::binary);
    return std::vector<uint8>((std::istreambuf_iterator<char>(file)), {});
}

// Makes the link class and the list class by name and checks their class records (a new list is
// empty and in mode 0); check (object, isContainer) then looks further at each new object.
template <class Check> void expectClassRecords(const char8* linkName, const char8* listName, Check check) {
    struct Case {
        const char8* name;
        const MetaClass* parent;
        std::vector<const char8*> bases;
        bool isContainer;
    };
    for (const Case& c :
         {Case{linkName, &CmObject::metaClassRecord, {linkName, "CmObject", "FObject"}, false},
          Case{listName, &CmContainer::metaClassRecord, {listName, "CmContainer", "CmObject", "FObject"}, true}}) {
        SCOPED_TRACE(c.name);
        FObject* object = ClassFactory::instance()->createInstanceByName(c.name);
        ASSERT_NE(object, nullptr);
        auto* made = static_cast<CmObject*>(object);
        EXPECT_STREQ(made->className(), c.name);
        for (const char8* base : c.bases)
            EXPECT_TRUE(made->isTypeOf(base, true)) << base;
        EXPECT_FALSE(made->isTypeOf("CmObject", false));
        EXPECT_EQ(made->isTypeOf("CmContainer", true), c.isContainer);
        ASSERT_NE(made->getMetaClass(), nullptr);
        EXPECT_STREQ(made->getMetaClass()->getClassName(), c.name);
        EXPECT_EQ(made->getMetaClass()->getParent(), c.parent);
        if (c.isContainer) {
            auto* list = static_cast<CmContainer*>(made);
            EXPECT_TRUE(list->isEmpty());
            EXPECT_EQ(list->getOwnership(), 0);
        }
        check(made, c.isContainer);
        made->release();
    }
}

// A way of inserting a link, by name; the iterator stands on a link of the list.
template <class List>
using LinkInsertion = std::pair<const char*, std::function<bool(List&, CmIterator&, TestLink<List>*)>>;

// Mode 2: each insertion into a list of 1 and 2, with the iterator on the link at position, adds one
// reference to the new link, and removeIdentical takes it back. The insertion named replaceAt replaces
// the link at position, which is released.
template <class List>
void expectInsertionsCountInSharedMode(const std::vector<LinkInsertion<List>>& insertions, int32 position) {
    for (const auto& [name, insert] : insertions) {
        SCOPED_TRACE(name);
        LinkPool<TestLink<List>> pool;
        List list;
        list.setShared(true);
        appendAll(list, pool.make({1, 2}));
        std::unique_ptr<CmIterator> iterator(list.newIterator());
        for (int32 i = 0; i < position; ++i)
            iterator->next();
        TestLink<List>* x = pool.make(10);
        ASSERT_TRUE(insert(list, *iterator, x));
        EXPECT_EQ(refCountOf(x), 2u);
        if (std::string(name) == "replaceAt") {
            EXPECT_EQ(refCountOf(pool.links[position]), 1u); // the old one released
        }
        ASSERT_TRUE(list.removeIdentical(x));
        EXPECT_EQ(refCountOf(x), 1u);
    }
}

// Fills a list in mode 2 with 1, 2, 3 and 4 from the pool and takes out the first three by the
// discarding removals (by iterator, by index, by value): each of them is released.
template <class List> void removeThreeInSharedMode(List& list, LinkPool<TestLink<List>>& pool) {
    list.setShared(true);
    appendAll(list, pool.make({1, 2, 3, 4}));
    std::unique_ptr<CmIterator> iterator(list.newIterator());
    ASSERT_TRUE(list.remove(iterator.get()));
    ASSERT_TRUE(list.removeAt(0));
    ASSERT_TRUE(list.remove(static_cast<CmObject*>(pool.links[2])));
    for (int32 i = 0; i < 3; ++i)
        EXPECT_EQ(refCountOf(pool.links[i]), 1u);
}

// After removeAll the links may go into the list again, in another order; pointersLeft (links) checks
// what removeAll left in their pointers.
template <class List, class Check> void expectLinksDroppedByRemoveAllInsertedAgain(Check pointersLeft) {
    LinkPool<TestLink<List>> pool;
    List list;
    appendAll(list, pool.make({1, 2, 3}));
    list.removeAll();
    pointersLeft(pool.links);
    appendAll(list, {pool.links[2], pool.links[1], pool.links[0]});
    EXPECT_EQ(chainOf(list), (std::vector<int32>{3, 2, 1}));
    EXPECT_EQ(list.getLast(), pool.links[0]);
}

// The searches of the container protocol on a list of 1, 2 and 1 ask the links' equals; indexOf called
// on the list asks the link's, through the protocol the argument's. The protocol takes only links of
// the list's own kind (not an OtherLink).
template <class List, class OtherLink>
void expectSearchesAskTheLinksEquals(List& list, LinkPool<TestLink<List>>& pool) {
    using Link = TestLink<List>;
    appendAll(list, pool.make({1, 2, 1}));
    const CmContainer& protocol = list;
    Link one(1);
    EXPECT_EQ(protocol.findEqual(&one), pool.links[0]);
    EXPECT_TRUE(protocol.contains(&one));
    EXPECT_EQ(protocol.countEqual(&one), 2);
    Link none(7);
    EXPECT_EQ(protocol.findEqual(&none), nullptr);
    EXPECT_EQ(protocol.countEqual(nullptr), 0);
    EXPECT_EQ(protocol.at(3), nullptr);
    EXPECT_TRUE(protocol.containsIdentical(pool.links[2]));

    AnyLinkOf<typename TestLinkOf<List>::Base> any;
    EXPECT_EQ(list.indexOf(&one), 0);
    EXPECT_EQ(list.indexOf(&any), -1);
    EXPECT_EQ(protocol.indexOf(&any), 0);

    CmObject plain;
    OtherLink other(1);
    EXPECT_FALSE(list.add(&plain));
    EXPECT_FALSE(list.add(&other));
    EXPECT_FALSE(list.remove(&plain));
    EXPECT_EQ(list.count(), 3);
}

// Reads the fixture (of that size) into the list, checks the mode and values read, and writes the list
// back to the very same bytes, every link marked as a shared object.
template <class List>
void expectFixtureRoundTrip(List& list, const char* name, size_t size, int16 mode, const std::vector<int32>& values) {
    const std::vector<uint8> fixture = readFixture(name);
    ASSERT_EQ(fixture.size(), size);
    {
        LinkArchive<TestLink<List>> in(fixture);
        ASSERT_TRUE(list.read(in));
    }
    EXPECT_EQ(list.getOwnership(), mode);
    EXPECT_EQ(chainOf(list), values);
    LinkArchive<TestLink<List>> out;
    ASSERT_TRUE(list.write(out));
    EXPECT_EQ(out.bytes(), fixture);
    EXPECT_TRUE(out.lastShared);
}

// A container record in that mode with those object records (see LinkArchive) fails to read; the
// list keeps the mode and the links read before the bad record.
template <class List>
void expectRecordRefused(int16 mode, const std::vector<int32>& records, const std::vector<int32>& kept) {
    std::vector<uint8> bytes;
    putInt16(bytes, mode);
    putInt32(bytes, static_cast<int32>(records.size()));
    for (int32 record : records)
        putInt32(bytes, record);
    List list;
    {
        LinkArchive<TestLink<List>> in(bytes);
        EXPECT_FALSE(list.read(in));
    }
    EXPECT_EQ(list.getOwnership(), mode);
    EXPECT_EQ(chainOf(list), kept);
}

// The attribute form in that mode naming the same link twice gives a list of that link once, holding
// one reference to it until it goes.
template <class List> void expectRepeatedAttributeLinkTakenOnce(int16 mode) {
    auto* link = new TestLink<List>(4);
    {
        List list;
        FAttributes attributes;
        attributes.queueObject("obj", link, false);
        attributes.queueObject("obj", link, false);
        attributes.setInt("ownership", mode);
        EXPECT_TRUE(list.restoreAttributes(attributes));
        EXPECT_EQ(list.getOwnership(), mode);
        EXPECT_EQ(chainOf(list), (std::vector<int32>{4}));
        EXPECT_EQ(refCountOf(link), 2u); // ours and the list's
    }
    EXPECT_EQ(refCountOf(link), 1u);
    link->release();
}

} // namespace Korvane::CollectionsTests
