#include "ombrix4/streaming/pagestreams/pagestreamfactory.h"

#include "base/io/archive/fresourcearchive.h"
#include "base/io/paths/fnpath.h"
#include "base/io/vfs/farchivemanager.h"
#include "base/io/vfs/fvfilesystem.h"
#include "ombrix4/content/contentmanager.h"
#include "ombrix4/engine/components/streampreload.h"
#include "ombrix4/streaming/pagestreams/archivestream.h"

#include <new>

namespace Ombrix {

using namespace Korvane;

namespace {

// The scheduler of the disk that holds the path.
DiskStreamManager* schedulerFor(const ConstString& path) {
    StreamPreloadService* service = StreamPreloadService::getService(true);
    return service ? service->diskManagerFor(path) : nullptr;
}

} // namespace

bool isArchiveUrl(const ConstString& text) {
    for (const char16* scheme : {u"qevsound:", u"fendrix:", u"archive:"})
        if (text.startsWith(String(scheme), ConstString::caseInsensitive)) return true;
    return false;
}

IPtr<FResourceArchive> findResourceArchive(const ConstString& url) {
    IPtr<FNPath> path(new (std::nothrow) FNPath(url, FPath::kFile), false);
    if (!path) return {};
    IPtr<FFileSystem> archive = FArchiveManager::instance().findArchive(path);
    if (!archive) return {};
    if (archive->isTypeOf("FResourceArchive", true))
        return IPtr<FResourceArchive>(static_cast<FResourceArchive*>(archive.get()));
    if (archive->isTypeOf("FVFileSystem", true)) {
        FFileSystem* target = static_cast<FVFileSystem*>(archive.get())->getTarget();
        if (target && target->isTypeOf("FResourceArchive", true))
            return IPtr<FResourceArchive>(static_cast<FResourceArchive*>(target));
    }
    return {};
}

String resolveArchiveUrl(const ConstString& url, int64& entryOffset) {
    KrMedia::ContentManager::instance();
    IPtr<FResourceArchive> archive = findResourceArchive(url);
    if (!archive) return String();
    IPtr<FNPath> path(new (std::nothrow) FNPath(url, FPath::kFile), false);
    if (!path) return String();
    IPtr<FPath> inside(FArchiveManager::getArchiveEntryPath(path), false);
    if (!inside) return String();
    FFileArchiveNode* node = archive->findNode(inside);
    if (!node || node->isFolder() || node->isRemoved() || node->getOffset() < 0) return String();
    // Streaming reads the entry's bytes in place: a compressed entry cannot be played that way.
    if (node->isTypeOf("FResourceEntry", true) &&
        (static_cast<FResourceEntry*>(node)->flags & FResourceEntry::kCompressed) != 0)
        return String();
    FPath* file = archive->getArchivePath();
    String text;
    if (!file || !file->getFullPath(text) || text.isEmpty()) return String();
    entryOffset = node->getOffset();
    return text;
}

FileStream* openPageStream(const ConstString& pathOrUrl, int64& entryOffset) {
    if (!isArchiveUrl(pathOrUrl)) {
        entryOffset = 0;
        auto* stream = new (std::nothrow) FileStream;
        if (!stream) return nullptr;
        if (!stream->open(pathOrUrl)) {
            stream->release();
            return nullptr;
        }
        stream->setScheduler(schedulerFor(pathOrUrl));
        return stream;
    }
    const String archivePath = resolveArchiveUrl(pathOrUrl, entryOffset);
    if (archivePath.isEmpty()) return nullptr;
    if (ArchiveStream* filed = ArchiveStream::findFiled(archivePath)) return filed;
    auto* stream = new (std::nothrow) ArchiveStream;
    if (!stream) return nullptr;
    if (!stream->open(archivePath)) {
        stream->release();
        return nullptr;
    }
    readSampleFormatList(*stream, findResourceArchive(pathOrUrl));
    stream->setScheduler(schedulerFor(archivePath));
    ArchiveStream* shared = ArchiveStream::file(stream);
    // Another thread may have filed a stream for the archive meanwhile: that one is shared.
    if (shared != stream) stream->release();
    return shared;
}

} // namespace Ombrix
