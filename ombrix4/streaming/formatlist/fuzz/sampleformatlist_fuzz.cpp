// Sample-format lists as they arrive with a content archive: the bytes are the list file beside an archive
// (the archive file's name with ".fmt"), read through the same call the archive stream makes. Promises:
// keys hold no capital letter and no backslash; every facts record kept survives our writer (its stored
// form read back gives the same 64 bytes and decoder block); the list written again by our writer reads
// back to the same keys and facts (keys that would be cut again as content URLs are left out of that).
#include "base/core/object/iptr.h"
#include "base/io/archive/fresourcearchive.h"
#include "base/io/paths/fnpath.h"
#include "ombrix4/streaming/formatlist/sampleformatlist.h"
#include "ombrix4/streaming/formatlist/tests/formatlisttesthelpers.h"

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

using namespace Korvane;
using namespace Ombrix;

namespace {

constexpr size_t kMaxInput = 1 << 16;

void check(bool promise) {
    if (!promise) std::abort();
}

// A private folder with an empty archive, removed when the process ends.
struct Scratch {
    std::filesystem::path folder;
    std::filesystem::path archiveFile;
    std::filesystem::path listFile;
    IPtr<FResourceArchive> archive;

    Scratch() {
        folder = std::filesystem::temp_directory_path() / ("kr-fuzz-sampleformatlist-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder / "source");
        std::ofstream(folder / "source" / "a.wav") << "a";
        archiveFile = folder / "pack.qevsound";
        listFile = folder / "pack.qevsound.fmt";
        String archiveText, sourceText;
        archiveText.assignFromUtf8(archiveFile.string().c_str());
        sourceText.assignFromUtf8((folder / "source").string().c_str());
        FNPath archivePath(archiveText, FPath::kFile);
        FNPath sourcePath(sourceText, FPath::kFolder);
        {
            IPtr<FResourceArchive> builder(new FResourceArchive(&archivePath), false);
            check(builder->buildFromFolder(&sourcePath, FResourceArchive::kRecursive, nullptr, nullptr));
        }
        archive = IPtr<FResourceArchive>(new FResourceArchive(&archivePath), false);
        check(archive->open());
    }
    ~Scratch() {
        archive = nullptr;
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

Scratch& scratch() {
    static Scratch instance;
    return instance;
}

bool sameFacts(const SampleFileFacts& a, const SampleFileFacts& b) {
    uint8 left[SampleFileFacts::kStoredSize];
    uint8 right[SampleFileFacts::kStoredSize];
    storeFactsBlock(a, left);
    storeFactsBlock(b, right);
    if (std::memcmp(left, right, sizeof left) != 0) return false;
    if ((a.extra == nullptr) != (b.extra == nullptr)) return false;
    return !a.extra || std::memcmp(a.extra, b.extra, static_cast<size_t>(a.extraSize)) == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    scratch();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return 0;
    Scratch& s = scratch();
    {
        std::ofstream out(s.listFile, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::unique_ptr<SampleFormatList> list = loadSampleFormatList(s.archive);
    if (!list) return 0;

    std::vector<FormatListTest::ListElement> again;
    std::vector<std::pair<std::u16string, const SampleFileFacts*>> kept;
    for (const auto& [key, facts] : list->getEntries()) {
        for (char16_t unit : key)
            check(unit != u'\\' && !(unit >= u'A' && unit <= u'Z'));
        // The facts survive their stored form.
        const std::vector<uint8> bytes = FormatListTest::formatBytes(facts);
        IPtr<SampleOscFileCacheInfo> back(new SampleOscFileCacheInfo, false);
        check(back->setData(bytes.data(), static_cast<int32>(bytes.size())));
        check(sameFacts(back->facts, facts));
        const String keyText(key.c_str(), static_cast<int32>(key.size()), false);
        if (normaliseFormatListPath(keyText).compare(keyText) != 0) continue;
        again.push_back({key, bytes});
        kept.emplace_back(key, &facts);
    }

    // The list written again reads back the same.
    const std::string written = FormatListTest::formatListBytes(again);
    IPtr<FMemoryStream> stream(new FMemoryStream(const_cast<char*>(written.data()), static_cast<int64>(written.size())),
                               false);
    std::unique_ptr<SampleFormatList> reread = readSampleFormatListFile(*stream);
    check(reread != nullptr);
    check(reread->count() == static_cast<int32>(kept.size()));
    for (const auto& [key, facts] : kept) {
        const SampleFileFacts* found = reread->find(String(key.c_str(), static_cast<int32>(key.size()), false));
        check(found && sameFacts(*found, *facts));
    }
    return 0;
}
