// Key and value pair, the element of the dictionaries. Two pairs are equal when their keys are equal; the key
// is also the pair's ordering key in an ordered array.
#pragma once

namespace Korvane {

template <class K, class V> struct TAssociation {
    K key{};
    V value{};

    TAssociation() = default;
    TAssociation(const K& key, const V& value) : key(key), value(value) {}

    const K& getKey() const { return key; }
    bool operator==(const TAssociation& other) const { return key == other.key; }
};

} // namespace Korvane
