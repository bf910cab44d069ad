#include "base/io/registry/registryaccess.h"

#include "base/core/object/iptr.h"
#include "base/core/text/utf8text.h"
#include "base/io/paths/fpath.h"
#include "base/io/registry/fregistry.h"
#include "base/io/registry/registrystore.h"
#include "base/os/settings/ossettingsfile.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace Korvane {

namespace {

std::mutex storeLock;
std::string& storeFileName() {
    static std::string name;
    return name;
}

// The settings file; called with storeLock held.
std::string storeFile() {
    std::string& name = storeFileName();
    if (name.empty()) name = Os::settingsFolder() + "/Korvane/registry.dat";
    return name;
}

// Key and value name of a location; false for an invalid one.
struct Location {
    std::string key;
    std::string name;
};

std::string canonicalKey(const String& text) {
    std::string bytes = toUtf8(text);
    std::string key;
    for (char c : bytes) {
        if (c == '/' || c == '\\') {
            if (!key.empty() && key.back() != '\\') key.push_back('\\');
        } else {
            key.push_back(c);
        }
    }
    while (!key.empty() && key.back() == '\\')
        key.pop_back();
    return key;
}

bool locationOf(int32 root, FPath* path, Location& location) {
    if (root < 0 || root > 2 || !path) return false;
    if (path->isFolder()) {
        String full;
        path->getFullPath(full);
        location.key = canonicalKey(full);
        location.name.clear();
    } else {
        location.key = canonicalKey(path->folder());
        location.name = toUtf8(path->name());
    }
    return !location.key.empty();
}

// The key named by the path's full text.
bool keyOf(int32 root, FPath* path, std::string& key) {
    if (root < 0 || root > 2 || !path) return false;
    String full;
    path->getFullPath(full);
    key = canonicalKey(full);
    return !key.empty();
}

// Loads the store; answers false when neither the file nor its kept copy can be read as a whole and the
// file exists (the caller then must not replace it without keeping it).
struct LoadedStore {
    RegistryStore store;
    bool mainIntact = true; // the file was read, or there is none
    std::string mainBytes;
};

LoadedStore loadStore() {
    LoadedStore loaded;
    const std::string file = storeFile();
    int32 error = Os::readWholeFile(file.c_str(), loaded.mainBytes, RegistryAccess::kMaxFileSize);
    if (error == ENOENT) return loaded;
    if (error == 0 && loaded.store.parse(loaded.mainBytes)) return loaded;
    loaded.mainIntact = false;
    loaded.store = RegistryStore();
    std::string kept;
    if (Os::readWholeFile((file + ".bak").c_str(), kept, RegistryAccess::kMaxFileSize) == 0 &&
        !loaded.store.parse(kept))
        loaded.store = RegistryStore();
    return loaded;
}

bool saveStore(const LoadedStore& loaded) {
    const std::string file = storeFile();
    if (!loaded.mainIntact) {
        // The damaged file is preserved for inspection; the good kept copy stays as it is.
        if (Os::replaceWholeFile((file + ".corrupt").c_str(), loaded.mainBytes, nullptr) != 0) return false;
        return Os::replaceWholeFile(file.c_str(), loaded.store.serialize(), nullptr) == 0;
    }
    return Os::replaceWholeFile(file.c_str(), loaded.store.serialize(), (file + ".bak").c_str()) == 0;
}

// Runs a reading operation on the store under the lock.
template <class F> auto withStore(F f) {
    std::lock_guard<std::mutex> guard(storeLock);
    LoadedStore loaded = loadStore();
    return f(loaded.store);
}

// Runs a changing operation: f answers whether it changed anything; the store is saved then. The answer
// is false when the save fails.
template <class F> bool changeStore(F f) {
    std::lock_guard<std::mutex> guard(storeLock);
    LoadedStore loaded = loadStore();
    if (!f(loaded.store)) return false;
    return saveStore(loaded);
}

std::string utf16Bytes(const char16* text) {
    size_t length = 0;
    if (text)
        while (text[length])
            length++;
    std::string bytes((length + 1) * sizeof(char16), '\0');
    if (length) std::memcpy(bytes.data(), text, length * sizeof(char16));
    return bytes;
}

} // namespace

RegistryAccess& RegistryAccess::instance() {
    static RegistryAccess access;
    return access;
}

