// Containers hold their elements by value: smart-pointer elements keep exactly one reference per stored copy
// and let it go when the element leaves, plain pointers are never released.
#include "base/core/containers/tarray.h"
#include "base/core/containers/tdictionary.h"
#include "base/core/containers/tdlinkedlist.h"
#include "base/core/containers/thashdictionary.h"
#include "base/core/containers/thashtable.h"
#include "base/core/containers/tlinkedlist.h"
#include "base/core/containers/torderedarray.h"
#include "base/core/object/fobject.h"
#include "base/core/object/iptr.h"
#include "base/core/object/tests/refcount.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace Korvane {
namespace {

using Ref = IPtr<FObject>;

using TestSupport::refCountOf;

template <class E> uint32 hashAddress(const E& element, int32 buckets) {
    const auto address = reinterpret_cast<uintptr_t>(static_cast<FObject*>(element));
    return static_cast<uint32>((address >> 4) % static_cast<uintptr_t>(buckets));
}

struct ArrayKind {
    template <class E> static TContainer<E>* make() { return new TArray<E>(0, 2); }
};
struct OrderedArrayKind {
    template <class E> static TContainer<E>* make() { return new TOrderedArray<E>(0, -1); }
};
struct LinkedListKind {
    template <class E> static TContainer<E>* make() { return new TLinkedList<E>(); }
};
struct DLinkedListKind {
    template <class E> static TContainer<E>* make() { return new TDLinkedList<E>(); }
};
struct HashTableKind {
    template <class E> static TContainer<E>* make() { return new THashTable<E>(3, hashAddress<E>); }
};

template <class Kind> class ContainersOwnership : public testing::Test {
protected:
    void SetUp() override {
        for (FObject*& object : objects)
            object = new FObject;
    }
    void TearDown() override {
        for (FObject* object : objects) {
            EXPECT_EQ(refCountOf(object), 1u);
            object->release();
        }
    }
    FObject* objects[3] = {};
};

using Kinds = testing::Types<ArrayKind, OrderedArrayKind, LinkedListKind, DLinkedListKind, HashTableKind>;
TYPED_TEST_SUITE(ContainersOwnership, Kinds);

TYPED_TEST(ContainersOwnership, SmartPointerElementsHoldOneReferencePerCopy) {
    FObject* a = this->objects[0];
    FObject* b = this->objects[1];
    FObject* c = this->objects[2];
    TContainer<Ref>* container = TypeParam::template make<Ref>();
    for (FObject* object : {a, b, a, c, a}) // the array grows twice on the way
        EXPECT_TRUE(container->add(Ref(object)));
    EXPECT_EQ(refCountOf(a), 4u);
    EXPECT_EQ(refCountOf(b), 2u);
    EXPECT_EQ(refCountOf(c), 2u);

    EXPECT_TRUE(container->remove(Ref(a)));
    EXPECT_EQ(refCountOf(a), 3u);
    EXPECT_TRUE(container->removeAt(0));
    EXPECT_EQ(refCountOf(a) + refCountOf(b) + refCountOf(c), 3u + container->count());
    EXPECT_EQ(container->count(), 3);

    {
        TIterator<Ref>* iterator = container->newIterator();
        iterator->next();
        const Ref standing = iterator->current();
        EXPECT_TRUE(container->remove(*iterator));
        delete iterator; // not used after the removal
        EXPECT_EQ(container->count(), 2);
        EXPECT_EQ(refCountOf(standing), 2u + container->countEqual(standing)); // the original and `standing`
    }

    container->removeAll();
    EXPECT_EQ(refCountOf(a), 1u);
    EXPECT_EQ(refCountOf(b), 1u);
    EXPECT_EQ(refCountOf(c), 1u);

    container->add(Ref(a));
    container->add(Ref(b));
    TContainer<Ref>* copy = TypeParam::template make<Ref>();
    copy->add(container->at(0));
    EXPECT_EQ(refCountOf(container->at(0)), 3u);
    delete copy;
    delete container; // the destructor lets go of what is left
}

TYPED_TEST(ContainersOwnership, PlainPointerElementsAreNeverReleased) {
    FObject* a = this->objects[0];
    FObject* b = this->objects[1];
    TContainer<FObject*>* container = TypeParam::template make<FObject*>();
    for (FObject* object : {a, b, a, b, a})
        container->add(object);
    EXPECT_TRUE(container->remove(a));
    EXPECT_TRUE(container->removeAt(1));
    EXPECT_EQ(refCountOf(a), 1u);
    container->removeAll();
    container->add(b);
    delete container;
    EXPECT_EQ(refCountOf(b), 1u);
}

TEST(ContainersOwnershipLists, RemoveFirstHandsTheReferenceToTheCaller) {
    FObject* object = new FObject;
    {
        TLinkedList<Ref> single;
        TDLinkedList<Ref> dual;
        single.add(Ref(object));
        dual.add(Ref(object));
        EXPECT_EQ(refCountOf(object), 3u);
        Ref fromSingle = single.removeFirst();
        Ref fromDual = dual.removeFirst();
        EXPECT_EQ(refCountOf(object), 3u);
        EXPECT_EQ(fromSingle.get(), object);
        EXPECT_EQ(fromDual.get(), object);
        EXPECT_EQ(single.removeFirst().get(), nullptr);
    }
    EXPECT_EQ(refCountOf(object), 1u);
    object->release();
}

TEST(ContainersOwnershipLists, ArraysFreedSlotsAndResizeLetGo) {
    FObject* object = new FObject;
    {
        TArray<Ref> array;
        for (int32 i = 0; i < 4; ++i)
            array.add(Ref(object));
        EXPECT_TRUE(array.removeAt(3)); // the freed slot holds the empty value, not a stale copy
        EXPECT_EQ(refCountOf(object), 4u);
        EXPECT_TRUE(array.resize(1)); // drops the elements beyond the new capacity
        EXPECT_EQ(refCountOf(object), 2u);
        EXPECT_TRUE(array.resize(0));
        EXPECT_EQ(refCountOf(object), 1u);
        array.add(Ref(object));
        TArray<Ref> copy(array);
        EXPECT_EQ(refCountOf(object), 3u);
        copy = TArray<Ref>();
        EXPECT_EQ(refCountOf(object), 2u);
    }
    EXPECT_EQ(refCountOf(object), 1u);
    object->release();
}

TEST(ContainersOwnershipLists, DictionaryValuesAreReleasedWhenReplacedOrRemoved) {
    FObject* first = new FObject;
    FObject* second = new FObject;
    {
        TDictionary<int32, Ref> dictionary;
        THashDictionary<int32, Ref> hashed(4, [](const TAssociation<int32, Ref>& pair, int32 buckets) {
            return static_cast<uint32>(pair.key) % static_cast<uint32>(buckets);
        });
        dictionary.add(1, Ref(first));
        hashed.add(1, Ref(first));
        dictionary.set(1, Ref(second)); // the old value goes
        hashed.set(1, Ref(second));
        EXPECT_EQ(refCountOf(first), 1u);
        EXPECT_EQ(refCountOf(second), 3u);
        dictionary.add(2, Ref(first));
        hashed.add(2, Ref(first));
        EXPECT_TRUE(dictionary.remove(1));
        EXPECT_TRUE(hashed.remove(1));
        EXPECT_EQ(refCountOf(second), 1u);
        EXPECT_EQ(refCountOf(first), 3u);
    }
    EXPECT_EQ(refCountOf(first), 1u);
    first->release();
    second->release();
}

TEST(ContainersOwnershipLists, ArraysOfContainersAreDestroyedWhole) {
    FObject* object = new FObject;
    TLinkedList<Ref>* lists = new TLinkedList<Ref>[3];
    for (int32 i = 0; i < 3; ++i)
        lists[i].add(Ref(object));
    EXPECT_EQ(refCountOf(object), 4u);
    delete[] lists;
    EXPECT_EQ(refCountOf(object), 1u);
    object->release();
}

} // namespace
} // namespace Korvane
