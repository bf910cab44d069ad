#include "base/io/archive/ffilearchive.h"
#include "base/core/text/utf8text.h"

#include "base/core/object/iptr.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/paths/fnpath.h"
#include "base/io/streams/fbufferedstream.h"
#include "base/os/file/osprivatefolder.h"
#include "base/os/file/pathservices.h"

#include <algorithm>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace Korvane {

KR_IMPLEMENT_ABSTRACT_CMOBJECT(FFileArchiveNode, CmILink)

namespace {

FNFileSystem& native() {
    return FNFileSystem::instance();
}

bool isSeparator(char16 c) {
    return c == u'\\' || c == u'/';
}

// The parts of a path's full text between separators (both kinds), empty parts dropped.
std::vector<String> splitPath(const FPath& path) {
    String full;
    path.getFullPath(full);
    std::vector<String> parts;
    const char16* text = full.text16();
    const uint32 length = full.length();
    uint32 start = 0;
    for (uint32 i = 0; i <= length; ++i) {
        if (i == length || isSeparator(text[i])) {
            if (i > start) parts.emplace_back(text + start, static_cast<int32>(i - start));
            start = i + 1;
        }
    }
    return parts;
}

// A name that can be a file or folder name on disk without leaving its folder.
bool isPlainName(const ConstString& name) {
    const uint32 length = name.length();
    if (length == 0) return false;
    for (uint32 i = 0; i < length; ++i) {
        const char16 c = name.getChar16(i);
        if (c == 0 || isSeparator(c)) return false;
    }
    const String dot(u".");
    const String dots(u"..");
    return name.compare(dot) != 0 && name.compare(dots) != 0;
}

void stripTrailingSeparator(String& text) {
    while (text.length() > 1 && isSeparator(text.getChar16(text.length() - 1)))
        text.remove(text.length() - 1, 1);
}

} // namespace

//------------------------------------------------------------------------------------------------------
// FFileArchiveNode

FFileArchiveNode::FFileArchiveNode() noexcept {
    children.setOwnership(true);
}

FFileArchiveNode::FFileArchiveNode(const FFileArchiveNode& other) noexcept
    : CmILink(other), nodeFlags(other.nodeFlags), cacheFile(other.cacheFile) {
    children.setOwnership(true);
    if (cacheFile) cacheFile->addRef();
}

FFileArchiveNode::~FFileArchiveNode() {
    for (CmILink* link = children.getFirst(); link; link = link->getNext())
        static_cast<FFileArchiveNode*>(link)->parent = nullptr;
    children.removeAll();
    if (cacheFile) cacheFile->release();
    cacheFile = nullptr;
}

bool FFileArchiveNode::equals(const CmObject* other) const {
    if (!other || !other->isTypeOf("FFileArchiveNode")) return false;
    const auto* node = static_cast<const FFileArchiveNode*>(other);
    if (node->isFolder() != isFolder()) return false;
    String mine, theirs;
    getName(mine);
    node->getName(theirs);
    return mine.compare(theirs, ConstString::caseInsensitive) == 0;
}

int32 FFileArchiveNode::compare(const CmObject* other) const {
    if (!other || !other->isTypeOf("FFileArchiveNode")) {
        const auto a = reinterpret_cast<std::uintptr_t>(this);
        const auto b = reinterpret_cast<std::uintptr_t>(other);
        return a == b ? 0 : (a > b ? 1 : -1);
    }
    const auto* node = static_cast<const FFileArchiveNode*>(other);
    if (isFolder() != node->isFolder()) return isFolder() ? -1 : 1;
    String mine, theirs;
    getName(mine);
    node->getName(theirs);
    const int32 result = mine.compare(theirs, ConstString::caseInsensitive);
    return result == 0 ? 0 : (result > 0 ? 1 : -1);
}

void FFileArchiveNode::addChild(FFileArchiveNode* child) {
    if (!child) return;
    child->parent = this;
    children.append(child);
}

FFileArchiveNode* FFileArchiveNode::findChild(const ConstString& name, bool foldersOnly) const {
    String childName;
    for (CmILink* link = children.getFirst(); link; link = link->getNext()) {
        auto* child = static_cast<FFileArchiveNode*>(link);
        if (foldersOnly && !child->isFolder()) continue;
        child->getName(childName);
        if (childName.compare(name, ConstString::caseInsensitive) == 0) return child;
    }
    return nullptr;
}

