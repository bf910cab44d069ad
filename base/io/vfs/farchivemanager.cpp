#include "base/io/vfs/farchivemanager.h"

#include "base/core/collections/cmcontainer.h"
#include "base/io/files/ffileiterator.h"
#include "base/io/files/ffilesystem.h"
#include "base/io/paths/fnpath.h"
#include "base/io/paths/fpath.h"
#include "base/io/vfs/pathsteps.h"

#include <array>
#include <mutex>
#include <new>

namespace Korvane {

namespace {

using Text = std::u16string;

constexpr char16 kSeparatorText[] = u"://";
constexpr size_t kSeparatorLength = 3;
constexpr char16 kDoubleSeparator[] = u"//";

// Prefixes that mark a path as lying in a virtual-file-system location, tested in this order.
constexpr const char16* kVirtualPrefixes[] = {u"qevsound:", u"fendrix:", u"krf:", u"vfs:", u"archive:"};

Text toText(const ConstString& text) {
    String wide(text);
    wide.toWideString();
    const char16* chars = wide.text16();
    return chars ? Text(chars, wide.length()) : Text();
}

String toString(const Text& text) {
    return String(text.c_str(), static_cast<int32>(text.size()));
}

Text upper(Text text) {
    for (char16& c : text)
        c = ConstString::toUpperWide(c);
    return text;
}

Text lower(Text text) {
    for (char16& c : text)
        c = ConstString::toLowerWide(c);
    return text;
}

bool startsWithNoCase(const Text& text, const Text& prefix) {
    return text.size() >= prefix.size() && upper(text.substr(0, prefix.size())) == upper(prefix);
}

// The scheme and identifier rules examine the full text, so that a root text split into a folder
// "qevsound://" and a name "ABCD" is still recognised.
Text fullText(const FPath& path) {
    return toText(path.getFullPathText());
}

// Scheme rule on a text: the separator begins at index 1 to 12, no '/' before it, and the scheme does
// not end with a colon. Answers the separator's index or npos.
size_t findScheme(const Text& text) {
    const size_t at = text.find(kSeparatorText);
    if (at == Text::npos || at < 1 || at > static_cast<size_t>(FArchiveManager::kMaxSchemeLength)) return Text::npos;
    if (text.find(u'/') < at) return Text::npos;
    if (text[at - 1] == u':') return Text::npos;
    return at;
}

bool schemeOfText(const Text& text, Text& scheme) {
    const size_t at = findScheme(text);
    if (at == Text::npos) return false;
    scheme = text.substr(0, at);
    return true;
}

// Identifier rule: after the separator up to the next '/' or the end; not empty.
bool identifierOfText(const Text& text, Text& identifier) {
    const size_t at = findScheme(text);
    if (at == Text::npos) return false;
    const size_t begin = at + kSeparatorLength;
    const size_t end = std::min(text.find(u'/', begin), text.size());
    if (end <= begin) return false;
    identifier = upper(text.substr(begin, end - begin));
    return true;
}

// The "vfs" rule on a folder text "vfs:" "//" archive-file "//" inner-path. Answers the index of the
// double separator that ends the archive part, or npos when the text is refused.
size_t vfsIdentifier(const Text& text, Text& identifier) {
    const size_t b = text.find(kDoubleSeparator);
    if (b == Text::npos || b == 0) return Text::npos;
    size_t d = text.find(kDoubleSeparator, b + 2);
    if (d == b + 2) d = text.find(kDoubleSeparator, b + 4);
    const size_t e = text.rfind(kDoubleSeparator);
    // The archive file's own leading '/' touches the first double separator ("vfs:///media/x.aaf"):
    // the closing double separator must stand apart from the opening one.
    if (e == Text::npos || e < b + 2) return Text::npos;
    identifier = e == d ? text.substr(b + 2, e - b - 2) : text.substr(0, e);
    if (identifier.empty()) return Text::npos;
    return e;
}

bool isVfsScheme(const Text& scheme) {
    return scheme == u"vfs";
}

// Resolves "." and ".." steps of a path inside an archive (beginning with '/'); false when a ".." would
// climb above the archive's root.
bool normaliseEntryText(const Text& text, Text& result) {
    std::vector<Text> parts;
    if (!resolvePathSteps(text, parts)) return false;
    result.clear();
    for (const Text& part : parts)
        result += u'/' + part;
    // A folder path keeps its trailing separator.
    if (!parts.empty() && text.size() > 1 && text.back() == u'/') result += u'/';
    if (result.empty()) result = u"/";
    return true;
}

int hexValue(char16 c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// 32 hexadecimal digits as 16 bytes; false for anything else.
bool readUid(const Text& text, std::array<uint8, 16>& result) {
    if (text.size() != 32) return false;
    std::array<uint8, 16> parsed{};
    for (size_t i = 0; i < 16; ++i) {
        const int high = hexValue(text[2 * i]);
        const int low = hexValue(text[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        parsed[i] = static_cast<uint8>(high * 16 + low);
    }
    result = parsed;
    return true;
}

// Identifiers name the same archive: the same 16-byte identifier, or (for identifiers that are not
// 16-byte identifiers, which would all read as zeros) the same text ignoring case.
bool sameIdentifier(const Text& a, const Text& b) {
    std::array<uint8, 16> first{}, second{};
    const bool firstIsUid = readUid(a, first);
    const bool secondIsUid = readUid(b, second);
    if (firstIsUid && secondIsUid) return first == second;
    return !firstIsUid && !secondIsUid && upper(a) == upper(b);
}

// Percent-decoding of a URL text: %XX byte sequences are read as UTF-8; a malformed escape stays as it is.
Text percentDecode(const Text& text) {
    if (text.find(u'%') == Text::npos) return text;
    Text result;
    std::string bytes;
    auto flush = [&]() {
        if (bytes.empty()) return;
        String decoded;
        decoded.assignFromUtf8(bytes.c_str());
        result += toText(decoded);
        bytes.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 && hexValue(text[i + 2]) >= 0) {
            const int value = hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]);
            if (value != 0) {
                bytes.push_back(static_cast<char>(value));
                i += 2;
                continue;
            }
        }
        flush();
        result.push_back(text[i]);
    }
    flush();
    return result;
}

FArchiveManager* instancePointer = nullptr;
std::mutex instanceMutex;

PluginArchiveServices pluginServices;
std::mutex servicesMutex;

PluginArchiveServices currentServices() {
    std::lock_guard<std::mutex> guard(servicesMutex);
    return pluginServices;
}

} // namespace

//------------------------------------------------------------------------------------------------------
// ArchiveEntry

ArchiveEntry::ArchiveEntry(FFileSystem* fileSystem, const ConstString& scheme, const ConstString& identifier)
    : scheme(scheme),
      identifier(toString(isVfsScheme(toText(scheme)) ? toText(identifier) : upper(toText(identifier)))),
      fileSystem(fileSystem) {
    if (fileSystem) fileSystem->addRef();
}

ArchiveEntry::ArchiveEntry(const ArchiveEntry& other)
    : CmObject(other), scheme(other.scheme), identifier(other.identifier), fileSystem(other.fileSystem),
      mountCount(other.mountCount) {
    if (fileSystem) fileSystem->addRef();
}

ArchiveEntry::~ArchiveEntry() {
    if (fileSystem) fileSystem->release();
}

CmObject* ArchiveEntry::clone() const {
    return new (std::nothrow) ArchiveEntry(*this);
}

//------------------------------------------------------------------------------------------------------
// FArchiveManager: path rules

const char16 FArchiveManager::kSeparator[] = u"://";

FPath* FArchiveManager::toArchivePath(FPath* path) {
    if (!path) return nullptr;
    if (!path->isTypeOf("FUrl", true)) {
        path->addRef();
        return path;
    }
    const String text = toString(percentDecode(fullText(*path)));
    return new (std::nothrow) FPath(text.text16(), nullptr, FPath::kFile);
}

bool FArchiveManager::getArchiveScheme(FPath* path, String& scheme) {
    IPtr<FPath> converted(toArchivePath(path), false);
    if (!converted || (converted->folder().isEmpty() && converted->name().isEmpty())) return false;
    Text found;
    if (!schemeOfText(fullText(*converted), found)) return false;
    scheme = toString(found);
    return true;
}

bool FArchiveManager::getArchiveId(FPath* path, String& identifier) {
    String scheme;
    if (!getArchiveScheme(path, scheme)) return false;
    Text found;
    if (isVfsScheme(toText(scheme))) {
        if (vfsIdentifier(toText(path->folder()), found) == Text::npos) return false;
    } else {
        IPtr<FPath> converted(toArchivePath(path), false);
        if (!converted || !identifierOfText(fullText(*converted), found)) return false;
    }
    identifier = toString(found);
    return true;
}

bool FArchiveManager::getArchiveRootText(FPath* path, String& rootText) {
    String scheme;
    if (!getArchiveScheme(path, scheme)) return false;
    Text root = toText(scheme) + kSeparatorText;
    if (toText(scheme) != u"file") {
        String identifier;
        if (!getArchiveId(path, identifier)) return false;
        root += toText(identifier);
    }
    rootText = toString(root);
    return true;
}

FPath* FArchiveManager::getArchiveEntryPath(FPath* path) {
    String rootString;
    if (!getArchiveRootText(path, rootString)) return nullptr;
    IPtr<FPath> converted(toArchivePath(path), false);
    if (!converted) return nullptr;
    const Text full = fullText(*converted);
    const Text root = toText(rootString);
    if (!startsWithNoCase(full, root)) return nullptr;
    Text entry;
    String scheme;
    getArchiveScheme(path, scheme);
    if (isVfsScheme(toText(scheme))) {
        // The plug-in archive file system takes the whole text; only its inner path is checked.
        Text identifier;
        const size_t end = vfsIdentifier(toText(path->folder()), identifier);
        Text inner;
        if (end == Text::npos || !normaliseEntryText(u"/" + full.substr(std::min(end + 2, full.size())), inner)) {
            return nullptr;
        }
        entry = full;
    } else {
        Text rest = full.substr(root.size());
        if (rest.empty()) rest = u"/";
        if (rest[0] != u'/' || !normaliseEntryText(rest, entry)) return nullptr;
    }
    return new (std::nothrow) FPath(ConstString(toString(entry)), converted->getType());
}

bool FArchiveManager::isArchiveRoot(FPath* path) {
    IPtr<FPath> converted(toArchivePath(path), false);
    return converted && isArchiveRootText(converted->getFullPathText());
}

bool FArchiveManager::isArchiveRootText(const ConstString& constText) {
    const Text text = toText(constText);
    const size_t at = findScheme(text);
    if (at == Text::npos) return false;
    const size_t begin = at + kSeparatorLength;
    const size_t slash = text.find(u'/', begin);
    if (slash == Text::npos) return text.size() > begin;
    return slash > begin && slash + 1 == text.size();
}

bool FArchiveManager::hasVirtualFileSystemPrefix(const ConstString& constText) {
    const Text text = toText(constText);
    for (const char16* prefix : kVirtualPrefixes) {
        if (text.compare(0, Text(prefix).size(), prefix) == 0) return true;
    }
    return false;
}

bool isVirtualFileSystemPath(FPath* path) {
    return path && FArchiveManager::hasVirtualFileSystemPrefix(path->getFullPathText());
}

bool FArchiveManager::isPlainFilePath(FPath* path) {
    if (!path) return true;
    if (fullText(*path).compare(0, 4, u"vfs:") != 0) return true;
    String extension;
    if (!path->getExtension(extension)) return true;
    const Text ext = toText(extension);
    return ext != u"aaf" && ext != u"mxf";
}

//------------------------------------------------------------------------------------------------------
// FArchiveManager: instance

FArchiveManager::FArchiveManager() = default;

FArchiveManager::~FArchiveManager() {
    for (auto& bucket : buckets) {
        for (Slot& slot : bucket)
            slot.entry->release();
        bucket.clear();
    }
}

CmObject* FArchiveManager::clone() const {
    return new (std::nothrow) FArchiveManager;
}

FArchiveManager& FArchiveManager::instance() {
    std::lock_guard<std::mutex> guard(instanceMutex);
    if (!instancePointer) instancePointer = new FArchiveManager;
    return *instancePointer;
}

void FArchiveManager::releaseInstance() {
    FArchiveManager* old;
    {
        std::lock_guard<std::mutex> guard(instanceMutex);
        old = instancePointer;
        instancePointer = nullptr;
    }
    if (old) old->release();
}

void FArchiveManager::installPluginArchiveServices(const PluginArchiveServices* services) {
    std::lock_guard<std::mutex> guard(servicesMutex);
    pluginServices = services ? *services : PluginArchiveServices{};
}

PluginArchiveServices FArchiveManager::installedPluginArchiveServices() {
    return currentServices();
}

uint32 FArchiveManager::bucketOf(const String& key) {
    uint32 h = 0;
    const uint32 length = key.length();
    for (uint32 i = 0; i < length; ++i)
        h = (key.charAt(i) + 64 * h) % kBucketCount;
    return h;
}

ArchiveEntry* FArchiveManager::lookup(const ConstString& identifier) const {
    const Text given = toText(identifier);
    for (const Text& key : {given, upper(given), lower(given)}) {
        const String keyString = toString(key);
        for (const Slot& slot : buckets[bucketOf(keyString)]) {
            if (toText(slot.key) == key) return slot.entry;
        }
    }
    return nullptr;
}

template <typename Visit> void FArchiveManager::forEachLocked(Visit visit) const {
    for (const auto& bucket : buckets) {
        for (const Slot& slot : bucket) {
            if (!visit(slot.entry)) return;
        }
    }
}

void FArchiveManager::removeLocked(ArchiveEntry* entry) {
    for (auto& bucket : buckets) {
        for (auto it = bucket.begin(); it != bucket.end(); ++it) {
            if (it->entry == entry) {
                bucket.erase(it);
                return;
            }
        }
    }
}

bool FArchiveManager::mountLocked(FFileSystem* fileSystem, const ConstString& scheme, const ConstString& identifier) {
    if (!fileSystem || scheme.isEmpty() || identifier.isEmpty()) return false;
    if (ArchiveEntry* existing = lookup(identifier)) {
        ++existing->mountCount;
        return true;
    }
    auto* entry = new (std::nothrow) ArchiveEntry(fileSystem, scheme, identifier);
    if (!entry) return false;
    entry->mountCount = 1;
    buckets[bucketOf(entry->identifier)].push_back(Slot{entry->identifier, entry});
    return true;
}

IPtr<FFileSystem> FArchiveManager::findArchive(FPath* path) {
    IPtr<FPath> converted(toArchivePath(path), false);
    if (!converted) return {};
    String identifier;
    if (!getArchiveId(converted, identifier)) return {};
    LockGuard guard(lock);
    if (ArchiveEntry* entry = lookup(identifier)) return IPtr<FFileSystem>(entry->fileSystem);
    String scheme;
    if (!getArchiveScheme(converted, scheme) || !isVfsScheme(toText(scheme))) return {};
    const PluginArchiveServices services = currentServices();
    if (!services.createPluginArchiveFileSystem) return {};
    IPtr<FNPath> archiveFile(new (std::nothrow) FNPath(identifier, FPath::kFile), false);
    if (!archiveFile) return {};
    IPtr<FFileSystem> created(services.createPluginArchiveFileSystem(archiveFile), false);
    if (!created || !mountLocked(created, scheme, identifier)) return {};
    return created;
}

int32 FArchiveManager::isInArchive(FPath* path) {
    IPtr<FFileSystem> fileSystem = findArchive(path);
    return fileSystem ? fileSystem->isInArchive(path) : 0;
}

FFileIterator* FArchiveManager::newArchiveIterator(FPath* path) {
    IPtr<FPath> converted(toArchivePath(path), false);
    if (!converted) return nullptr;
    String identifier;
    if (!getArchiveId(converted, identifier)) return nullptr;
    LockGuard guard(lock);
    ArchiveEntry* entry = lookup(identifier);
    if (!entry) return nullptr;
    IPtr<FPath> entryPath(getArchiveEntryPath(converted), false);
    if (!entryPath) return nullptr;
    if (isVfsScheme(toText(entry->scheme))) return entry->fileSystem->newIterator(entryPath, 1);
    const PluginArchiveServices services = currentServices();
    if (!services.newUrlWrapperIterator) return nullptr;
    const String rootText = toString(toText(entry->scheme) + kSeparatorText + toText(entry->identifier));
    return services.newUrlWrapperIterator(entry->fileSystem, entryPath, rootText);
}

bool FArchiveManager::mount(FFileSystem* fileSystem, const ConstString& scheme, const ConstString& identifier) {
    LockGuard guard(lock);
    return mountLocked(fileSystem, scheme, identifier);
}

bool FArchiveManager::mountWithUid(FFileSystem* fileSystem, const ConstString& scheme, const uint8 identifier[16]) {
    if (!identifier) return false;
    static constexpr char8 kDigits[] = "0123456789ABCDEF";
    char16 text[33] = {};
    for (int i = 0; i < 16; ++i) {
        text[2 * i] = static_cast<char16>(kDigits[identifier[i] >> 4]);
        text[2 * i + 1] = static_cast<char16>(kDigits[identifier[i] & 15]);
    }
    return mount(fileSystem, scheme, ConstString(text));
}

bool FArchiveManager::unmount(const ConstString& scheme, const ConstString& identifier, bool force) {
    const Text wanted = toText(identifier);
    const Text schemeText = toText(scheme);
    ArchiveEntry* removed = nullptr;
    bool matched = false;
    {
        LockGuard guard(lock);
        forEachLocked([&](ArchiveEntry* entry) {
            if (!sameIdentifier(toText(entry->identifier), wanted) || toText(entry->scheme) != schemeText) return true;
            matched = true;
            if (entry->mountCount <= 1 || force) {
                removed = entry;
            } else {
                --entry->mountCount;
            }
            return false;
        });
        if (removed) removeLocked(removed);
    }
    // The file system is released outside the lock: its destruction may reach other archives.
    if (removed) removed->release();
    return matched && removed;
}

bool FArchiveManager::unmountFileSystem(FFileSystem* fileSystem) {
    ArchiveEntry* removed = nullptr;
    {
        LockGuard guard(lock);
        forEachLocked([&](ArchiveEntry* entry) {
            if (entry->fileSystem != fileSystem) return true;
            removed = entry;
            return false;
        });
        if (removed) removeLocked(removed);
    }
    if (removed) removed->release();
    return removed != nullptr;
}

bool FArchiveManager::isMounted(FPath* path) {
    IPtr<FPath> converted(toArchivePath(path), false);
    String identifier;
    if (!converted || !getArchiveId(converted, identifier)) return false;
    LockGuard guard(lock);
    return lookup(identifier) != nullptr;
}

bool FArchiveManager::isMountedText(const ConstString& text) {
    const Text whole = toText(text);
    const size_t at = whole.find(kSeparatorText);
    if (at == Text::npos) return false;
    const size_t begin = at + kSeparatorLength;
    const size_t end = std::min(whole.find(u'/', begin), whole.size());
    if (end <= begin) return false;
    LockGuard guard(lock);
    return lookup(toString(whole.substr(begin, end - begin))) != nullptr;
}

FNPath* FArchiveManager::getRootFolder(const ConstString& identifier) {
    String rootText;
    {
        LockGuard guard(lock);
        ArchiveEntry* entry = lookup(identifier);
        if (!entry) return nullptr;
        rootText = toString(toText(entry->scheme) + kSeparatorText + toText(entry->identifier));
    }
    return new (std::nothrow) FNPath(rootText, FPath::kFolder);
}

void FArchiveManager::collectRootFolders(CmContainer& container) {
    std::vector<String> texts;
    {
        LockGuard guard(lock);
        forEachLocked([&](ArchiveEntry* entry) {
            const Text scheme = toText(entry->scheme);
            const Text identifier = toText(entry->identifier);
            if (isVfsScheme(scheme)) {
                if (identifier.compare(0, 3, u"vfs") == 0) texts.push_back(entry->identifier);
            } else {
                texts.push_back(toString(scheme + kSeparatorText + identifier));
            }
            return true;
        });
    }
    for (const String& text : texts) {
        auto* folder = new (std::nothrow) FNPath(text, FPath::kFolder);
        if (folder && !container.add(folder)) folder->release();
    }
}

void FArchiveManager::dropIdleArchives() {
    const PluginArchiveServices services = currentServices();
    if (!services.terminateIfIdle) return;
    for (;;) {
        ArchiveEntry* removed = nullptr;
        {
            LockGuard guard(lock);
            forEachLocked([&](ArchiveEntry* entry) {
                if (entry->mountCount > 1 || !services.terminateIfIdle(entry->fileSystem)) return true;
                removed = entry;
                return false;
            });
            if (removed) removeLocked(removed);
        }
        if (!removed) return;
        removed->release();
    }
}

int32 FArchiveManager::countEntries() {
    LockGuard guard(lock);
    int32 count = 0;
    for (const auto& bucket : buckets)
        count += static_cast<int32>(bucket.size());
    return count;
}

} // namespace Korvane
