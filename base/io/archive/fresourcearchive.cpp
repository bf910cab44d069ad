#include "base/io/archive/fresourcearchive.h"
#include "base/core/text/utf8text.h"

#include "base/core/object/componenthook.h"
#include "base/core/object/iptr.h"
#include "base/core/startup/onetimeprocedure.h"
#include "base/core/streams/ffiletype.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/compression/fcompressionengine.h"
#include "base/io/compression/fcompressionstream.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/paths/fnpath.h"
#include "base/io/vfs/fvfilesystem.h"

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <vector>

namespace Korvane {

KR_IMPLEMENT_CMOBJECT(FResourceEntry, FFileArchiveNode)
KR_IMPLEMENT_CMOBJECT(FResourceArchive, FFileArchive)

namespace {

FNFileSystem& native() {
    return FNFileSystem::instance();
}

std::atomic<bool>& reportErrors() {
    static std::atomic<bool> state{true};
    return state;
}

constexpr int32 kTrailerSizeV1 = 16;
constexpr int32 kTrailerSizeV23 = 48;
constexpr int32 kEngineIdSize = 32;
const uint8 kUtf8Mark[3] = {0xEF, 0xBB, 0xBF};

uint32 readU32(const uint8* p) {
    return static_cast<uint32>(p[0]) | static_cast<uint32>(p[1]) << 8 | static_cast<uint32>(p[2]) << 16 |
           static_cast<uint32>(p[3]) << 24;
}

uint64 readU64(const uint8* p) {
    return static_cast<uint64>(readU32(p)) | static_cast<uint64>(readU32(p + 4)) << 32;
}

void putU32(std::vector<uint8>& out, uint32 value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8>(value >> (8 * i)));
}

void putU64(std::vector<uint8>& out, uint64 value) {
    for (int i = 0; i < 8; ++i)
        out.push_back(static_cast<uint8>(value >> (8 * i)));
}

// The name field of a record: 7-bit names as they are, others marked and in UTF-8; then a zero.
void putName(std::vector<uint8>& out, const ConstString& name) {
    bool plain = true;
    for (uint32 i = 0; i < name.length(); ++i)
        plain = plain && name.getChar16(i) < 0x80;
    if (plain) {
        for (uint32 i = 0; i < name.length(); ++i)
            out.push_back(static_cast<uint8>(name.getChar16(i)));
    } else {
        out.insert(out.end(), kUtf8Mark, kUtf8Mark + 3);
        const std::string utf8 = toUtf8(name);
        out.insert(out.end(), utf8.begin(), utf8.end());
    }
    out.push_back(0);
}

// Whether every offset and size of the tree fits the 32-bit fields of version 1.
bool fitsVersion1(const FFileArchiveNode* node, int32 depth) {
    if (depth > FFileArchive::kMaxDepth) return true;
    for (CmILink* link = node->getChildren().getFirst(); link; link = link->getNext()) {
        const auto* child = static_cast<const FFileArchiveNode*>(link);
        if (child->isRemoved()) continue;
        const auto* entry = static_cast<const FResourceEntry*>(child);
        if (entry->offset > 0x7FFFFFFF || entry->storedSize > 0x7FFFFFFF || entry->uncompressedSize > 0x7FFFFFFF)
            return false;
        if (child->isFolder() && !fitsVersion1(child, depth + 1)) return false;
    }
    return true;
}

// Records of a folder's children, depth first, leaving out removed entries with their subtrees.
void putRecords(std::vector<uint8>& out, const FFileArchiveNode* folder, int32 version, int32& count, int32 depth) {
    if (depth > FFileArchive::kMaxDepth) return;
    for (CmILink* link = folder->getChildren().getFirst(); link; link = link->getNext()) {
        const auto* entry = static_cast<const FResourceEntry*>(link);
        if (entry->isRemoved()) continue;
        const bool compressed = (entry->flags & FResourceEntry::kCompressed) != 0;
        putU32(out, static_cast<uint32>(entry->flags | FResourceEntry::kNameForm));
        if (version == 3) {
            putU64(out, static_cast<uint64>(entry->offset));
            putU64(out, static_cast<uint64>(entry->storedSize));
            if (compressed) putU64(out, static_cast<uint64>(entry->uncompressedSize));
        } else {
            putU32(out, static_cast<uint32>(entry->offset));
            putU32(out, static_cast<uint32>(entry->storedSize));
            if (compressed) putU32(out, static_cast<uint32>(entry->uncompressedSize));
        }
        putName(out, entry->name);
        ++count;
        if (entry->isFolder()) {
            putRecords(out, entry, version, count, depth + 1);
            putU32(out, FResourceEntry::kFolder | FResourceEntry::kNameForm);
            if (version == 3) {
                putU64(out, 0);
                putU64(out, 0);
            } else {
                putU32(out, 0);
                putU32(out, 0);
            }
            putName(out, String(".."));
            ++count;
        }
    }
}

// Reads the records of a directory held in memory; every field is checked against the bytes there.
class DirectoryReader {
public:
    DirectoryReader(const std::vector<uint8>& bytes, int32 version, FResourceArchive& archive)
        : bytes(bytes), version(version), archive(archive) {}

