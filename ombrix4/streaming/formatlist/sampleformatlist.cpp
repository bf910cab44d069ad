#include "ombrix4/streaming/formatlist/sampleformatlist.h"

#include "base/core/attributes/fattributes.h"
#include "base/core/attributes/streamattributesarchive.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/archive/fresourcearchive.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/paths/fnpath.h"
#include "ombrix4/content/contentpack.h"
#include "ombrix4/engine/components/samplefilecacheinfo.h"
#include "ombrix4/streaming/pagestreams/archivestream.h"

#include <new>

namespace Ombrix {

using namespace Korvane;

namespace {

// Content sets whose archives must not use their list: identifier and version ("" for every version).
struct ExcludedContentSet {
    const char16* guid;
    const char16* version;
};
constexpr ExcludedContentSet kExcludedContentSets[] = {
    {u"4F1C9A3E7B2D4E8A9C0B5D6E7F8A9B0C", u"1"},
    {u"A7D3E5C1B9F2468D8E0A1C3B5D7F9E2A", u"1"},
};

std::u16string keyOf(const ConstString& text) {
    String key(text);
    key.toWideString(0);
    const char16* units = key.text16();
    return std::u16string(units ? units : u"", key.length());
}

bool isExcludedContentSet(FResourceArchive* archive) {
    if (!archive->isTypeOf("ContentPack", true)) return false;
    KrMedia::ArchiveInfo info;
    if (!static_cast<KrMedia::ContentPack*>(archive)->copyArchiveInfoTo(info)) return false;
    for (const ExcludedContentSet& excluded : kExcludedContentSets) {
        if (info.getGUID().compare(String(excluded.guid), ConstString::caseInsensitive) != 0) continue;
        if (!excluded.version || info.getVersion().compare(String(excluded.version)) == 0) return true;
    }
    return false;
}

// The list file as a stream of its own: the archive's entry, else the file beside the archive. One
// reference for the caller, or null.
FStream* openListStream(FResourceArchive* archive) {
    IPtr<FPath> entry(new (std::nothrow) FPath(String(kSampleFormatListEntry), FPath::kFile), false);
    if (entry && archive->isOpen()) {
        if (FStream* stream = archive->openStream(entry, FFileSystem::kOpenRead)) return stream;
    }
    FPath* archivePath = archive->getArchivePath();
    String text;
    if (!archivePath || !archivePath->getFullPath(text) || text.isEmpty()) return nullptr;
    text.append(String(kSampleFormatListExtension));
    IPtr<FNPath> listPath(new (std::nothrow) FNPath(text, FPath::kFile), false);
    if (!listPath) return nullptr;
    FNFileSystem& files = FNFileSystem::instance();
    if (!files.exists(listPath)) return nullptr;
    return files.openStream(listPath, FFileSystem::kOpenRead);
}

} // namespace

bool SampleFormatList::add(const ConstString& key, const SampleFileFacts& facts) {
    return entries.try_emplace(keyOf(key), facts).second;
}

const SampleFileFacts* SampleFormatList::find(const ConstString& key) const {
    auto found = entries.find(keyOf(key));
    return found == entries.end() ? nullptr : &found->second;
}

String normaliseFormatListPath(const ConstString& text) {
    static constexpr int32 kPrefixLength = 43;
    String key(text);
    if (key.length() >= kPrefixLength + 1 && key.startsWith(String(u"qevsound:"), ConstString::caseInsensitive))
        key.remove(0, kPrefixLength);
    key.toWideString(0);
    key.toLower();
    key.replaceChars16(u"\\", u'/');
    return key;
}

std::unique_ptr<SampleFormatList> readSampleFormatListFile(FStream& stream) {
    IPtr<FAttributes> attributes(new (std::nothrow) FAttributes, false);
    if (!attributes) return nullptr;
    {
        StreamAttributesArchive archive(&stream, AttributesArchive::kModeRead);
        if (!archive.read(*attributes)) return nullptr;
    }
    std::unique_ptr<SampleFormatList> list(new (std::nothrow) SampleFormatList);
    if (!list) return nullptr;
    while (FAttributes* element = attributes->unqueueAttributes("Files")) {
        IPtr<FAttributes> held(element, false);
        String file;
        if (!element->getString("File", file)) continue;
        const String key = normaliseFormatListPath(file);
        if (list->find(key)) continue;
        const void* bytes = element->getBinaryPointer("Format");
        const uint32 size = element->getBinarySize("Format");
        if (!bytes || size == 0) continue;
        IPtr<SampleOscFileCacheInfo> info(new (std::nothrow) SampleOscFileCacheInfo, false);
        IPtr<FMemoryStream> memory(new (std::nothrow) FMemoryStream(const_cast<void*>(bytes), size), false);
        if (!info || !memory) continue;
        if (!info->readFromStream(memory.get())) continue;
        list->add(key, info->facts);
    }
    return list;
}

std::unique_ptr<SampleFormatList> loadSampleFormatList(FResourceArchive* archive) {
    if (!archive || isExcludedContentSet(archive)) return nullptr;
    IPtr<FStream> stream(openListStream(archive), false);
    if (!stream) return nullptr;
    return readSampleFormatListFile(*stream);
}

bool readSampleFormatList(ArchiveStream& stream, FResourceArchive* archive) {
    std::unique_ptr<SampleFormatList> list = loadSampleFormatList(archive);
    const bool read = list != nullptr;
    stream.setSampleFormatList(std::move(list));
    return read;
}

} // namespace Ombrix
