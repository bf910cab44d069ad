// Array kept sorted by the key its element type defines.
//
// The key of an element is e.getKey() when T has such a member, else the element itself (numbers, pointers);
// TElementKey may be specialized for other types. Keys need == and <; pointer keys compare as unsigned
// addresses. Equality in an ordered array is equality of keys, not of elements. A new element goes behind
// all elements with an equal key, so equal keys stay in insertion order.
#pragma once

#include "base/core/containers/tarray.h"

#include <type_traits>

namespace Korvane {

template <class T> struct TElementKey {
    static decltype(auto) get(const T& element) {
        if constexpr (requires { element.getKey(); })
            return element.getKey();
        else
            return (element);
    }
};

template <class T> class TOrderedArray : public TArrayBase<T> {
public:
    explicit TOrderedArray(int32 growth = 10) : TArrayBase<T>(growth) {}
    TOrderedArray(int32 initialCapacity, int32 growth) : TArrayBase<T>(initialCapacity, growth) {}

    TOrderedArray* newInstance() const override { return new (std::nothrow) TOrderedArray(10); }
    int32 countEqual(const T& element) const override;
    // Behind every element whose key is not greater than the element's key.
    int32 insertIndex(const T& element) const override;
    // The first position whose key equals the element's key, or -1.
    int32 indexOf(const T& element) const override;

private:
    static decltype(auto) keyOf(const T& element) { return TElementKey<T>::get(element); }
    template <class K> static bool keyLess(const K& a, const K& b) {
        if constexpr (std::is_pointer_v<K>)
            return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
        else
            return a < b;
    }
    const T& item(int32 index) const { return this->storage[index]; }
};

template <class T> int32 TOrderedArray<T>::insertIndex(const T& element) const {
    const int32 n = this->entryCount;
    if (n == 0) return 0;
    const auto& key = keyOf(element);
    if (keyLess(key, keyOf(item(0)))) return 0;
    if (!keyLess(key, keyOf(item(n - 1)))) return n;
    int32 low = 0;
    int32 high = n - 1;
    int32 middle = high / 2;
    while (high >= low) {
        const auto& probe = keyOf(item(middle));
        if (key == probe) break;
        if (keyLess(key, probe))
            high = middle - 1;
        else
            low = middle + 1;
        middle = (low + high) / 2;
    }
    while (middle < n && !keyLess(key, keyOf(item(middle))))
        ++middle;
    return middle;
}

template <class T> int32 TOrderedArray<T>::indexOf(const T& element) const {
    const int32 n = this->entryCount;
    const auto& key = keyOf(element);
    if (n <= 3) {
        for (int32 i = 0; i < n; ++i)
            if (keyOf(item(i)) == key) return i;
        return -1;
    }
    int32 low = 0;
    int32 high = n - 1;
    int32 middle = high / 2;
    while (high >= low) {
        const auto& probe = keyOf(item(middle));
        if (key == probe) {
            while (middle > 0 && keyOf(item(middle - 1)) == key)
                --middle;
            return middle;
        }
        if (keyLess(key, probe))
            high = middle - 1;
        else
            low = middle + 1;
        middle = (low + high) / 2;
    }
    return -1;
}

template <class T> int32 TOrderedArray<T>::countEqual(const T& element) const {
    const auto& key = keyOf(element);
    int32 result = 0;
    for (int32 i = 0; i < this->entryCount; ++i)
        if (keyOf(item(i)) == key) ++result;
    return result;
}

} // namespace Korvane