    // Fills the folder until the count runs out or an end record closes it; false for a bad directory.
    bool readFolder(FResourceEntry* folder, int32& remaining, int32 depth) {
        if (depth > FFileArchive::kMaxDepth) return false;
        while (remaining > 0) {
            IPtr<FResourceEntry> entry(static_cast<FResourceEntry*>(archive.newEntry(false)), false);
            if (!entry || !readRecord(*entry)) return false;
            --remaining;
            if (entry->isFolder()) {
                if (entry->name.compare(String("..")) == 0) return depth > 0; // no end record at the top
                if (!readFolder(entry, remaining, depth + 1)) return false;
            }
            entry->addRef();
            folder->addChild(entry);
        }
        return true;
    }

private:
    bool take(size_t count) const { return position + count <= bytes.size(); }

    bool readNumber(int64& value) {
        if (version == 3) {
            if (!take(8)) return false;
            value = static_cast<int64>(readU64(&bytes[position]));
            position += 8;
        } else {
            if (!take(4)) return false;
            value = static_cast<int32>(readU32(&bytes[position])); // sign-extended
            position += 4;
        }
        return true;
    }

    bool readRecord(FResourceEntry& entry) {
        if (!take(4)) return false;
        entry.flags = static_cast<int32>(readU32(&bytes[position]));
        position += 4;
        if (!readNumber(entry.offset) || !readNumber(entry.storedSize)) return false;
        entry.uncompressedSize = entry.storedSize;
        if ((entry.flags & FResourceEntry::kCompressed) && !readNumber(entry.uncompressedSize)) return false;
        const void* end = std::memchr(bytes.data() + position, 0, bytes.size() - position);
        if (!end) return false;
        const size_t length = static_cast<const uint8*>(end) - (bytes.data() + position);
        const auto* text = reinterpret_cast<const char8*>(bytes.data() + position);
        position += length + 1;
        if (length >= 3 && std::memcmp(text, kUtf8Mark, 3) == 0) {
            std::string utf8(text + 3, length - 3);
            entry.name.assignFromUtf8(utf8.c_str());
        } else {
            entry.name.assignFrom8(text, static_cast<int32>(length));
        }
        if (!entry.name.isWide()) entry.name.toWideString(0);
        if (entry.name.length() > static_cast<uint32>(FResourceArchive::kMaxNameLength))
            entry.name.remove(FResourceArchive::kMaxNameLength, -1);
        return true;
    }

