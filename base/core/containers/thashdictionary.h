// Hash table of key and value pairs. The hash function is given the pair and the bucket count and must look
// at the key only. A missing key answers the dictionary's empty pair, given at construction
// (value-initialized by default).
#pragma once

#include "base/core/containers/tassociation.h"
#include "base/core/containers/thashtable.h"

namespace Korvane {

template <class K, class V> class THashDictionary : public THashTable<TAssociation<K, V>> {
public:
    using Association = TAssociation<K, V>;
    using Base = THashTable<Association>;
    using Base::add;
    using Base::contains;
    using Base::lookup;
    using Base::remove;
    using typename Base::HashFunction;

    THashDictionary(int32 bucketCount, HashFunction hashFunction, const Association& empty = Association())
        : Base(bucketCount, hashFunction, empty) {}
    THashDictionary(const THashDictionary& other) = default;
    THashDictionary& operator=(const THashDictionary& other) = default;
    ~THashDictionary() override { this->removeAll(); }

    // Appends the pair to its bucket without looking for an equal key.
    bool add(const K& key, const V& value) { return Base::add(Association(key, value)); }
    // Appends the pair unless the key is present already (then false, nothing changed).
    bool addIfAbsent(const K& key, const V& value);
    // Gives the first pair with the key the new value, or appends the pair when the key is missing.
    bool set(const K& key, const V& value);
    bool contains(const K& key) const { return Base::findNode(probe(key)) != nullptr; }
    // The first pair with the key, or the empty pair.
    Association& lookup(const K& key) { return Base::lookup(probe(key)); }
    // Removes the first pair with the key; false when there is none.
    bool remove(const K& key) { return Base::remove(probe(key)); }

private:
    Association probe(const K& key) const { return Association(key, this->emptyValue.value); }
};

template <class K, class V> bool THashDictionary<K, V>::addIfAbsent(const K& key, const V& value) {
    const Association pair(key, value);
    return !Base::findNode(pair) && Base::add(pair);
}

template <class K, class V> bool THashDictionary<K, V>::set(const K& key, const V& value) {
    const Association pair(key, value);
    if (auto* node = Base::findNode(pair)) {
        node->element.value = value;
        return true;
    }
    return Base::add(pair);
}

} // namespace Korvane
