// Dictionary of key and value pairs in a doubly linked list, in the order of adding. Lookups scan from the
// first pair and find the first pair with an equal key; a missing key answers the dictionary's empty pair,
// which is given at construction (value-initialized by default).
#pragma once

#include "base/core/containers/tassociation.h"
#include "base/core/containers/tdlinkedlist.h"

namespace Korvane {

template <class K, class V> class TDictionary : public TDLinkedList<TAssociation<K, V>> {
public:
    using Association = TAssociation<K, V>;
    using Base = TDLinkedList<Association>;
    using Base::add;
    using Base::contains;
    using Base::lookup;
    using Base::remove;

    explicit TDictionary(const Association& empty = Association()) : Base(empty) {}
    TDictionary(const TDictionary& other) = default;
    TDictionary& operator=(const TDictionary& other) = default;

    // An empty dictionary with the same empty pair.
    TDictionary* newInstance() const override { return new (std::nothrow) TDictionary(this->emptyValue); }

    // Appends the pair without looking for an equal key.
    bool add(const K& key, const V& value) { return Base::append(Association(key, value)); }
    // Appends the pair unless the key is present already (then false, nothing changed).
    bool addIfAbsent(const K& key, const V& value) { return !contains(key) && add(key, value); }
    // Gives the first pair with the key the new value, or appends the pair when the key is missing.
    bool set(const K& key, const V& value);
    bool contains(const K& key) const { return findKey(key) != nullptr; }
    // The first pair with the key, or the empty pair.
    Association& lookup(const K& key);
    const Association& lookup(const K& key) const;
    // Removes the first pair with the key; false when there is none.
    bool remove(const K& key);

private:
    using Node = typename Base::Node;
    Node* findKey(const K& key) const;
};

template <class K, class V> typename TDictionary<K, V>::Node* TDictionary<K, V>::findKey(const K& key) const {
    for (Node* n = this->firstNode; n; n = n->next)
        if (n->element.key == key) return n;
    return nullptr;
}

template <class K, class V> bool TDictionary<K, V>::set(const K& key, const V& value) {
    if (Node* node = findKey(key)) {
        node->element.value = value;
        return true;
    }
    return add(key, value);
}

template <class K, class V> TAssociation<K, V>& TDictionary<K, V>::lookup(const K& key) {
    Node* node = findKey(key);
    return node ? node->element : this->emptyValue;
}

template <class K, class V> const TAssociation<K, V>& TDictionary<K, V>::lookup(const K& key) const {
    Node* node = findKey(key);
    return node ? node->element : this->emptyValue;
}

template <class K, class V> bool TDictionary<K, V>::remove(const K& key) {
    Node* node = findKey(key);
    if (!node) return false;
    this->unlink(node);
    delete node;
    return true;
}

} // namespace Korvane