void FFileArchiveNode::setCacheFile(FNPath* file) {
    if (file) file->addRef();
    if (cacheFile) cacheFile->release();
    cacheFile = file;
}

FPath* FFileArchiveNode::makeEntryPath() const {
    String folderText;
    for (const FFileArchiveNode* node = parent; node; node = node->parent) {
        String name;
        node->getName(name);
        name.appendCharWide(u'\\');
        folderText.insertAt(0, name);
    }
    if (!folderText.isWide()) folderText.toWideString(0);
    String name;
    getName(name);
    if (!name.isWide()) name.toWideString(0);
    if (!parent) return new (std::nothrow) FPath(u"", u"\\", FPath::kFolder);
    return new (std::nothrow) FPath(name.text16(), folderText.text16(), isFolder() ? FPath::kFolder : FPath::kFile);
}

bool FFileArchiveNode::hasSafeNames() const {
    String name;
    for (const FFileArchiveNode* node = this; node && node->parent; node = node->parent) {
        node->getName(name);
        if (!isPlainName(name)) return false;
    }
    return true;
}

//------------------------------------------------------------------------------------------------------
// FFileArchiveIterator

FFileArchiveIterator::FFileArchiveIterator(FPath* folder, FFileArchiveNode* node) : FFileIterator(folder), node(node) {
    if (node) node->addRef();
}

FFileArchiveIterator::~FFileArchiveIterator() {
    if (currentPath) currentPath->release();
    if (node) node->release();
}

CmObject* FFileArchiveIterator::clone() const {
    auto* copy = new (std::nothrow) FFileArchiveIterator(folder, node);
    if (!copy) return nullptr;
    copy->position = position;
    copy->started = started;
    if (currentPath) copy->currentPath = static_cast<FPath*>(currentPath->clone());
    return copy;
}

FPath* FFileArchiveIterator::answer(FFileArchiveNode* child) {
    if (currentPath) currentPath->release();
    currentPath = child ? child->makeEntryPath() : nullptr;
    return currentPath;
}

FPath* FFileArchiveIterator::current() {
    if (!node || !started) return nullptr;
    return answer(static_cast<FFileArchiveNode*>(position));
}

FPath* FFileArchiveIterator::next() {
    if (!node) return nullptr;
    if (!started) {
        started = true;
        position = node->getChildren().getFirst();
    } else if (position) {
        position = position->getNext();
    }
    return answer(static_cast<FFileArchiveNode*>(position));
}

void FFileArchiveIterator::reset() {
    started = false;
    position = nullptr;
}

//------------------------------------------------------------------------------------------------------
// FFileArchiveSubStream

FFileArchiveSubStream::FFileArchiveSubStream(FStream* file, int64 windowStart, int64 windowSize, FFileArchive* archive)
    : FStreamProxy(file, windowStart, windowSize), archive(archive) {
    if (archive) archive->addRef();
}

FFileArchiveSubStream::FFileArchiveSubStream(const FFileArchiveSubStream& other)
    : FStreamProxy(other), archive(other.archive) {
    if (archive) archive->addRef();
}

FFileArchiveSubStream::~FFileArchiveSubStream() {
    // The own handle is closed through the native file system; the proxy then drops its reference.
    if (FStream* file = getInner()) {
        file->addRef();
        native().closeStream(file);
    }
    if (archive) archive->release();
    archive = nullptr;
}

CmObject* FFileArchiveSubStream::clone() const {
    return new (std::nothrow) FFileArchiveSubStream(*this);
}

//------------------------------------------------------------------------------------------------------
// OffsetProgressHook

OffsetProgressHook::OffsetProgressHook(UProgressHook* parent)
    : parent(parent), offset(parent ? parent->getValue() : 0) {}

bool OffsetProgressHook::isActive() const {
    return parent && parent->isActive();
}
bool OffsetProgressHook::isCanceled() const {
    return parent && parent->isCanceled();
}
void OffsetProgressHook::begin() {
    if (parent) parent->begin();
}
void OffsetProgressHook::end() {
    if (parent) parent->end();
}
void OffsetProgressHook::setCancelFlag(uint8* flag) {
    if (parent) parent->setCancelFlag(flag);
}
uint8* OffsetProgressHook::getCancelFlag() const {
    return parent ? parent->getCancelFlag() : nullptr;
}
void OffsetProgressHook::setValue(int32 value) {
    if (parent) parent->setValue(value + offset);
}
int32 OffsetProgressHook::getValue() const {
    return parent ? parent->getValue() - offset : 0;
}
int32 OffsetProgressHook::getScale() const {
    return parent ? parent->getScale() : 1;
}