    const std::vector<uint8>& bytes;
    size_t position = 0;
    int32 version;
    FResourceArchive& archive;
};

// Files below a folder entry (removed ones left out).
void countTreeFiles(const FFileArchiveNode* node, int64& count, int32 depth) {
    if (depth > FFileArchive::kMaxDepth) return;
    for (CmILink* link = node->getChildren().getFirst(); link; link = link->getNext()) {
        const auto* child = static_cast<const FFileArchiveNode*>(link);
        if (child->isRemoved()) continue;
        if (child->isFolder())
            countTreeFiles(child, count, depth + 1);
        else
            ++count;
    }
}

// Bytes read whole from a stream position; false when the stream has fewer.
bool readAt(FStream& stream, int64 position, void* buffer, int64 count) {
    if (stream.seek(position, FStreamer::kSeekSet) != position) return false;
    return stream.readRaw(buffer, count) == count;
}

// The decompressing stream over a compressed entry's stored bytes (an FStreamProxy); it names itself as
// FCompressionStream does.
class EntryInflateStream : public FCompressionStream {
public:
    EntryInflateStream(FStream* stored, FCompressionEngine* engine) : FCompressionStream(stored, engine) {}
};

} // namespace

//------------------------------------------------------------------------------------------------------
// FResourceEntry

FResourceEntry::FResourceEntry(bool folder) noexcept : flags(folder ? kFolder : kFile) {}

FResourceEntry::FResourceEntry(const FResourceEntry& other)
    : FFileArchiveNode(other), flags(other.flags), offset(other.offset), storedSize(other.storedSize),
      uncompressedSize(other.uncompressedSize), name(other.name) {}

FResourceEntry::~FResourceEntry() = default;

void FResourceEntry::setName(const ConstString& text) {
    name.assign(text);
    if (!name.isWide()) name.toWideString(0);
}

//------------------------------------------------------------------------------------------------------
// FResourceArchive

FResourceArchive::FResourceArchive(const FResourceArchive& other)
    : FFileArchive(other), engine(other.engine), filter(other.filter), version(other.version) {
    if (engine) engine->addRef();
}

FResourceArchive::~FResourceArchive() {
    if (ownsStream) close();
    if (engine) engine->release();
    engine = nullptr;
}

uint32 FResourceArchive::magicOf(int32 value) {
    switch (value) {
    case 1:
        return readU32(reinterpret_cast<const uint8*>("KRFF"));
    case 2:
        return readU32(reinterpret_cast<const uint8*>("KRF2"));
    case 3:
        return readU32(reinterpret_cast<const uint8*>("KRF3"));
    default:
        return 0;
    }
}

void FResourceArchive::setReportArchiveErrors(bool state) {
    reportErrors() = state;
}

bool FResourceArchive::isReportingArchiveErrors() {
    return reportErrors();
}

FFileArchiveNode* FResourceArchive::newEntry(bool folder) {
    return new (std::nothrow) FResourceEntry(folder);
}

void FResourceArchive::setFilter(IResourceArchivePathFilter* value) {
    filter = value;
}

bool FResourceArchive::setEngine(const FUID* engineId) {
    if (engine) engine->release();
    engine = nullptr;
    if (engineId)
        engine = FCompressionEngine::takeEngine(ComponentHook::createObject(*engineId, true));
    else
        engine =
            FCompressionEngine::takeEngine(ComponentHook::createComponentAt(nullptr, kCompressionEngineCategory, 0));
    return engine != nullptr;
}

bool FResourceArchive::close() {
    if (engine) engine->release();
    engine = nullptr;
    version = 0;
    return FFileArchive::close();
}

