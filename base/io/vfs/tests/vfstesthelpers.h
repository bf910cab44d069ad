// Helpers of the archive-manager and virtual-file-system tests.
#pragma once

#include "base/core/object/iptr.h"
#include "base/core/text/tests/texttesthelpers.h"
#include "base/io/files/ffilesystem.h"
#include "base/io/files/tests/memoryfilesystem.h"
#include "base/io/paths/fnpath.h"
#include "base/io/paths/fpath.h"
#include "base/io/vfs/farchivemanager.h"

#include <string>

namespace Korvane::VfsManagerTest {

using FilesTest::MemoryFileSystem;

using TextTest::u16;

inline std::u16string fullOf(const FPath* path) {
    return path ? u16(path->getFullPathText()) : u"<null>";
}

// A generic path split from the text (folder and name).
inline IPtr<FPath> genericPath(const char16* text, int16 type = FPath::kFile) {
    return IPtr<FPath>(new FPath(ConstString(text), type), false);
}

inline IPtr<FNPath> nativeArchivePath(const char16* text, int16 type = FPath::kFile) {
    return IPtr<FNPath>(new FNPath(ConstString(text), type), false);
}

// A memory file system with one reference owned by the test.
inline IPtr<MemoryFileSystem> newMemoryFileSystem() {
    return IPtr<MemoryFileSystem>(new MemoryFileSystem, false);
}

// Reads a whole stream as text.
inline std::string readAll(FStream* stream) {
    std::string text;
    char buffer[256];
    for (;;) {
        const int64 count = stream->readRaw(buffer, sizeof buffer);
        if (count <= 0) break;
        text.append(buffer, static_cast<size_t>(count));
    }
    return text;
}

// Releases the process-wide manager before and after each test so that every test starts empty.
// The plug-in archive services installed before the test are put back afterwards.
struct ManagerReset {
    ManagerReset() : services(FArchiveManager::installedPluginArchiveServices()) {
        FArchiveManager::releaseInstance();
        FArchiveManager::installPluginArchiveServices(nullptr);
    }
    ~ManagerReset() {
        FArchiveManager::installPluginArchiveServices(&services);
        FArchiveManager::releaseInstance();
    }
    PluginArchiveServices services;
};

} // namespace Korvane::VfsManagerTest