//------------------------------------------------------------------------------------------------------
// FFileArchive: construction

FFileArchive::FFileArchive(FPath* path) : options(kBufferedReading) {
    if (path) archivePath = static_cast<FPath*>(path->clone());
}

FFileArchive::FFileArchive(FStream* stream) : stream(stream) {
    if (stream) stream->addRef();
}

FFileArchive::FFileArchive(const FFileArchive& other)
    : FFileSystem(other), archivePath(other.archivePath), stream(other.stream), root(other.root),
      cacheFolder(other.cacheFolder), options(other.options), archiveSize(other.archiveSize) {
    if (archivePath) archivePath->addRef();
    if (stream) stream->addRef();
    if (root) root->addRef();
    if (cacheFolder) cacheFolder->addRef();
    // The copy shares the stream but leaves closing it to the original; it keeps the cache folder.
    options |= kPersistentCache;
}

FFileArchive::~FFileArchive() {
    if (ownsStream) close();
    setRoot(nullptr);
    if (stream) stream->release();
    stream = nullptr;
    if (archivePath) archivePath->release();
    archivePath = nullptr;
    if (cacheFolder) {
        if (!(options & kPersistentCache) && native().exists(cacheFolder)) native().removeFolder(cacheFolder, true);
        cacheFolder->release();
    }
    cacheFolder = nullptr;
}

void FFileArchive::setRoot(FFileArchiveNode* node) {
    if (root) root->release();
    root = node;
}

void FFileArchive::releaseStream() {
    if (!stream) return;
    if (fileStream) {
        stream->release();
        native().closeStream(fileStream);
        fileStream = nullptr;
    } else if (ownsStream && archivePath) {
        native().closeStream(stream);
    } else {
        stream->release();
    }
    stream = nullptr;
    ownsStream = false;
    archiveSize = -1;
}

void FFileArchive::beginProgress(UProgressHook* progress, int64 total, uint8& cancel) {
    if (!progress) return;
    if (total < 0) total = 0;
    // The largest power of ten an int32 scale holds; a total beyond its reach keeps the range at the top.
    constexpr int32 kMaxScale = 1000000000;
    int32 scale = 1;
    while (total / scale > kMaxProgressValue && scale < kMaxScale)
        scale *= 10;
    progress->setScale(scale);
    progress->setCancelFlag(&cancel);
    progress->setText(String());
    progress->setMinimum(0);
    progress->setMaximum(static_cast<int32>(std::min<int64>(total / scale, kMaxProgressValue)));
    progress->setValue(0);
    progress->begin();
}

void FFileArchive::endProgress(UProgressHook* progress) {
    if (!progress) return;
    progress->end();
    progress->setCancelFlag(nullptr);
}

uint32 FFileArchive::cacheHash(const ConstString& text) {
    uint32 hash = 0;
    const uint32 length = text.length();
    for (uint32 i = 0; i < length; ++i)
        hash = (hash * 64 + text.getChar16(i)) % 65535;
    return hash;
}

void FFileArchive::setCacheFolder(FPath* path) {
    FNPath* folder = path ? FNFileSystem::getNativePath(path) : nullptr;
    if (cacheFolder) cacheFolder->release();
    cacheFolder = folder;
}

FNPath* FFileArchive::getCacheFolder() {
    if (cacheFolder) return cacheFolder;
    String name;
    if (archivePath) {
        name.assign(archivePath->name());
    } else {
        name.assign(String(u"File Archive"));
    }
    if (!name.isWide()) name.toWideString(0);
    if (archivePath && (options & kPersistentCache)) {
        String full;
        archivePath->getFullPath(full);
        String prefix;
        prefix.printf8("(%04X)", cacheHash(full));
        prefix.toWideString(0);
        name.insertAt(0, prefix);
    }
    String base(Os::temporaryFolder().c_str());
    base.toWideString(0);
    stripTrailingSeparator(base);
    base.appendFromWide(u"/~Cache");
    auto* folder = new (std::nothrow) FNPath(name, FNPath(base, FPath::kFolder), FPath::kFolder);
    if (!folder) return nullptr;
    folder->makeValidName(0);
    if (!(options & kPersistentCache)) folder->makeUniqueName();
    cacheFolder = folder;
    return cacheFolder;
}