std::string RegistryAccess::getStoreFile() {
    std::lock_guard<std::mutex> guard(storeLock);
    return storeFile();
}

void RegistryAccess::setStoreFile(const std::string& path) {
    std::lock_guard<std::mutex> guard(storeLock);
    storeFileName() = path;
}

int32 RegistryAccess::readValue(int32 root, FPath* path, void* buffer, int32 size, int32 expectedType) {
    Location location;
    if (!locationOf(root, path, location) || size < 0 || (!buffer && size > 0)) return 0;
    return withStore([&](RegistryStore& store) -> int32 {
        const RegistryStore::Value* value = store.findValue(root, location.key, location.name);
        if (!value || (expectedType != kAnyType && static_cast<int32>(value->type) != expectedType)) return 0;
        if (value->data.size() > static_cast<size_t>(size)) return 0;
        if (!value->data.empty()) std::memcpy(buffer, value->data.data(), value->data.size());
        return static_cast<int32>(value->data.size());
    });
}

int32 RegistryAccess::writeValue(int32 root, FPath* path, const void* data, int32 size, int32 type) {
    Location location;
    if (!locationOf(root, path, location) || size < 0 || (!data && size > 0) || type < 0) return 0;
    std::string bytes(static_cast<const char*>(data), static_cast<size_t>(size));
    bool written = changeStore([&](RegistryStore& store) {
        store.setValue(root, location.key, location.name, static_cast<uint32>(type), bytes);
        return true;
    });
    return written ? size : 0;
}

int32 RegistryAccess::readBinary(int32 root, FPath* path, void* buffer, int32 size) {
    return readValue(root, path, buffer, size, kTypeBinary);
}

int32 RegistryAccess::writeBinary(int32 root, FPath* path, const void* data, int32 size) {
    return writeValue(root, path, data, size, kTypeBinary);
}

bool RegistryAccess::readInt(int32 root, FPath* path, int32& value) {
    int32 number = 0;
    if (readValue(root, path, &number, 4, kTypeInt) != 4) return false;
    value = number;
    return true;
}

bool RegistryAccess::writeInt(int32 root, FPath* path, int32 value) {
    return writeValue(root, path, &value, 4, kTypeInt) == 4;
}

bool RegistryAccess::readString(int32 root, FPath* path, String& text) {
    Location location;
    if (!locationOf(root, path, location)) return false;
    std::string data;
    bool found = withStore([&](RegistryStore& store) {
        const RegistryStore::Value* value = store.findValue(root, location.key, location.name);
        if (!value || value->type != kTypeString || value->data.empty()) return false;
        data = value->data;
        return true;
    });
    if (!found) return false;
    // The text up to its first zero (or the whole data when it has none).
    const size_t units = data.size() / sizeof(char16);
    std::u16string wide(units, u'\0');
    if (units) std::memcpy(wide.data(), data.data(), units * sizeof(char16));
    wide = wide.substr(0, wide.find(u'\0'));
    text.assignWide(wide.c_str());
    return true;
}

bool RegistryAccess::writeString(int32 root, FPath* path, const char16* text) {
    std::string bytes = utf16Bytes(text);
    return writeValue(root, path, bytes.data(), static_cast<int32>(bytes.size()), kTypeString) ==
           static_cast<int32>(bytes.size());
}

bool RegistryAccess::readIntText(int32 root, FPath* path, int32& value) {
    String text;
    if (!readString(root, path, text)) return false;
    std::string bytes = toUtf8(text);
    for (size_t i = 0; i < bytes.size(); i++) {
        const bool sign = bytes[i] == '-' && i + 1 < bytes.size() && bytes[i + 1] >= '0' && bytes[i + 1] <= '9';
        if (sign || (bytes[i] >= '0' && bytes[i] <= '9')) {
            value = static_cast<int32>(std::strtol(bytes.c_str() + i, nullptr, 10));
            return true;
        }
    }
    return false;
}

bool RegistryAccess::writeIntText(int32 root, FPath* path, int32 value) {
    String text;
    text.printf8("%d", value);
    text.toWideString();
    return writeString(root, path, text.text16());
}

bool RegistryAccess::readFloatText(int32 root, FPath* path, double& value) {
    String text;
    if (!readString(root, path, text)) return false;
    value = std::strtod(toUtf8(text).c_str(), nullptr);
    return true;
}

