// Element types, hash functions and iterator walks shared by the container tests.
#pragma once

#include "base/core/containers/tcontainer.h"
#include "base/core/object/ftypes.h"

#include <vector>

namespace Korvane::ContainerTests {

// Equal and ordered by key only; the payload tells equal elements apart.
struct Keyed {
    int32 key = 0;
    int32 payload = 0;
    int32 getKey() const { return key; }
    bool operator==(const Keyed& other) const { return key == other.key; }
};

inline uint32 hashKeyed(const Keyed& element, int32 buckets) {
    return static_cast<uint32>(element.key) % buckets;
}
inline uint32 hashInt(const int32& element, int32 buckets) {
    return static_cast<uint32>(element) % buckets;
}

// The elements in the order the container's iterator hands them out, from the first on.
template <class T> std::vector<T> walk(TContainer<T>& container) {
    std::vector<T> result;
    TIterator<T>* iterator = container.newIterator();
    while (!iterator->done())
        result.push_back(iterator->next());
    delete iterator;
    return result;
}

// The elements in the order the container's iterator hands them out going back from the last.
template <class T> std::vector<T> walkBack(TContainer<T>& container) {
    std::vector<T> result;
    TIterator<T>* iterator = container.newIterator();
    iterator->last();
    while (!iterator->done())
        result.push_back(iterator->previous());
    delete iterator;
    return result;
}

} // namespace Korvane::ContainerTests