FNPath* FFileArchive::makeCacheFile(FFileArchiveNode* node, bool create) {
    if (!node || !node->hasSafeNames()) return nullptr;
    FNPath* folder = getCacheFolder();
    if (!folder) return nullptr;
    String text;
    folder->getFullPath(text);
    stripTrailingSeparator(text);
    std::vector<String> names;
    for (FFileArchiveNode* step = node; step && step->getParent(); step = step->getParent()) {
        String name;
        step->getName(name);
        names.push_back(name);
    }
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        text.appendCharWide(u'/');
        text.append(*it);
    }
    if (static_cast<int32>(text.length()) > kMaxCachePathLength) return nullptr;
    if (create) {
        // The cache is private to the user: its parent "~Cache" and the archive's folder are 0700.
        String parentText;
        folder->getFullPath(parentText);
        stripTrailingSeparator(parentText);
        String cacheRoot(folder->folder());
        stripTrailingSeparator(cacheRoot);
        if (Os::createPrivateFolder(toUtf8(cacheRoot).c_str()) != 0) return nullptr;
        if (Os::createPrivateFolder(toUtf8(parentText).c_str()) != 0) return nullptr;
    }
    return new (std::nothrow) FNPath(text, node->isFolder() ? FPath::kFolder : FPath::kFile);
}

//------------------------------------------------------------------------------------------------------
// Finding and making entries

FFileArchiveNode* FFileArchive::findNode(FPath* path) const {
    if (!root || !path) return nullptr;
    const std::vector<String> parts = splitPath(*path);
    FFileArchiveNode* node = root;
    for (const String& part : parts) {
        FFileArchiveNode* child = node->findChild(part);
        if (!child) {
            String trimmed(part);
            if (trimmed.trim()) child = node->findChild(trimmed);
        }
        if (!child) return nullptr;
        node = child;
    }
    return node;
}

FFileArchiveNode* FFileArchive::makeNode(FPath* path) {
    if (!path) return nullptr;
    if (!root) {
        root = newEntry(true);
        if (!root) return nullptr;
    }
    std::vector<String> parts = splitPath(*path);
    const bool isFile = !path->isFolder();
    String fileName;
    if (isFile) {
        if (parts.empty()) return nullptr;
        fileName = parts.back();
        parts.pop_back();
    }
    if (static_cast<int32>(parts.size()) > kMaxDepth) return nullptr;
    FFileArchiveNode* folder = root;
    for (const String& part : parts) {
        FFileArchiveNode* child = folder->findChild(part, true);
        if (!child) {
            child = newEntry(true);
            if (!child) return nullptr;
            child->setName(part);
            folder->addChild(child);
        }
        folder = child;
    }
    if (!isFile) return folder;
    FFileArchiveNode* entry = newEntry(false);
    if (!entry) return nullptr;
    entry->setName(fileName);
    folder->addChild(entry);
    return entry;
}

//------------------------------------------------------------------------------------------------------
// File-system operations

FStream* FFileArchive::createStream(FPath* path, int32 mode, int32* errorCode) {
    if (!path || !path->isFile()) return nullptr;
    FFileArchiveNode* node = findNode(path);
    if (!node) node = makeNode(path);
    if (!node || node->isFolder()) return nullptr;
    IPtr<FNPath> file(makeCacheFile(node, true), false);
    if (!file) return nullptr;
    FStream* result = native().createStream(file, mode, errorCode);
    if (result) node->setNodeFlags((node->getNodeFlags() | FFileArchiveNode::kInCache) & ~FFileArchiveNode::kRemoved);
    return result;
}