bool RegistryAccess::writeFloatText(int32 root, FPath* path, double value) {
    String text;
    text.printf8("%f", value);
    text.toWideString();
    return writeString(root, path, text.text16());
}

int32 RegistryAccess::maxValueSize(int32 root, FPath* path) {
    Location location;
    if (!locationOf(root, path, location)) return 0;
    return withStore([&](RegistryStore& store) -> int32 {
        const RegistryStore::Key* key = store.findKey(root, location.key);
        if (!key) return 0;
        size_t largest = 0;
        for (const auto& entry : key->values)
            largest = std::max(largest, entry.second.data.size());
        return static_cast<int32>(largest);
    });
}

int32 RegistryAccess::countEntries(int32 root, FPath* path, bool values) {
    std::string name;
    if (!keyOf(root, path, name)) return 0;
    return withStore([&](RegistryStore& store) -> int32 {
        const RegistryStore::Key* key = store.findKey(root, name);
        if (!key) return 0;
        return static_cast<int32>(values ? key->values.size() : store.subKeys(root, name).size());
    });
}

bool RegistryAccess::isEmptyKey(int32 root, FPath* path) {
    std::string name;
    if (!keyOf(root, path, name)) return true;
    return withStore([&](RegistryStore& store) {
        const RegistryStore::Key* key = store.findKey(root, name);
        return !key || (store.subKeys(root, name).empty() && key->values.size() <= 1);
    });
}

bool RegistryAccess::enumerate(int32 root, FPath& result, FPath* parent, int32 position, bool values) {
    std::string name;
    if (!keyOf(root, parent, name) || position < 0) return false;
    std::string entry;
    bool found = withStore([&](RegistryStore& store) {
        const RegistryStore::Key* key = store.findKey(root, name);
        if (!key) return false;
        if (values) {
            if (static_cast<size_t>(position) >= key->values.size()) return false;
            auto it = key->values.begin();
            std::advance(it, position);
            entry = it->first;
        } else {
            std::vector<std::string> children = store.subKeys(root, name);
            if (static_cast<size_t>(position) >= children.size()) return false;
            entry = children[static_cast<size_t>(position)];
        }
        return true;
    });
    if (!found || entry.size() > 4096) return false;
    String parentText;
    parent->getFullPath(parentText);
    result.setPathAndType(parentText, parent->isFolder() ? FPath::kFolder : FPath::kFile);
    String entryText;
    entryText.assignFromUtf8(entry.c_str());
    result.descendTo(entryText, FPath::kFile);
    return true;
}

bool RegistryAccess::deleteValue(int32 root, FPath* path) {
    Location location;
    if (!locationOf(root, path, location)) return false;
    return changeStore([&](RegistryStore& store) { return store.removeValue(root, location.key, location.name); });
}

bool RegistryAccess::deleteKey(int32 root, FPath* path) {
    if (path && !path->isFolder()) return deleteValue(root, path);
    std::string name;
    if (!keyOf(root, path, name)) return false;
    return changeStore([&](RegistryStore& store) { return store.removeKeyTree(root, name); });
}

bool RegistryAccess::backupAndWrite(FRegistryBackup& backup, int32 root, FPath* path, const char16* text) {
    IPtr<FPath> backupPath(backup.newBackupPath(path), false);
    if (!backupPath) return false;
    String present;
    const std::u16string wanted = text ? text : u"";
    if (readString(root, path, present)) {
        if (std::u16string(present.text16() ? present.text16() : u"") == wanted) return true;
        if (!writeString(root, backupPath, present.text16())) return false;
    } else if (!writeString(root, backupPath, kNoValueMarker)) {
        return false;
    }
    return writeString(root, path, wanted.c_str());
}

bool RegistryAccess::restoreFromBackup(FRegistryBackup& backup, int32 root, FPath* path) {
    IPtr<FPath> backupPath(backup.newBackupPath(path), false);
    String kept;
    if (!backupPath || !readString(root, backupPath, kept)) return false;
    const std::u16string keptText = kept.text16() ? kept.text16() : u"";
    if (keptText == kNoValueMarker) {
        deleteValue(root, path);
    } else if (!writeString(root, path, keptText.c_str())) {
        return false;
    }
    deleteValue(root, backupPath);
    return true;
}

} // namespace Korvane
