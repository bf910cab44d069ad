// Abstract value container and iterator shared by the typed container templates.
//
// The containers hold their elements by value. Element type T supplies equality (operator==); pointer and
// number elements compare by value. A container never takes part in the reference counting of what a pointer
// element points to; class-type elements (smart pointers, strings) are copied, assigned and destroyed as values.
//
// Element access hands back a reference. A position or element that is not there yields a reference to the
// container's own emptyValue (value-initialized unless the container was given another one); callers compare
// with getEmptyValue() or ask contains() first, and must not write through a reference to it.
#pragma once

#include "base/core/object/ftypes.h"

#include <new>

namespace Korvane {

// Walks a container. An iterator holds a plain pointer to its container and must not outlive it; adding or
// removing elements while iterating is not supported.
template <class T> class TIterator {
public:
    virtual ~TIterator() = default;
    // True when there is no current element.
    virtual bool done() const = 0;
    // The current element, then moves to the following one (emptyValue when done).
    virtual T& next() = 0;
    // The current element, then moves to the preceding one (emptyValue when done).
    virtual T& previous() = 0;
    // The current element without moving (emptyValue when done).
    virtual T& current() = 0;
    virtual void first() = 0;
    virtual void last() = 0;
};

template <class T> class TContainer {
public:
    virtual ~TContainer() = default;

    // A new, empty container of the same kind and settings, owned by the caller (null when out of memory).
    virtual TContainer* newInstance() const = 0;
    virtual int32 count() const = 0;
    virtual bool isEmpty() const { return count() == 0; }
    // The capacity figure of the kind: allocated slots, buckets or elements.
    virtual int32 size() const = 0;
    virtual bool add(const T& element) = 0;
    // Removes the first element equal to the one the iterator stands on; false when the iterator is done.
    virtual bool remove(TIterator<T>& iterator);
    virtual bool remove(const T& element) = 0;
    virtual bool removeAt(int32 index) = 0;
    virtual void removeAll() = 0;
    virtual T& at(int32 index);
    virtual T& lookup(const T& element);
    virtual bool contains(const T& element) const;
    virtual int32 countEqual(const T& element) const;
    // A new iterator on the first element, owned by the caller (null when out of memory).
    virtual TIterator<T>* newIterator() = 0;

    const T& getEmptyValue() const { return emptyValue; }

protected:
    TContainer() : emptyValue() {}
    explicit TContainer(const T& empty) : emptyValue(empty) {}
    TContainer(const TContainer&) = default;
    TContainer& operator=(const TContainer&) = default;

    TIterator<T>* newIteratorConst() const { return const_cast<TContainer*>(this)->newIterator(); }

    T emptyValue;
};

template <class T> bool TContainer<T>::remove(TIterator<T>& iterator) {
    if (iterator.done()) return false;
    // A copy: the iterator's element goes away with the removal.
    const T element(iterator.current());
    return remove(element);
}

template <class T> T& TContainer<T>::at(int32 index) {
    if (index < 0 || index >= count()) return emptyValue;
    TIterator<T>* iterator = newIterator();
    if (!iterator) return emptyValue;
    for (int32 i = 0; i < index && !iterator->done(); ++i)
        iterator->next();
    T& result = iterator->done() ? emptyValue : iterator->current();
    delete iterator;
    return result;
}

template <class T> T& TContainer<T>::lookup(const T& element) {
    TIterator<T>* iterator = newIterator();
    if (!iterator) return emptyValue;
    T* found = &emptyValue;
    while (!iterator->done()) {
        T& candidate = iterator->next();
        if (candidate == element) {
            found = &candidate;
            break;
        }
    }
    delete iterator;
    return *found;
}

template <class T> bool TContainer<T>::contains(const T& element) const {
    TIterator<T>* iterator = newIteratorConst();
    if (!iterator) return false;
    bool found = false;
    while (!found && !iterator->done())
        found = iterator->next() == element;
    delete iterator;
    return found;
}

template <class T> int32 TContainer<T>::countEqual(const T& element) const {
    TIterator<T>* iterator = newIteratorConst();
    if (!iterator) return 0;
    int32 result = 0;
    while (!iterator->done())
        if (iterator->next() == element) ++result;
    delete iterator;
    return result;
}

} // namespace Korvane
