// Resource archives as they arrive with content: the bytes are opened as an archive over a memory stream,
// every entry of the tree is listed and every file entry read through the archive (compressed entries with
// the zlib engine from the component registry), up to a bound. Promises: a stored entry gives no more
// bytes than it holds; an archive whose entries were all read whole is rebuilt by our writer into a new
// file that opens with the same tree (names, folders, order) and the same content in every file.
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "base/core/text/fstring.h"
#include "base/io/archive/fresourcearchive.h"
#include "base/io/compression/zlibengine.h"
#include "base/io/paths/fnpath.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

using namespace Korvane;

namespace {

constexpr size_t kMaxInput = 1 << 16;
// Bytes read from all entries of one input at most, and entries listed at most.
constexpr int64 kMaxContent = 1 << 20;
constexpr size_t kMaxEntries = 512;

void check(bool promise) {
    if (!promise) std::abort();
}

// A private folder for the rebuilt archives, removed when the process ends.
struct ScratchFolder {
    std::filesystem::path path;
    ScratchFolder() {
        path = std::filesystem::temp_directory_path() / ("kr-fuzz-resourcearchive-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

const std::filesystem::path& scratch() {
    static ScratchFolder folder;
    return folder.path;
}

// One listed entry: depth, folder flag, name, and for a file its content when it was read whole.
struct Listed {
    int32 depth;
    bool folder;
    std::u16string name;
    std::string content;
    bool whole;
    bool operator==(const Listed&) const = default;
};

// Lists the tree depth first and reads every file; false when an entry could not be read whole within the
// bounds.
bool list(FResourceArchive& archive, FFileArchiveNode* folder, int32 depth, std::vector<Listed>& out, int64& budget) {
    bool whole = true;
    for (CmILink* link = folder->getChildren().getFirst(); link; link = link->getNext()) {
        if (out.size() >= kMaxEntries) return false;
        auto* entry = static_cast<FResourceEntry*>(link);
        String name;
        entry->getName(name);
        if (!name.isWide()) name.toWideString();
        Listed listed{depth, entry->isFolder(), name.text16() ? name.text16() : u"", {}, false};
        if (entry->isFolder()) {
            out.push_back(listed);
            whole = list(archive, entry, depth + 1, out, budget) && whole;
            continue;
        }
        IPtr<FPath> path(entry->makeEntryPath(), false);
        FStream* stream = path ? archive.openStream(path, FFileSystem::kOpenRead) : nullptr;
        if (stream) {
            char block[4096];
            for (;;) {
                const int64 got = stream->readRaw(block, sizeof block);
                check(got >= -1 && got <= static_cast<int64>(sizeof block));
                if (got < 0) break; // a damaged compressed entry: read up to the damage, not whole
                if (got == 0) {
                    listed.whole = true;
                    break;
                }
                listed.content.append(block, static_cast<size_t>(got));
                budget -= got;
                if (budget < 0) break;
            }
            archive.closeStream(stream);
            // A path names the first entry of its name in the folder, which may be an earlier one.
            const auto* opened = static_cast<const FResourceEntry*>(archive.findNode(path));
            check(opened != nullptr);
            if (!(opened->flags & FResourceEntry::kCompressed))
                check(static_cast<int64>(listed.content.size()) <= opened->storedSize);
        }
        whole = whole && listed.whole;
        out.push_back(listed);
        if (budget < 0) return false;
    }
    return whole;
}

FNPath nativePath(const std::filesystem::path& path) {
    String text;
    text.assignFromUtf8(path.string().c_str());
    return FNPath(text, FPath::kFile);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    ZLib::ZLibEngine::registerEngine();
    scratch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    IPtr<FMemoryStream> stream(new FMemoryStream, false);
    if (size > 0) stream->writeRaw(data, static_cast<int64>(size));
    stream->seek(0, FStreamer::kSeekSet);

    IPtr<FResourceArchive> archive(new FResourceArchive(stream.get()), false);
    if (!archive->open()) return 0;
    FFileArchiveNode* root = archive->getRoot();
    if (!root) return 0;
    std::vector<Listed> entries;
    int64 budget = kMaxContent;
    if (!list(*archive, root, 0, entries, budget)) return 0;

    // Rebuilt by our writer into a file of its own; it must open and hold the same.
    const std::filesystem::path target = scratch() / "rebuilt.krf";
    std::error_code ignored;
    std::filesystem::remove(target, ignored);
    FNPath targetPath = nativePath(target);
    if (!archive->rebuild(0, &targetPath, nullptr)) return 0;
    IPtr<FResourceArchive> rebuilt(new FResourceArchive(&targetPath), false);
    check(rebuilt->open());
    check(rebuilt->getRoot() != nullptr);
    std::vector<Listed> again;
    int64 againBudget = kMaxContent;
    check(list(*rebuilt, rebuilt->getRoot(), 0, again, againBudget));
    check(again == entries);
    rebuilt->close();
    return 0;
}
