// Contiguous arrays of values: the shared array base, the appending array and the array iterator.
//
// Storage is one block of `capacity` constructed elements. A full array grows by `growth` slots, doubles when
// `growth` is -1 (first allocation 10 slots), and refuses new elements when `growth` is 0. Storage never
// shrinks except by an explicit resize. Freed slots are overwritten with the empty value, so class-type
// elements (smart pointers) let go of what they hold as soon as they are removed.
#pragma once

#include "base/core/containers/tcontainer.h"

#include <utility>

namespace Korvane {

template <class T> class TArrayIterator;

template <class T> class TArrayBase : public TContainer<T> {
public:
    using TContainer<T>::remove;

    ~TArrayBase() override { delete[] storage; }

    int32 count() const override { return entryCount; }
    bool isEmpty() const override { return entryCount == 0; }
    int32 size() const override { return capacity; }
    bool add(const T& element) override { return insertAtIndex(insertIndex(element), element); }
    bool remove(const T& element) override;
    bool removeAt(int32 index) override;
    void removeAll() override;
    T& at(int32 index) override { return index >= 0 && index < entryCount ? storage[index] : this->emptyValue; }
    const T& at(int32 index) const { return index >= 0 && index < entryCount ? storage[index] : this->emptyValue; }
    T& lookup(const T& element) override;
    bool contains(const T& element) const override { return indexOf(element) >= 0; }
    TIterator<T>* newIterator() override;

    // The position at which add() puts the element.
    virtual int32 insertIndex(const T& element) const = 0;
    // The position of the first equal element, or -1.
    virtual int32 indexOf(const T& element) const = 0;

    // Reallocates to exactly newCapacity slots. 0 empties the array and frees the storage; a smaller capacity
    // than count drops the elements beyond it. False (array unchanged) when out of memory or newCapacity < 0.
    bool resize(int32 newCapacity);
    // Doubling growth (true) or growth by 10 slots (false).
    void setGrowDoubling(bool state) { growth = state ? -1 : 10; }

protected:
    explicit TArrayBase(int32 growth) : growth(growth) {}
    TArrayBase(int32 initialCapacity, int32 growth);
    TArrayBase(const TArrayBase& other);
    TArrayBase& operator=(const TArrayBase& other);

    // Puts the element at index (0 to count), moving the later ones up; grows first when full.
    bool insertAtIndex(int32 index, const T& element);
    bool grow();

    int32 capacity = 0;
    int32 growth;
    int32 entryCount = 0;
    T* storage = nullptr;

    friend class TArrayIterator<T>;
};

// Appends; finds by equality.
template <class T> class TArray : public TArrayBase<T> {
public:
    explicit TArray(int32 growth = 10) : TArrayBase<T>(growth) {}
    TArray(int32 initialCapacity, int32 growth) : TArrayBase<T>(initialCapacity, growth) {}

    TArray* newInstance() const override { return new (std::nothrow) TArray(10); }
    int32 countEqual(const T& element) const override;
    int32 insertIndex(const T&) const override { return this->entryCount; }
    int32 indexOf(const T& element) const override;

    // Inserts at index 0 to count; the later elements move up.
    bool insertAt(int32 index, const T& element) { return this->insertAtIndex(index, element); }
};

template <class T> class TArrayIterator : public TIterator<T> {
public:
    explicit TArrayIterator(TArrayBase<T>* array) : array(array) {}

    bool done() const override { return position < 0 || position >= array->entryCount; }
    T& next() override { return done() ? array->emptyValue : array->storage[position++]; }
    T& previous() override { return done() ? array->emptyValue : array->storage[position--]; }
    T& current() override { return done() ? array->emptyValue : array->storage[position]; }
    void first() override { position = 0; }
    void last() override { position = array->entryCount - 1; }

private:
    TArrayBase<T>* array;
    int32 position = 0;
};

template <class T> TArrayBase<T>::TArrayBase(int32 initialCapacity, int32 growth) : growth(growth) {
    if (initialCapacity > 0) {
        storage = new (std::nothrow) T[initialCapacity]();
        if (storage) capacity = initialCapacity;
    }
}

template <class T> TArrayBase<T>::TArrayBase(const TArrayBase& other) : TContainer<T>(other), growth(other.growth) {
    if (other.capacity > 0) {
        storage = new (std::nothrow) T[other.capacity]();
        if (!storage) return;
        capacity = other.capacity;
        for (int32 i = 0; i < other.entryCount; ++i)
            storage[i] = other.storage[i];
        entryCount = other.entryCount;
    }
}

template <class T> TArrayBase<T>& TArrayBase<T>::operator=(const TArrayBase& other) {
    if (this == &other) return *this;
    T* fresh = nullptr;
    if (other.capacity > 0) {
        fresh = new (std::nothrow) T[other.capacity]();
        if (!fresh) return *this;
        for (int32 i = 0; i < other.entryCount; ++i)
            fresh[i] = other.storage[i];
    }
    TContainer<T>::operator=(other);
    delete[] storage;
    storage = fresh;
    capacity = fresh ? other.capacity : 0;
    entryCount = fresh ? other.entryCount : 0;
    growth = other.growth;
    return *this;
}

template <class T> bool TArrayBase<T>::resize(int32 newCapacity) {
    if (newCapacity < 0) return false;
    if (newCapacity == 0) {
        removeAll();
        delete[] storage;
        storage = nullptr;
        capacity = 0;
        return true;
    }
    T* fresh = new (std::nothrow) T[newCapacity]();
    if (!fresh) return false;
    const int32 kept = entryCount < newCapacity ? entryCount : newCapacity;
    for (int32 i = 0; i < kept; ++i)
        fresh[i] = std::move(storage[i]);
    delete[] storage;
    storage = fresh;
    capacity = newCapacity;
    entryCount = kept;
    return true;
}

template <class T> bool TArrayBase<T>::grow() {
    int64 newCapacity;
    if (growth == -1)
        newCapacity = capacity <= 0 ? 10 : int64(capacity) * 2;
    else if (growth > 0)
        newCapacity = int64(capacity) + growth;
    else
        return false; // fixed capacity (0); other negative steps are treated alike
    if (newCapacity > INT32_MAX) newCapacity = INT32_MAX;
    if (newCapacity <= capacity) return false;
    return resize(static_cast<int32>(newCapacity));
}

template <class T> bool TArrayBase<T>::insertAtIndex(int32 index, const T& element) {
    if (index < 0 || index > entryCount) return false;
    // A copy first: the element may live in this array's own storage, which growing and shifting move.
    T value(element);
    if (entryCount >= capacity && !grow()) return false;
    for (int32 i = entryCount; i > index; --i)
        storage[i] = std::move(storage[i - 1]);
    storage[index] = std::move(value);
    ++entryCount;
    return true;
}

template <class T> bool TArrayBase<T>::remove(const T& element) {
    if (entryCount == 0) return false;
    const int32 index = indexOf(element);
    return index >= 0 ? removeAt(index) : false;
}

template <class T> bool TArrayBase<T>::removeAt(int32 index) {
    if (index < 0 || index >= entryCount) return false;
    for (int32 i = index; i < entryCount - 1; ++i)
        storage[i] = std::move(storage[i + 1]);
    storage[entryCount - 1] = this->emptyValue;
    --entryCount;
    return true;
}

template <class T> void TArrayBase<T>::removeAll() {
    for (int32 i = 0; i < entryCount; ++i)
        storage[i] = this->emptyValue;
    entryCount = 0;
}

template <class T> T& TArrayBase<T>::lookup(const T& element) {
    const int32 index = indexOf(element);
    return index >= 0 ? storage[index] : this->emptyValue;
}

template <class T> TIterator<T>* TArrayBase<T>::newIterator() {
    return new (std::nothrow) TArrayIterator<T>(this);
}

template <class T> int32 TArray<T>::indexOf(const T& element) const {
    for (int32 i = 0; i < this->entryCount; ++i)
        if (this->storage[i] == element) return i;
    return -1;
}

template <class T> int32 TArray<T>::countEqual(const T& element) const {
    int32 result = 0;
    for (int32 i = 0; i < this->entryCount; ++i)
        if (this->storage[i] == element) ++result;
    return result;
}

} // namespace Korvane