bool FResourceArchive::open() {
    if (!FFileArchive::open()) return false;
    stream->byteOrder = FStreamer::kLittleEndian;
    const int64 start = archivePath ? 0 : stream->tell();
    // The file's real length bounds every size and offset read below.
    const int64 size = archiveSize;
    char8 header[kHeaderSize];
    if (start < 0 || size < start + kHeaderSize + kTrailerSizeV1 || !readAt(*stream, start, header, kHeaderSize) ||
        std::memcmp(header, kHeader, kHeaderSize) != 0) {
        close();
        return false;
    }
    uint8 magic[4];
    int32 found = 0;
    if (readAt(*stream, size - 4, magic, 4)) {
        for (int32 v = 1; v <= 3; ++v)
            if (readU32(magic) == magicOf(v)) found = v;
    }
    const int32 trailerSize = found == 1 ? kTrailerSizeV1 : kTrailerSizeV23;
    if (found == 0 || size < start + kHeaderSize + trailerSize) {
        close();
        return false;
    }
    uint8 trailer[kTrailerSizeV23];
    if (!readAt(*stream, size - trailerSize, trailer, trailerSize)) {
        close();
        return false;
    }
    const uint8* numbers = trailer + (found == 1 ? 0 : kEngineIdSize);
    const auto directorySize = static_cast<int32>(readU32(numbers));
    const auto recordCount = static_cast<int32>(readU32(numbers + 4));
    const auto storedTrailerSize = static_cast<int32>(readU32(numbers + 8));
    const int64 directoryStart = size - trailerSize - static_cast<int64>(directorySize);
    // The smallest record: flags, two numbers and the name's zero.
    const int64 smallestRecord = found == 3 ? 21 : 13;
    if (storedTrailerSize != trailerSize || directorySize < 0 || recordCount < 0 ||
        directoryStart < start + kHeaderSize || recordCount > directorySize / smallestRecord) {
        close();
        return false;
    }
    if (found >= 2) {
        char8 idText[kEngineIdSize + 1];
        std::memcpy(idText, trailer, kEngineIdSize);
        idText[kEngineIdSize] = 0;
        FUID id;
        if (id.fromString(idText) && id.isValid() && !setEngine(&id)) {
            // Reporting would show "Resource File Error: Compression not supported!" to the user; the
            // alert belongs to the interface layer, which asks for it through the failure.
            close();
            return false;
        }
    }
    std::vector<uint8> directory;
    try {
        directory.resize(static_cast<size_t>(directorySize));
    } catch (...) {
        close();
        return false;
    }
    if (directorySize > 0 && !readAt(*stream, directoryStart, directory.data(), directorySize)) {
        close();
        return false;
    }
    IPtr<FResourceEntry> top(static_cast<FResourceEntry*>(newEntry(true)), false);
    int32 remaining = recordCount;
    DirectoryReader reader(directory, found, *this);
    if (!top || !reader.readFolder(top, remaining, 0)) {
        close();
        return false;
    }
    top->addRef();
    setRoot(top);
    version = found;
    return true;
}

FStream* FResourceArchive::openStream(FPath* path, int32 mode, int32* errorCode) {
    if (!path || !path->isFile() || !isOpen()) return nullptr;
    FFileArchiveNode* node = findNode(path);
    if (node && node->isRemoved()) return nullptr;
    auto* entry = static_cast<FResourceEntry*>(node);
    if (entry && !(mode & kOpenWrite) && !entry->isFolder() && (entry->flags & FResourceEntry::kCompressed) &&
        !entry->isInCache()) {
        if (entry->offset < 0 || entry->storedSize <= 0) return nullptr;
        IPtr<FStream> stored(openEntryStream(entry), false);
        if (!stored) return nullptr;
        FCompressionStream* inflating = new (std::nothrow) EntryInflateStream(stored, engine);
        if (!inflating) return nullptr;
        // The stated size is only a figure for getStreamSize: nothing is allocated by it.
        const int64 expected = entry->uncompressedSize >= 0 ? entry->uncompressedSize : 0;
        if (!inflating->openDecompression(expected)) {
            inflating->release();
            return nullptr;
        }
        return inflating;
    }
    return FFileArchive::openStream(path, mode, errorCode);
}

int64 FResourceArchive::getStreamSize(FStream* value) {
    // Entry streams of compressed entries answer the size they inflate to.
    if (auto* entryStream = dynamic_cast<EntryInflateStream*>(value)) return entryStream->getExpectedSize();
    return FFileArchive::getStreamSize(value);
}

