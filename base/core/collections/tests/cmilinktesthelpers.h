// Links with an integer value, an archive that makes them, and chain checks shared by the tests of the
// intrusive lists.
#pragma once

#include "base/core/archive/fobjectarchive.h"
#include "base/core/collections/cmidlinkedlist.h"
#include "base/core/collections/cmilinkedlist.h"
#include "base/core/collections/tests/cmcontainertesthelpers.h"

#include <gtest/gtest.h>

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

} // namespace Korvane::CollectionsTests
