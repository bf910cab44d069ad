#include "base/io/preferences/preferencesfile.h"

#include "base/core/attributes/fattributes.h"
#include "base/core/attributes/streamattributesarchive.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/xml/attributes/xmlattributesarchive.h"

#include <cstring>

namespace Korvane {

namespace {

constexpr char8 kMagic[4] = {'K', 'P', 'R', 'F'};
// A preferences file larger than this is not read.
constexpr int64 kMaxFileSize = 64 * 1024 * 1024;

PreferencesFile::Writer currentWriter = &PreferencesFile::writeXml;
PreferencesFile::Reader currentReader = &PreferencesFile::readXml;
PreferencesFile::WriteStreamFilter writeFilter = nullptr;

bool writeAll(FStream& stream, const void* data, int64 size) {
    return stream.writeRaw(data, size) == size;
}

} // namespace

PreferencesFile::PreferencesFile(const FNPath& folder, const char8* name) : folder(folder), name(name ? name : "") {}

void PreferencesFile::setFormat(Writer writer, Reader reader) {
    currentWriter = writer ? writer : &writeXml;
    currentReader = reader ? reader : &readXml;
}

void PreferencesFile::setWriteStreamFilter(WriteStreamFilter filter) {
    writeFilter = filter;
}

FNPath PreferencesFile::pathWith(const char8* suffix) const {
    String fileName(name);
    fileName.append(String(suffix));
    return FNPath(fileName, folder, FPath::kFile);
}

bool PreferencesFile::writeXml(FStream& stream, const char8* rootName, FAttributes& attributes) {
    XmlAttributesArchive archive(&stream, AttributesArchive::kModeWrite);
    return archive.writeAttributes(rootName, attributes);
}

bool PreferencesFile::readXml(FStream& stream, const char8* rootName, FAttributes& attributes) {
    XmlAttributesArchive archive(&stream, AttributesArchive::kModeRead);
    return archive.readAttributes(rootName, attributes);
}

bool PreferencesFile::writeBinary(FStream& stream, const char8* rootName, FAttributes& attributes) {
    const int32 length = rootName ? static_cast<int32>(std::strlen(rootName)) : 0;
    uint8 size[4] = {uint8(length), uint8(length >> 8), uint8(length >> 16), uint8(length >> 24)};
    if (!writeAll(stream, kMagic, 4) || !writeAll(stream, size, 4) || !writeAll(stream, rootName, length)) return false;
    StreamAttributesArchive archive(&stream, AttributesArchive::kModeWrite);
    return archive.write(attributes);
}

bool PreferencesFile::readBinary(FStream& stream, const char8* rootName, FAttributes& attributes) {
    char8 magic[4];
    uint8 size[4];
    if (stream.readRaw(magic, 4) != 4 || std::memcmp(magic, kMagic, 4) != 0 || stream.readRaw(size, 4) != 4)
        return false;
    const int64 length = size[0] | (size[1] << 8) | (size[2] << 16) | (int64(size[3]) << 24);
    const int64 expected = rootName ? static_cast<int64>(std::strlen(rootName)) : 0;
    if (length != expected) return false;
    std::string root(static_cast<size_t>(length), '\0');
    if (stream.readRaw(root.data(), length) != length || (length && std::memcmp(root.data(), rootName, length) != 0))
        return false;
    StreamAttributesArchive archive(&stream, AttributesArchive::kModeRead);
    return archive.read(attributes);
}

bool PreferencesFile::exists() {
    FNPath path = getPath();
    return FNFileSystem::instance().exists(&path);
}

bool PreferencesFile::remove() {
    FNPath path = getPath();
    return FNFileSystem::instance().removeFile(&path);
}

bool PreferencesFile::save(FAttributes& attributes, const char8* rootName) {
    // The whole document first, so that nothing on disk changes when it cannot be made.
    IPtr<FMemoryStream> document(new (std::nothrow) FMemoryStream, false);
    if (!document || !currentWriter(*document, rootName, attributes)) return false;

    FNFileSystem& files = FNFileSystem::instance();
    FNPath target = getPath();
    FNPath temporary = pathWith(".xml.tmp");
    FNPath old = getOldPath();
    if (files.exists(&temporary)) files.removeFile(&temporary);
    if (!files.exists(&folder)) files.createFolder(&folder);

    FStream* fileStream = files.createStream(&temporary, FFileSystem::kOpenWrite);
    if (!fileStream) return false;
    FStream* stream = writeFilter ? writeFilter(fileStream) : fileStream;
    const bool written = stream && writeAll(*stream, document->getData(), document->getSize());
    if (stream && stream != fileStream) stream->release();
    if (written) fileStream->flush();
    const bool closed = files.closeStream(fileStream);
    if (!written || !closed) {
        files.removeFile(&temporary);
        return false;
    }

    // The complete new file takes the target's place; the file it replaces is kept as the _old copy.
    if (files.exists(&target)) {
        if (files.exists(&old) && !files.removeFile(&old)) {
            files.removeFile(&temporary);
            return false;
        }
        if (!files.move(&target, &old, false)) {
            files.removeFile(&temporary);
            return false;
        }
    }
    if (!files.move(&temporary, &target, false)) {
        files.move(&old, &target, false);
        files.removeFile(&temporary);
        return false;
    }
    return true;
}

bool PreferencesFile::readFrom(const FNPath& path, FAttributes& attributes, const char8* rootName) {
    FNFileSystem& files = FNFileSystem::instance();
    FNPath source(path);
    FStream* stream = files.openStream(&source, FFileSystem::kOpenRead | FFileSystem::kShareRead);
    if (!stream) return false;
    IPtr<FMemoryStream> content(new (std::nothrow) FMemoryStream, false);
    bool ok = content.get() != nullptr;
    uint8 chunk[4096];
    int64 total = 0;
    while (ok) {
        const int64 got = stream->readRaw(chunk, sizeof chunk);
        if (got <= 0) break;
        total += got;
        ok = total <= kMaxFileSize && content->writeRaw(chunk, got) == got;
    }
    files.closeStream(stream);
    if (!ok) return false;
    content->seek(0, 0);
    // A damaged file leaves the caller's attributes untouched.
    IPtr<FAttributes> parsed(new (std::nothrow) FAttributes, false);
    if (!parsed || !currentReader(*content, rootName, *parsed)) return false;
    attributes.removeAll();
    return attributes.restoreAttributes(*parsed);
}

bool PreferencesFile::load(FAttributes& attributes, const char8* rootName) {
    return readFrom(getPath(), attributes, rootName) || readFrom(getOldPath(), attributes, rootName);
}

bool PreferencesFile::backup() {
    FNFileSystem& files = FNFileSystem::instance();
    FNPath source = getPath();
    FNPath copy = getBackupPath();
    if (!files.exists(&source)) return false;
    if (files.exists(&copy) && !files.removeFile(&copy)) return false;
    return files.copy(&source, &copy) != nullptr;
}

bool PreferencesFile::restoreBackup() {
    FNFileSystem& files = FNFileSystem::instance();
    FNPath target = getPath();
    FNPath copy = getBackupPath();
    if (!files.exists(&copy)) return false;
    if (files.exists(&target) && !files.removeFile(&target)) return false;
    return files.copy(&copy, &target) != nullptr && files.removeFile(&copy);
}

bool PreferencesFile::rename(const char8* newName) {
    FNFileSystem& files = FNFileSystem::instance();
    FNPath source = getPath();
    PreferencesFile other(folder, newName);
    FNPath target = other.getPath();
    if (!files.exists(&source)) return false;
    if (files.exists(&target) && !files.removeFile(&target)) return false;
    return files.move(&source, &target, false);
}

} // namespace Korvane