bool FResourceArchive::create(int32 flags, const FUID* engineId) {
    close();
    if ((flags & kCompress) && !setEngine(engineId)) {
        // Asked to compress without an engine: the archive is written uncompressed.
    }
    if (!archivePath) return false;
    stream = native().createStream(archivePath, kOpenRead | kOpenWrite | kShareRead, nullptr);
    if (!stream) return false;
    ownsStream = true;
    stream->byteOrder = FStreamer::kLittleEndian;
    if (stream->writeRaw(kHeader, kHeaderSize) != kHeaderSize) {
        close();
        return false;
    }
    archiveSize = kHeaderSize;
    setRoot(newEntry(true));
    return root != nullptr;
}

bool FResourceArchive::writeDirectory() {
    return writeDirectoryOf(root);
}

bool FResourceArchive::writeDirectoryOf(FFileArchiveNode* tree) {
    if (!stream || !tree) return false;
    // Version 1 has 32-bit fields: a tree that does not fit them is written as version 3 without engine.
    const int32 written = engine || !fitsVersion1(tree, 0) ? 3 : 1;
    std::vector<uint8> out;
    int32 count = 0;
    putRecords(out, tree, written, count, 0);
    const auto directorySize = static_cast<uint32>(out.size());
    if (written == 3) {
        char8 idText[FUID::kStringSize] = {};
        if (engine) {
            FUID id;
            engine->getId(id);
            id.toString(idText);
        }
        out.insert(out.end(), idText, idText + kEngineIdSize);
    }
    putU32(out, directorySize);
    putU32(out, static_cast<uint32>(count));
    putU32(out, written == 3 ? kTrailerSizeV23 : kTrailerSizeV1);
    putU32(out, magicOf(written));
    const auto total = static_cast<int64>(out.size());
    if (stream->writeRaw(out.data(), total) != total) return false;
    const int64 end = stream->tell();
    if (end > archiveSize) archiveSize = end;
    version = written;
    return true;
}

bool FResourceArchive::writeEntryData(FStream* source, FStream* target, FResourceEntry* entry,
                                      UProgressHook* progress) {
    if (!source || !target || !entry) return false;
    if (target == stream && filter) filter->entryWillBeWritten(this, entry);
    bool compress = false;
    if (engine && !(entry->getNodeFlags() & FFileArchiveNode::kKeepUncompressed)) {
        compress = (engine->getFlags() & FCompressionEngine::kAlwaysCompress) != 0;
        if (!compress) {
            source->seek(0, FStreamer::kSeekSet);
            compress = FCompressionStream::estimateRatio(source, engine, kCompressionLevel) < 1.0f;
        }
    }
    source->seek(0, FStreamer::kSeekSet);
    entry->offset = target->tell();
    entry->flags &= ~FResourceEntry::kCompressed;
    if (compress) {
        if (!FCompressionStream::compressStream(source, target, engine, kCompressionLevel, progress)) return false;
        entry->storedSize = target->tell() - entry->offset;
        entry->uncompressedSize = source->tell();
        entry->flags |= FResourceEntry::kCompressed;
        return true;
    }
    std::vector<uint8> block(kCopyBlock);
    int64 total = 0;
    for (;;) {
        const int64 got = source->readRaw(block.data(), kCopyBlock);
        if (got <= 0) break;
        const int64 put = target->writeRaw(block.data(), got);
        if (put > 0) total += put;
        if (put != got) {
            entry->storedSize = entry->uncompressedSize = total;
            return false;
        }
        if (progress) {
            progress->setValue(static_cast<int32>(total / progress->getScale()));
            if (progress->isCanceled()) {
                entry->storedSize = entry->uncompressedSize = total;
                return false;
            }
        }
    }
    entry->storedSize = entry->uncompressedSize = total;
    return true;
}

