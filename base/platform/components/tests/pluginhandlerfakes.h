// Plug-in archive handler stand-ins for the tests of the removable file systems: a handler component,
// the file system it makes over a map of entries, its streams and its iterator. Handler streams point at
// their file system without a reference, as a handler's may: using one after its file system is gone is
// caught by AddressSanitizer.
#pragma once

#include "base/core/object/fobject.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/ffiletype.h"
#include "base/io/files/tests/memoryfilesystem.h"
#include "base/io/paths/fpath.h"
#include "base/io/vfs/iarchivehandler.h"
#include "base/io/vfs/ivirtualfilesystem.h"
#include "base/io/vfs/pluginarchivefilesystem.h"
#include "base/platform/components/fcomponentregistry.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace Korvane::VfsTest {

inline std::u16string textOf(IPath* path) {
    char16 buffer[1024] = {};
    if (!path || path->getPath(buffer) != kResultOk) return {};
    return buffer;
}

class FakeFileSystem;

// A handler stream on one entry's bytes; tells its file system when it goes.
class HandlerStream : public FilesTest::EntryStream {
public:
    HandlerStream(std::vector<uint8>* bytes, FakeFileSystem* owner);
    ~HandlerStream() override;

private:
    FakeFileSystem* owner;
};

class FakeIterator : public FObject, public IVFileSystemIterator {
public:
    explicit FakeIterator(std::vector<std::pair<std::u16string, int32>> list) : entries(std::move(list)) {}

    tresult queryInterface(const TUID iid, void** obj) override {
        KR_QUERY_INTERFACE(iid, obj, IVFileSystemIterator)
        return FObject::queryInterface(iid, obj);
    }
    KR_DELEGATE_REFCOUNT(FObject)

    tresult next(IPath* path) override {
        if (index >= entries.size()) return kResultFalse;
        path->setPath(entries[index].first.c_str(), entries[index].second);
        ++index;
        return kResultOk;
    }
    tresult reset() override {
        index = 0;
        ++resets;
        return kResultOk;
    }

    std::vector<std::pair<std::u16string, int32>> entries;
    size_t index = 0;
    int resets = 0;
};

// Entries keyed by path text; records what it was asked. Answers the not-implemented code for every
// operation it was told not to support.
class FakeFileSystem : public FObject, public IVirtualFileSystem {
public:
    tresult queryInterface(const TUID iid, void** obj) override {
        KR_QUERY_INTERFACE(iid, obj, IVirtualFileSystem)
        return FObject::queryInterface(iid, obj);
    }
    KR_DELEGATE_REFCOUNT(FObject)

    tresult openStream(IPath* path, int32 mode, IBStream** stream) override {
        modes.push_back(mode);
        auto it = entries.find(textOf(path));
        if (it == entries.end()) return kResultFalse;
        *stream = static_cast<IBStream*>(new HandlerStream(&it->second, this));
        return kResultOk;
    }
    tresult exists(IPath* path, void* a, void* b) override {
        if (a || b) return kInvalidArgument;
        return entries.count(textOf(path)) ? kResultOk : kResultFalse;
    }
    tresult getFileSize(IPath* path, int64* size) override {
        auto it = entries.find(textOf(path));
        if (it == entries.end()) return kResultFalse;
        *size = static_cast<int64>(it->second.size());
        return kResultOk;
    }
    IVFileSystemIterator* createIterator(uint8 option, IPath* folder) override {
        iteratorOptions.push_back(option);
        const std::u16string text = textOf(folder);
        if (text != u"/Drums" && text != u"/Drums/") return nullptr;
        return new FakeIterator({{u"/Drums/Kick.wav", 0}, {u"/Drums/Loops/", 1}});
    }
    tresult createStream(IPath* path, int32 mode, IBStream** stream) override {
        modes.push_back(mode);
        std::vector<uint8>& bytes = entries[textOf(path)];
        bytes.clear();
        *stream = static_cast<IBStream*>(new HandlerStream(&bytes, this));
        return kResultOk;
    }
    tresult removeFile(IPath* path) override { return entries.erase(textOf(path)) ? kResultOk : kResultFalse; }
    tresult rename(IPath* path, const char16* newName) override {
        renamed = textOf(path) + u" -> " + newName;
        return kResultOk;
    }
    tresult move(IPath* source, IPath* target, bool update) override {
        moved = textOf(source) + u" -> " + textOf(target) + (update ? u" (update)" : u"");
        return kResultOk;
    }
    tresult createFolder(IPath*) override { return kNotImplemented; }