FStream* FFileArchive::openStream(FPath* path, int32 mode, int32* errorCode) {
    if (!path || !path->isFile() || !isOpen()) return nullptr;
    FFileArchiveNode* node = findNode(path);
    if (node && node->isRemoved()) return nullptr;
    if (node && (mode & kOpenWrite) && !node->isInCache() && !node->isFolder()) {
        IPtr<FNPath> file(makeCacheFile(node, true), false);
        if (file && copyFile(path, &native(), file, nullptr, true, nullptr)) {
            node->setNodeFlags(node->getNodeFlags() | FFileArchiveNode::kInCache);
            return native().openStream(file, mode, errorCode);
        }
    }
    if (node) {
        if (node->isInCache()) {
            if (node->getCacheFile()) return native().openStream(node->getCacheFile(), mode | kShareRead, errorCode);
            IPtr<FNPath> file(makeCacheFile(node, false), false);
            return file ? native().openStream(file, mode, errorCode) : nullptr;
        }
        if (node->isFolder()) return nullptr;
        if (node->getOffset() >= 0 && node->getStoredSize() > 0) return openEntryStream(node);
        return nullptr;
    }
    if (options & kPersistentCache) {
        FFileArchiveNode* made = makeNode(path);
        if (!made) return nullptr;
        IPtr<FNPath> file(makeCacheFile(made, false), false);
        if (file && native().exists(file)) {
            made->setNodeFlags(made->getNodeFlags() | FFileArchiveNode::kInCache);
            return native().openStream(file, mode, errorCode);
        }
        // Not in the cache after all: the entry made for the look-up goes again.
        if (FFileArchiveNode* parent = made->getParent()) parent->getChildren().removeIdentical(made);
    }
    return nullptr;
}

bool FFileArchive::closeStream(FStream* stream) {
    return native().closeStream(stream);
}

bool FFileArchive::removeFile(FPath* path) {
    FFileArchiveNode* node = findNode(path);
    if (!node) return false;
    if (node->isInCache()) {
        IPtr<FNPath> file(makeCacheFile(node, false), false);
        if (file) native().removeFile(file);
    }
    node->setNodeFlags(node->getNodeFlags() | FFileArchiveNode::kRemoved);
    return true;
}

bool FFileArchive::exists(FPath* path) {
    FFileArchiveNode* node = findNode(path);
    return node && !node->isRemoved();
}

bool FFileArchive::rename(FPath* path, const String& newName) {
    FFileArchiveNode* node = findNode(path);
    if (!node || node->isRemoved()) return false;
    node->setName(newName);
    return true;
}

bool FFileArchive::getFileTimes(FPath* path, CmTime& lastWrite, CmTime& creation) {
    FFileArchiveNode* node = findNode(path);
    if (!node) return false;
    if (node->isInCache()) {
        if (node->getCacheFile()) return native().getFileTimes(node->getCacheFile(), lastWrite, creation);
        IPtr<FNPath> file(makeCacheFile(node, false), false);
        return file && native().getFileTimes(file, lastWrite, creation);
    }
    return archivePath && native().getFileTimes(archivePath, lastWrite, creation);
}

int64 FFileArchive::getStreamSize(FStream* stream) {
    if (!stream) return 0;
    if (stream->isTypeOf("FFileStream")) return native().getStreamSize(stream);
    if (stream->isTypeOf("FStreamProxy")) return static_cast<FStreamProxy*>(stream)->getWindowSize();
    return 0;
}

int64 FFileArchive::getFileSize(FPath* path) {
    FFileArchiveNode* node = findNode(path);
    if (!node) return 0;
    if (node->isInCache()) {
        if (node->getCacheFile()) return native().getFileSize(node->getCacheFile());
        IPtr<FNPath> file(makeCacheFile(node, false), false);
        return file ? native().getFileSize(file) : 0;
    }
    return node->isFolder() ? 0 : node->getStoredSize();
}

FFileIterator* FFileArchive::newIterator(FPath* folder, uint8 /*option*/) {
    FFileArchiveNode* node = findNode(folder);
    if (!node || !node->isFolder()) return nullptr;
    return new (std::nothrow) FFileArchiveIterator(folder, node);
}

//------------------------------------------------------------------------------------------------------
// Archive operations

bool FFileArchive::buildFromFolder(FPath*, int32, UProgressHook*, const FUID*) {
    return false;
}

bool FFileArchive::open() {
    if (!archivePath) {
        if (stream) {
            const int64 keep = stream->tell();
            archiveSize = stream->seek(0, FStreamer::kSeekEnd);
            stream->seek(keep, FStreamer::kSeekSet);
        }
        return stream != nullptr;
    }
    if (stream) close();
    stream = native().openStream(archivePath, kOpenRead | kShareRead, nullptr);
    if (!stream) return false;
    ownsStream = true;
    if (options & kBufferedReading) {
        // Reads go through a 4,096-byte block buffer; the file stays held for closing natively.
        if (auto* buffered = new (std::nothrow) FBufferedStream(stream, kReadBufferSize)) {
            fileStream = stream;
            stream = buffered;
        }
    }
    archiveSize = stream->seek(0, FStreamer::kSeekEnd);
    stream->seek(0, FStreamer::kSeekSet);
    return true;
}