bool FResourceArchive::addFolderContents(FPath* folder, FResourceEntry* target, int32 flags, UProgressHook* progress,
                                         uint8& cancel, int32 depth) {
    if (depth > kMaxDepth) return false;
    IPtr<FFileIterator> iterator(native().newIterator(folder, 1), false);
    if (!iterator) return false;
    bool result = true;
    iterator->reset();
    while (FPath* item = iterator->next()) {
        if (cancel) break;
        if (item->isFolder()) {
            if (!(flags & kRecursive)) continue;
            if (filter && !filter->acceptPath(item)) continue;
            IPtr<FResourceEntry> sub(static_cast<FResourceEntry*>(newEntry(true)), false);
            if (!sub) return false;
            sub->setName(item->name());
            IPtr<FPath> subFolder(static_cast<FPath*>(item->clone()), false);
            if (!addFolderContents(subFolder, sub, flags, progress, cancel, depth + 1)) {
                if (cancel) return false;
                result = false;
            }
            int64 files = 0;
            countTreeFiles(sub, files, 0);
            if ((flags & kSkipEmptyFolders) && files == 0) continue;
            sub->addRef();
            target->addChild(sub);
            continue;
        }
        if (filter && !filter->acceptPath(item)) continue;
        FStream* file = native().openStream(item, kOpenRead | kShareRead, nullptr);
        if (!file) {
            result = false;
            continue;
        }
        IPtr<FResourceEntry> entry(static_cast<FResourceEntry*>(newEntry(false)), false);
        bool written = false;
        if (entry) {
            entry->setName(item->name());
            if (progress) progress->setText(entry->name);
            OffsetProgressHook nested(progress);
            written = writeEntryData(file, stream, entry, progress ? &nested : nullptr);
        }
        native().closeStream(file);
        if (!written) {
            if (cancel) return false;
            result = false;
            continue;
        }
        if (entry->storedSize <= 0) continue; // empty files are not taken
        entry->addRef();
        target->addChild(entry);
    }
    return result;
}

bool FResourceArchive::buildFromFolder(FPath* folder, int32 flags, UProgressHook* progress, const FUID* engineId) {
    if (!folder || !create(flags, engineId)) return false;
    uint8 cancel = 0;
    if (progress) {
        int64 total = 0;
        native().countFiles(folder, false, (flags & kRecursive) != 0, &total);
        beginProgress(progress, total, cancel);
    }
    const bool added = addFolderContents(folder, static_cast<FResourceEntry*>(root), flags, progress, cancel, 0);
    const bool written = writeDirectory();
    endProgress(progress);
    return added && written;
}

bool FResourceArchive::copyEntries(FFileArchiveNode* folder, FResourceArchive& target, UProgressHook* progress,
                                   uint8& cancel) {
    for (CmILink* link = folder->getChildren().getFirst(); link; link = link->getNext()) {
        auto* entry = static_cast<FResourceEntry*>(link);
        if (entry->isRemoved()) continue;
        if (cancel || (progress && progress->isCanceled())) return false;
        if (entry->isFolder()) {
            if (!copyEntries(entry, target, progress, cancel)) return false;
            continue;
        }
        IPtr<FPath> path(entry->makeEntryPath(), false);
        FStream* data = path ? openStream(path, kOpenRead | kShareRead, nullptr) : nullptr;
        if (data) {
            if (progress) {
                String text;
                text.printf8("Adding File: %s...", entry->name.text8());
                progress->setText(text);
            }
            const bool written = target.writeEntryData(data, target.stream, entry, nullptr);
            closeStream(data);
            if (progress) progress->step(1);
            if (!written) return false;
        } else {
            bool abort = true;
            if (filter) filter->entryDataMissing(this, entry, abort);
            if (abort) return false;
            // A skipped entry keeps no place in the new file.
            entry->setNodeFlags(entry->getNodeFlags() | FFileArchiveNode::kRemoved);
        }
    }
    return true;
}