    std::map<std::u16string, std::vector<uint8>> entries;
    std::vector<int32> modes;
    std::vector<uint8> iteratorOptions;
    std::u16string renamed;
    std::u16string moved;
    int liveStreams = 0;
};

inline HandlerStream::HandlerStream(std::vector<uint8>* bytes, FakeFileSystem* fileSystem)
    : EntryStream(bytes, 1 << 30), owner(fileSystem) {
    ++owner->liveStreams;
}

inline HandlerStream::~HandlerStream() {
    --owner->liveStreams;
}

// What one registered handler class does, and what was asked of its instances.
struct HandlerConfig {
    std::string extension;
    std::vector<std::string> capabilities;
    tresult fileTypeResult = kResultOk;
    tresult initializeResult = kResultOk;
    bool makesFileSystem = true;
    // Filled by every file system the handler makes.
    std::map<std::u16string, std::vector<uint8>> entries;

    int created = 0;
    int initialized = 0;
    int terminated = 0;
    int alive = 0;
    int64 archiveSize = -1; // size of the archive stream seen by createFileSystem
    FakeFileSystem* lastFileSystem = nullptr;
};

class FakeHandler : public FObject, public IArchiveHandler {
public:
    explicit FakeHandler(HandlerConfig* config) : config(config) {
        ++config->created;
        ++config->alive;
    }
    ~FakeHandler() override { --config->alive; }

    tresult queryInterface(const TUID iid, void** obj) override {
        KR_QUERY_INTERFACE(iid, obj, IArchiveHandler)
        KR_QUERY_INTERFACE(iid, obj, IPluginBase)
        return FObject::queryInterface(iid, obj);
    }
    KR_DELEGATE_REFCOUNT(FObject)

    tresult initialize(FUnknown*) override {
        ++config->initialized;
        return config->initializeResult;
    }
    tresult terminate() override {
        ++config->terminated;
        return kResultOk;
    }
    tresult getFileType(FileTypeInfo* info) override {
        // Fills the record to its last byte: the reader must not rely on a terminator.
        info->macType = FFileType::macTypeFromText("TVFS");
        std::memset(info->dosType, 0, sizeof(info->dosType));
        std::strncpy(info->dosType, config->extension.c_str(), sizeof(info->dosType) - 1);
        std::memset(info->name, 'N', sizeof(info->name));
        return config->fileTypeResult;
    }
    tresult queryCapability(const char8* name) override {
        for (const std::string& capability : config->capabilities)
            if (capability == name) return kResultOk;
        return kNotImplemented;
    }
    IVirtualFileSystem* createFileSystem(IBStream* stream) override {
        int64 end = -1;
        stream->seek(0, 2, &end);
        config->archiveSize = end;
        if (!config->makesFileSystem) return nullptr;
        auto* fileSystem = new FakeFileSystem;
        fileSystem->entries = config->entries;
        config->lastFileSystem = fileSystem;
        return fileSystem;
    }

private:
    HandlerConfig* config;
};

// Registers handler classes under "VirtualFileSystem" for one test and removes them afterwards.
class HandlerRegistration {
public:
    static constexpr int kSlots = 3;

    HandlerRegistration() { current() = this; }
    ~HandlerRegistration() {
        for (int i = 0; i < registered; ++i)
            FComponentRegistry::instance().removeComponent(classId(i));
        current() = nullptr;
    }

    HandlerConfig& add(const std::string& extension, std::vector<std::string> capabilities) {
        const int slot = registered++;
        configs[slot].extension = extension;
        configs[slot].capabilities = std::move(capabilities);
        const FUID id = classId(slot);
        FComponentRegistry::instance().registerComponent(PluginArchiveFileSystem::kCategory, "Test Archive Handler", 1,
                                                         creators[slot], &id);
        return configs[slot];
    }

    HandlerConfig configs[kSlots];

private:
    static FUID classId(int slot) { return FUID(0x7E570000u + static_cast<uint32>(slot), 0x11112222, 0x33334444, 1); }
    static HandlerRegistration*& current() {
        static HandlerRegistration* registration = nullptr;
        return registration;
    }
    template <int N> static FUnknown* create(FUnknown*, FComponentDescription*) {
        return current() ? static_cast<IArchiveHandler*>(new FakeHandler(&current()->configs[N])) : nullptr;
    }
    static constexpr FComponentDescription::CreateFunction creators[kSlots] = {&create<0>, &create<1>, &create<2>};

    int registered = 0;
};

} // namespace Korvane::VfsTest
