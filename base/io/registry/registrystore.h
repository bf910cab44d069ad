// The registry's content in memory and its file form.
#pragma once

#include "base/core/object/ftypes.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Korvane {

// Keys by root index and key text ("A\B\C", UTF-8), each with its values by name ("" for the default
// value). A key's parents exist whenever the key does.
//
// File form (little-endian): "KRREGv01", a 32-bit key count, per key its root (8 bits), its text (32-bit
// length and bytes) and a 32-bit value count, per value its name (32-bit length and bytes), its type
// (32 bits) and its data (32-bit length and bytes); then the CRC-32 of everything before it. Keys and
// the values of a key appear in ascending order, each once.
class RegistryStore {
public:
    struct Value {
        uint32 type = 0;
        std::string data;
        bool operator==(const Value& other) const { return type == other.type && data == other.data; }
    };
    struct Key {
        std::map<std::string, Value> values;
        bool operator==(const Key& other) const { return values == other.values; }
    };
    using KeyId = std::pair<int32, std::string>;

    // Replaces the content with the file form's; false (content emptied) when the bytes are not a whole,
    // intact file.
    bool parse(const std::string& bytes);
    std::string serialize() const;

    const Key* findKey(int32 root, const std::string& key) const;
    const Value* findValue(int32 root, const std::string& key, const std::string& name) const;
    // Creates the key and its parents as needed.
    void setValue(int32 root, const std::string& key, const std::string& name, uint32 type, const std::string& data);
    bool removeValue(int32 root, const std::string& key, const std::string& name);
    // The names of the key's direct sub-keys, in ascending order.
    std::vector<std::string> subKeys(int32 root, const std::string& key) const;
    // Removes the key and every key below it; false when it does not exist.
    bool removeKeyTree(int32 root, const std::string& key);

    const std::map<KeyId, Key>& getKeys() const { return keys; }
    bool operator==(const RegistryStore& other) const { return keys == other.keys; }

private:
    std::map<KeyId, Key> keys;
};

} // namespace Korvane