bool FResourceArchive::rebuild(int32 flags, FPath* target, UProgressHook* progress) {
    if (!root) return false;
    if ((flags & kRebuildWithDefaultEngine) && !engine) setEngine(nullptr);
    uint8 cancel = 0;
    if (progress) {
        progress->setCancelFlag(&cancel);
        progress->setText(String());
        progress->setMinimum(0);
        int64 files = 0;
        countTreeFiles(root, files, 0);
        progress->setMaximum(static_cast<int32>(files));
        progress->setValue(0);
        progress->begin();
    }
    IPtr<FNPath> destination;
    if (target) {
        destination = IPtr<FNPath>(FNFileSystem::getNativePath(target), false);
    } else if (archivePath) {
        IPtr<FNPath> nativeArchive(FNFileSystem::getNativePath(archivePath), false);
        if (nativeArchive) {
            String name(u"~");
            name.append(archivePath->name());
            destination = IPtr<FNPath>(new (std::nothrow) FNPath(*nativeArchive), false);
            if (destination) {
                destination->setName(name);
                destination->makeUniqueName();
            }
        }
    }
    bool copied = false;
    if (destination) {
        IPtr<FResourceArchive> fresh(new (std::nothrow) FResourceArchive(destination.get()), false);
        FUID id;
        if (engine) engine->getId(id);
        if (fresh && fresh->create(engine ? kCompress : 0, engine && id.isValid() ? &id : nullptr)) {
            fresh->setFilter(filter);
            copied = copyEntries(root, *fresh, progress, cancel);
            fresh->setFilter(nullptr);
            copied = fresh->writeDirectoryOf(root) && copied;
            fresh->close();
        }
    }
    close();
    if (copied && !target) {
        // The old archive is set aside, the new one takes its name, and only then is the old one deleted,
        // so a failed swap leaves the old archive whole.
        IPtr<FNPath> aside(new (std::nothrow) FNPath(*destination), false);
        copied = false;
        if (aside) {
            String asideName(u"~~");
            asideName.append(archivePath->name());
            aside->setName(asideName);
            aside->makeUniqueName();
            const String finalName(archivePath->name());
            IPtr<FNPath> old(FNFileSystem::getNativePath(archivePath), false);
            IPtr<FNPath> moving(old ? new (std::nothrow) FNPath(*old) : nullptr, false);
            if (moving && native().rename(moving, aside->name())) {
                if (native().rename(destination, finalName)) {
                    native().removeFile(moving);
                    copied = true;
                } else {
                    native().rename(moving, finalName);
                    native().removeFile(destination);
                }
            } else {
                native().removeFile(destination);
            }
        }
    } else if (!copied && !target && destination) {
        native().removeFile(destination); // a failed rebuild leaves no temporary behind
    }
    const bool reopened = open();
    endProgress(progress);
    return copied && reopened;
}

//------------------------------------------------------------------------------------------------------
// File type, detector and handler

const FFileType& FResourceArchive::fileType() {
    static const FFileType type("Korvane Resource File", "KRFF", "krf", "krf");
    return type;
}

namespace {

const FFileType* detectResourceFile(const uint8* bytes, int32 count) {
    if (!bytes || count < FResourceArchive::kHeaderSize) return nullptr;
    return std::memcmp(bytes, FResourceArchive::kHeader, FResourceArchive::kHeaderSize) == 0
               ? &FResourceArchive::fileType()
               : nullptr;
}

FFileSystem* openResourceFile(FNPath* file) {
    auto* archive = new (std::nothrow) FResourceArchive(file);
    if (!archive) return nullptr;
    if (!archive->open()) {
        archive->release();
        return nullptr;
    }
    return archive;
}

OneTimeProcedure registration(true, &FResourceArchive::registerFileType, "FResourceArchive", 0);

} // namespace

bool FResourceArchive::registerFileType() {
    static std::once_flag once;
    std::call_once(once, [] {
        FFileType::registerType(&fileType());
        FFileType::addDetector(&detectResourceFile);
        registerVfsHandler(&fileType(), &openResourceFile);
    });
    return true;
}

} // namespace Korvane