bool FFileArchive::rebuild(int32, FPath*, UProgressHook*) {
    return false;
}

bool FFileArchive::close() {
    if (archivePath) releaseStream();
    setRoot(nullptr);
    return true;
}

bool FFileArchive::isOpen() const {
    return stream != nullptr;
}

bool FFileArchive::attachUnpackedFolder(bool createMissing) {
    if (!archivePath) return false;
    IPtr<FNPath> nativeArchive(FNFileSystem::getNativePath(archivePath), false);
    if (!nativeArchive) return false;
    IPtr<FNPath> folder(new (std::nothrow) FNPath(*nativeArchive), false);
    if (!folder) return false;
    String bare;
    archivePath->getNameWithoutExtension(bare);
    folder->makeFolderPath();
    folder->descendTo(bare, FPath::kFolder);
    if (!native().exists(folder)) return false;

    // Walks the unpacked folder with an explicit stack; entry paths are the relative folder texts.
    struct Step {
        IPtr<FPath> nativeFolder;
        String entryFolder;
    };
    std::vector<Step> pending;
    pending.push_back({IPtr<FPath>(folder), String(u"\\")});
    while (!pending.empty()) {
        Step step = pending.back();
        pending.pop_back();
        IPtr<FFileIterator> iterator(native().newIterator(step.nativeFolder, 1), false);
        if (!iterator) continue;
        iterator->reset();
        while (FPath* item = iterator->next()) {
            String name(item->name());
            if (item->isFolder()) {
                if (pending.size() >= static_cast<size_t>(kMaxDepth) * 64) continue;
                String sub(step.entryFolder);
                sub.append(name);
                sub.appendCharWide(u'\\');
                pending.push_back({IPtr<FPath>(static_cast<FPath*>(item->clone()), false), sub});
                continue;
            }
            if (!name.isWide()) name.toWideString(0);
            String entryFolder(step.entryFolder);
            if (!entryFolder.isWide()) entryFolder.toWideString(0);
            FPath entryPath(name.text16(), entryFolder.text16(), FPath::kFile);
            FFileArchiveNode* node = findNode(&entryPath);
            if (!node && createMissing) node = makeNode(&entryPath);
            if (!node || node->isFolder()) continue;
            IPtr<FNPath> file(FNFileSystem::getNativePath(item), false);
            if (!file) continue;
            IPtr<FNPath> own(new (std::nothrow) FNPath(*file), false);
            node->setCacheFile(own);
            node->setNodeFlags(node->getNodeFlags() | FFileArchiveNode::kInCache);
        }
    }
    return true;
}

bool FFileArchive::extractFile(FPath* entry, FPath* targetFolder, UProgressHook* progress) {
    FFileArchiveNode* node = findNode(entry);
    if (!node || node->isFolder() || node->isRemoved() || !node->hasSafeNames()) return false;
    IPtr<FNPath> folder(FNFileSystem::getNativePath(targetFolder), false);
    if (!folder) return false;
    String name;
    node->getName(name);
    FNPath target(name, *folder, FPath::kFile);
    return copyFile(entry, &native(), &target, progress, true, nullptr) != nullptr;
}

bool FFileArchive::extractInto(FFileArchiveNode* folder, FNPath& target, UProgressHook* progress, uint8& cancel) {
    for (CmILink* link = folder->getChildren().getFirst(); link; link = link->getNext()) {
        if (cancel) return true;
        auto* child = static_cast<FFileArchiveNode*>(link);
        if (child->isRemoved()) continue;
        // Names that would leave the target folder are refused.
        if (!child->hasSafeNames()) return false;
        String name;
        child->getName(name);
        if (child->isFolder()) {
            FNPath sub(name, target, FPath::kFolder);
            if (!native().createFolder(&sub)) return false;
            if (!extractInto(child, sub, progress, cancel)) return false;
            continue;
        }
        if (progress) progress->setText(name);
        IPtr<FPath> entryPath(child->makeEntryPath(), false);
        if (!entryPath) return false;
        OffsetProgressHook nested(progress);
        if (!extractFile(entryPath, &target, progress ? &nested : nullptr)) return cancel != 0;
    }
    return true;
}

