// A small in-memory file system for the tests of the file-system interface: files and folders keyed by
// their full path text, streams that write straight into the stored bytes, and switches that make
// opening, creating and writing fail. It counts what the code under test asks of it.
#pragma once

#include "base/core/object/iptr.h"
#include "base/core/streams/fstream.h"
#include "base/io/files/ffileiterator.h"
#include "base/io/files/ffilesystem.h"
#include "base/io/paths/fpath.h"

#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace Korvane::FilesTest {

inline std::u16string keyOf(const FPath& path) {
    String text;
    path.getFullPath(text);
    const char16* wide = text.text16();
    return wide ? std::u16string(wide) : std::u16string();
}

inline IPtr<FPath> makePath(const char16* text, int16 type = FPath::kFile) {
    return IPtr<FPath>(new FPath(ConstString(text), type), false);
}

// A stream on the bytes of one stored file; takes at most writeLimit bytes per write.
class EntryStream : public FStream {
public:
    KR_DECLARE_CLASS(EntryStream, FStream)

    EntryStream(std::vector<uint8>* bytes, int64 writeLimit) : bytes(bytes), writeLimit(writeLimit) {}
    EntryStream(const EntryStream& other) = default;

    using FStream::read;
    using FStream::seek;
    using FStream::tell;
    using FStream::write;

    int64 readRaw(void* dest, int64 count) override {
        const int64 left = static_cast<int64>(bytes->size()) - position;
        if (count > left) count = left;
        if (count <= 0) return 0;
        std::memcpy(dest, bytes->data() + position, static_cast<size_t>(count));
        position += count;
        return count;
    }
    int64 writeRaw(const void* source, int64 count) override {
        if (count > writeLimit) count = writeLimit;
        if (count <= 0) return 0;
        if (position + count > static_cast<int64>(bytes->size())) bytes->resize(static_cast<size_t>(position + count));
        std::memcpy(bytes->data() + position, source, static_cast<size_t>(count));
        position += count;
        return count;
    }
    int64 seek(int64 offset, int32 mode) override {
        const int64 target = mode == kSeekCurrent ? position + offset
                             : mode == kSeekEnd   ? static_cast<int64>(bytes->size()) + offset
                                                  : offset;
        if (target < 0) return -1;
        return position = target;
    }
    int64 tell() override { return position; }
    CmObject* clone() const override { return new EntryStream(*this); }
    void reset() override { position = 0; }

private:
    std::vector<uint8>* bytes;
    int64 writeLimit;
    int64 position = 0;
};

// Walks a list of entry paths made up front.
class ListIterator : public FFileIterator {
public:
    KR_DECLARE_CLASS(ListIterator, FFileIterator)

    ListIterator(FPath* folder, std::vector<IPtr<FPath>> list, int* liveCount)
        : FFileIterator(folder), entries(std::move(list)), liveCount(liveCount) {
        ++*liveCount;
    }
    ~ListIterator() override { --*liveCount; }

    FPath* current() override { return index > 0 && index <= entries.size() ? entries[index - 1].get() : nullptr; }
    FPath* next() override { return index < entries.size() ? entries[index++].get() : nullptr; }
    void reset() override { index = 0; }

private:
    std::vector<IPtr<FPath>> entries;
    size_t index = 0;
    int* liveCount;
};

class MemoryFileSystem : public FFileSystem {
public:
    KR_DECLARE_CLASS(MemoryFileSystem, FFileSystem)

    struct Entry {
        bool folder = false;
        std::vector<uint8> data;
    };

    // Content.
    void addFolder(const std::u16string& key) { entries[key].folder = true; }
    void addFile(const std::u16string& key, std::vector<uint8> data) {
        Entry& entry = entries[key];
        entry.folder = false;
        entry.data = std::move(data);
    }
    void addFile(const std::u16string& key, const std::string& text) {
        addFile(key, std::vector<uint8>(text.begin(), text.end()));
    }
    bool has(const std::u16string& key) const { return entries.count(key) != 0; }
    std::string contentOf(const std::u16string& key) const {
        auto it = entries.find(key);
        return it == entries.end() ? std::string() : std::string(it->second.data.begin(), it->second.data.end());
    }

    // FFileSystem.
    FStream* createStream(FPath* path, int32 mode, int32* errorCode) override {
        createModes.push_back(mode);
        if (!path || failCreate) {
            if (errorCode) *errorCode = createError;
            return nullptr;
        }
        Entry& entry = entries[keyOf(*path)];
        entry.folder = false;
        entry.data.clear();
        ++openStreams;
        return new EntryStream(&entry.data, writeLimit);
    }
    FStream* openStream(FPath* path, int32 mode, int32* errorCode) override {
        openModes.push_back(mode);
        auto it = path ? entries.find(keyOf(*path)) : entries.end();
        if (failOpen || it == entries.end() || it->second.folder) {
            if (errorCode) *errorCode = openError;
            return nullptr;
        }
        ++openStreams;
        return new EntryStream(&it->second.data, writeLimit);
    }
    bool closeStream(FStream* stream) override {
        if (!stream) return false;
        ++closes;
        --openStreams;
        stream->release();
        return true;
    }
    bool removeFile(FPath* path) override {
        ++removes;
        return path && entries.erase(keyOf(*path)) != 0;
    }
    // Renames within the folder and never replaces an existing entry; the path names the new place.
    bool rename(FPath* path, const String& newName) override {
        if (!path || failRename) return false;
        auto it = entries.find(keyOf(*path));
        IPtr<FPath> renamed(static_cast<FPath*>(path->clone()), false);
        renamed->setName(newName);
        const std::u16string newKey = keyOf(*renamed);
        if (it == entries.end() || entries.count(newKey)) return false;
        Entry moved = std::move(it->second);
        entries.erase(it);
        entries[newKey] = std::move(moved);
        path->setName(newName);
        return true;
    }
    bool exists(FPath* path) override {
        ++existsCalls;
        return path && has(keyOf(*path));
    }
    int64 getFileSize(FPath* path) override {
        if (reportedSize >= 0) return reportedSize;
        auto it = path ? entries.find(keyOf(*path)) : entries.end();
        return it == entries.end() ? 0 : static_cast<int64>(it->second.data.size());
    }
    FFileIterator* newIterator(FPath* folder, uint8 option) override {
        iteratorOptions.push_back(option);
        if (!folder) return nullptr;
        const std::u16string key = keyOf(*folder);
        auto found = entries.find(key);
        if (found == entries.end() || !found->second.folder) return nullptr;
        std::vector<IPtr<FPath>> list;
        for (const auto& [path, entry] : entries) {
            const size_t slash = path.rfind(u'/');
            if (slash == std::u16string::npos || path.substr(0, slash) != key) continue;
            list.push_back(makePath(path.c_str(), entry.folder ? FPath::kFolder : FPath::kFile));
        }
        return new ListIterator(folder, std::move(list), &liveIterators);
    }

    std::map<std::u16string, Entry> entries;

    // Switches.
    bool failOpen = false;
    bool failCreate = false;
    bool failRename = false;
    int32 openError = -2002;
    int32 createError = -2006;
    int64 writeLimit = std::numeric_limits<int64>::max();
    int64 reportedSize = -1; // getFileSize answers this when not negative

    // What was asked.
    std::vector<int32> openModes;
    std::vector<int32> createModes;
    std::vector<uint8> iteratorOptions;
    int closes = 0;
    int removes = 0;
    int existsCalls = 0;
    int openStreams = 0;
    int liveIterators = 0;
};

} // namespace Korvane::FilesTest
