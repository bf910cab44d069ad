#include "base/io/registry/registrystore.h"

#include <zlib.h>

#include <cstring>

namespace Korvane {

namespace {

constexpr char kMagic[8] = {'K', 'R', 'R', 'E', 'G', 'v', '0', '1'};

void put32(std::string& out, uint32 value) {
    for (int i = 0; i < 4; i++)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

void putText(std::string& out, const std::string& text) {
    put32(out, static_cast<uint32>(text.size()));
    out.append(text);
}

uint32 checksum(const char* bytes, size_t size) {
    uLong crc = crc32(0L, Z_NULL, 0);
    while (size > 0) {
        const uInt piece = size > 0x40000000 ? 0x40000000u : static_cast<uInt>(size);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(bytes), piece);
        bytes += piece;
        size -= piece;
    }
    return static_cast<uint32>(crc);
}

// Reads fields from the bytes; every read checks what is left.
struct Reader {
    const std::string& bytes;
    size_t position;
    size_t end;
    bool get8(uint8& value) {
        if (end - position < 1) return false;
        value = static_cast<uint8>(bytes[position++]);
        return true;
    }
    bool get32(uint32& value) {
        if (end - position < 4) return false;
        value = 0;
        for (int i = 0; i < 4; i++)
            value |= static_cast<uint32>(static_cast<uint8>(bytes[position + i])) << (8 * i);
        position += 4;
        return true;
    }
    bool getText(std::string& text) {
        uint32 length = 0;
        if (!get32(length) || end - position < length) return false;
        text.assign(bytes, position, length);
        position += length;
        return true;
    }
};

} // namespace

bool RegistryStore::parse(const std::string& bytes) {
    keys.clear();
    if (bytes.size() < sizeof kMagic + 8 || std::memcmp(bytes.data(), kMagic, sizeof kMagic) != 0) return false;
    const size_t end = bytes.size() - 4;
    Reader crcReader{bytes, end, bytes.size()};
    uint32 stored = 0;
    if (!crcReader.get32(stored) || stored != checksum(bytes.data(), end)) return false;
    Reader in{bytes, sizeof kMagic, end};
    uint32 keyCount = 0;
    if (!in.get32(keyCount)) return false;
    std::map<KeyId, Key> result;
    const KeyId* previous = nullptr;
    for (uint32 k = 0; k < keyCount; k++) {
        uint8 root = 0;
        std::string text;
        uint32 valueCount = 0;
        if (!in.get8(root) || root > 2 || !in.getText(text) || text.empty() || !in.get32(valueCount)) {
            return false;
        }
        KeyId id(root, text);
        if (previous && !(*previous < id)) return false; // out of order or twice
        Key key;
        const std::string* previousName = nullptr;
        for (uint32 v = 0; v < valueCount; v++) {
            std::string name;
            Value value;
            if (!in.getText(name) || !in.get32(value.type) || !in.getText(value.data)) return false;
            if (previousName && !(*previousName < name)) return false;
            auto placed = key.values.emplace(std::move(name), std::move(value));
            previousName = &placed.first->first;
        }
        auto placed = result.emplace(std::move(id), std::move(key));
        previous = &placed.first->first;
    }
    if (in.position != end) return false;
    // Every key's parents must be there, as the store keeps them.
    for (const auto& entry : result) {
        const std::string& text = entry.first.second;
        for (size_t slash = text.find('\\'); slash != std::string::npos; slash = text.find('\\', slash + 1))
            if (!result.count(KeyId(entry.first.first, text.substr(0, slash)))) return false;
        if (text.front() == '\\' || text.back() == '\\' || text.find("\\\\") != std::string::npos) return false;
    }
    keys = std::move(result);
    return true;
}

std::string RegistryStore::serialize() const {
    std::string out(kMagic, sizeof kMagic);
    put32(out, static_cast<uint32>(keys.size()));
    for (const auto& entry : keys) {
        out.push_back(static_cast<char>(entry.first.first));
        putText(out, entry.first.second);
        put32(out, static_cast<uint32>(entry.second.values.size()));
        for (const auto& value : entry.second.values) {
            putText(out, value.first);
            put32(out, value.second.type);
            putText(out, value.second.data);
        }
    }
    put32(out, checksum(out.data(), out.size()));
    return out;
}

const RegistryStore::Key* RegistryStore::findKey(int32 root, const std::string& key) const {
    auto it = keys.find(KeyId(root, key));
    return it == keys.end() ? nullptr : &it->second;
}

const RegistryStore::Value* RegistryStore::findValue(int32 root, const std::string& key,
                                                     const std::string& name) const {
    const Key* found = findKey(root, key);
    if (!found) return nullptr;
    auto it = found->values.find(name);
    return it == found->values.end() ? nullptr : &it->second;
}

void RegistryStore::setValue(int32 root, const std::string& key, const std::string& name, uint32 type,
                             const std::string& data) {
    for (size_t slash = key.find('\\'); slash != std::string::npos; slash = key.find('\\', slash + 1))
        keys[KeyId(root, key.substr(0, slash))];
    keys[KeyId(root, key)].values[name] = Value{type, data};
}

bool RegistryStore::removeValue(int32 root, const std::string& key, const std::string& name) {
    auto it = keys.find(KeyId(root, key));
    return it != keys.end() && it->second.values.erase(name) > 0;
}

std::vector<std::string> RegistryStore::subKeys(int32 root, const std::string& key) const {
    std::vector<std::string> names;
    const std::string prefix = key + "\\";
    for (auto it = keys.lower_bound(KeyId(root, prefix)); it != keys.end() && it->first.first == root; ++it) {
        const std::string& text = it->first.second;
        if (text.compare(0, prefix.size(), prefix) != 0) break;
        if (text.find('\\', prefix.size()) == std::string::npos) names.push_back(text.substr(prefix.size()));
    }
    return names;
}

bool RegistryStore::removeKeyTree(int32 root, const std::string& key) {
    auto it = keys.find(KeyId(root, key));
    if (it == keys.end()) return false;
    const std::string prefix = key + "\\";
    keys.erase(it);
    it = keys.lower_bound(KeyId(root, prefix));
    while (it != keys.end() && it->first.first == root && it->first.second.compare(0, prefix.size(), prefix) == 0)
        it = keys.erase(it);
    return true;
}

} // namespace Korvane