namespace {

void countBelow(FFileArchiveNode* folder, int64& total, int32 depth) {
    if (depth > FFileArchive::kMaxDepth) return;
    for (CmILink* link = folder->getChildren().getFirst(); link; link = link->getNext()) {
        auto* child = static_cast<FFileArchiveNode*>(link);
        if (child->isFolder())
            countBelow(child, total, depth + 1);
        else if (const int64 size = child->getUncompressedSize(); size > 0)
            // Sizes come from the archive file: the sum saturates rather than overflows.
            total = size > std::numeric_limits<int64>::max() - total ? std::numeric_limits<int64>::max() : total + size;
    }
}

} // namespace

bool FFileArchive::extractFolder(FPath* entryFolder, FPath* targetFolder, UProgressHook* progress) {
    if (!entryFolder || !entryFolder->isFolder()) return false;
    FFileArchiveNode* node = findNode(entryFolder);
    if (!node || !node->isFolder()) return false;
    IPtr<FNPath> target(FNFileSystem::getNativePath(targetFolder), false);
    if (!target) return false;
    FNPath destination(*target);
    if (node->getParent()) {
        if (!node->hasSafeNames()) return false;
        String name;
        node->getName(name);
        destination = FNPath(name, *target, FPath::kFolder);
        if (!native().createFolder(&destination)) return false;
    }
    uint8 cancel = 0;
    if (progress) {
        int64 total = 0;
        countBelow(node, total, 0);
        beginProgress(progress, total, cancel);
    }
    const bool result = extractInto(node, destination, progress, cancel);
    endProgress(progress);
    return result;
}

bool FFileArchive::setEntryFile(FPath* entry, FPath* file) {
    FFileArchiveNode* node = findNode(entry);
    if (!node) node = makeNode(entry);
    if (!node) return false;
    IPtr<FNPath> nativeFile(FNFileSystem::getNativePath(file), false);
    IPtr<FNPath> own(nativeFile ? new (std::nothrow) FNPath(*nativeFile) : nullptr, false);
    node->setCacheFile(own);
    node->setNodeFlags(node->getNodeFlags() | FFileArchiveNode::kInCache);
    return true;
}

FFileArchiveNode* FFileArchive::newEntry(bool) {
    return nullptr;
}

FStream* FFileArchive::openEntryStream(FFileArchiveNode* entry) {
    if (!entry || !stream) return nullptr;
    const int64 offset = entry->getOffset();
    const int64 size = entry->getStoredSize();
    // The window must lie inside the archive as it is on disk.
    if (offset < 0 || size <= 0 || (archiveSize >= 0 && (offset > archiveSize || size > archiveSize - offset)))
        return nullptr;
    if ((options & kOwnFileHandles) && archivePath) {
        FStream* file = native().openStream(archivePath, kOpenRead | kShareRead, nullptr);
        if (!file) return nullptr;
        auto* sub = new (std::nothrow) FFileArchiveSubStream(file, offset, size, this);
        file->release(); // the proxy holds its own reference and closes the handle
        return sub;
    }
    return new (std::nothrow) FStreamProxy(stream, offset, size);
}

void FFileArchive::dump(String& out) const {
    struct Walker {
        static void walk(const FFileArchiveNode* node, int32 depth, String& out) {
            if (depth > kMaxDepth) return;
            String line;
            line.appendChar8('\t', depth);
            String name;
            node->getName(name);
            if (node->isFolder()) {
                String text;
                text.printf8("<%s>\n", node->getParent() ? toUtf8(name).c_str() : "root");
                line.append(text);
                out.append(line);
                for (CmILink* link = node->getChildren().getFirst(); link; link = link->getNext())
                    walk(static_cast<const FFileArchiveNode*>(link), depth + 1, out);
            } else {
                String text;
                text.printf8("\"%s\" size = %I64d Bytes, offset = %I64d\n", toUtf8(name).c_str(), node->getStoredSize(),
                             node->getOffset());
                line.append(text);
                out.append(line);
            }
        }
    };
    if (root) Walker::walk(root, 0, out);
}

} // namespace Korvane
