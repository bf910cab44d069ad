#include "base/io/files/objectfiles.h"

#include "base/core/object/cmobject.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/ffiletype.h"
#include "base/core/streams/fmemorystream.h"
#include "base/io/archive/binaryobjectarchive.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/paths/fnpath.h"
#include "base/os/settings/ossettingsfile.h"

#include <new>
#include <string>

namespace Korvane {

namespace {

FNPath* newPathIn(const ConstString& name, FNPath::SpecialFolder kind) {
    auto* path =
        new (std::nothrow) FNPath(name, kind, FPath::kFile, nullptr, kind == FNPath::SpecialFolder::ApplicationData);
    if (!path) return nullptr;
    path->setFileType(ObjectFiles::fileType());
    path->applyFileTypeExtension(false);
    return path;
}

bool readFrom(FNPath* path, CmObject& object) {
    FNFileSystem& files = FNFileSystem::instance();
    FStream* stream = files.openStream(path, FFileSystem::kOpenRead);
    if (!stream) return false;
    bool done;
    {
        BinaryObjectArchive archive(stream, false);
        done = object.read(archive) && archive.getArchiveStatus() == 0;
    }
    files.closeStream(stream);
    return done;
}

} // namespace

const FFileType& ObjectFiles::fileType() {
    static const FFileType* type = new FFileType("Korvane BIN File", "DATA", "bin", "bin");
    return *type;
}

FNPath* ObjectFiles::newObjectFilePath(const ConstString& name) {
    return newPathIn(name, FNPath::SpecialFolder::ApplicationData);
}

bool ObjectFiles::saveObjectFile(const ConstString& name, CmObject& object) {
    IPtr<FNPath> path(newObjectFilePath(name), false);
    std::string text;
    if (!path || !FNFileSystem::getNativeText(*path, text)) return false;
    IPtr<FMemoryStream> memory(new (std::nothrow) FMemoryStream, false);
    if (!memory) return false;
    bool written;
    {
        BinaryObjectArchive archive(memory, true);
        written = object.write(archive) && archive.getArchiveStatus() == 0;
    }
    if (!written) return false;
    const std::string bytes(reinterpret_cast<const char*>(memory->getData()), static_cast<size_t>(memory->getSize()));
    return Os::replaceWholeFile(text.c_str(), bytes, nullptr) == 0;
}

bool ObjectFiles::loadObjectFile(const ConstString& name, CmObject& object) {
    IPtr<FNPath> path(newObjectFilePath(name), false);
    if (path && FNFileSystem::instance().exists(path)) return readFrom(path, object);
    IPtr<FNPath> inModule(newPathIn(name, FNPath::SpecialFolder::Module), false);
    return inModule && readFrom(inModule, object);
}

bool ObjectFiles::deleteObjectFile(const ConstString& name) {
    IPtr<FNPath> path(newObjectFilePath(name), false);
    return path && FNFileSystem::instance().removeFile(path);
}

bool ObjectFiles::renameObjectFile(const ConstString& name, const ConstString& newName) {
    IPtr<FNPath> path(newObjectFilePath(name), false);
    IPtr<FNPath> target(newObjectFilePath(newName), false);
    return path && target && FNFileSystem::instance().rename(path, target->name());
}

bool ObjectFiles::objectFileExists(const ConstString& name) {
    IPtr<FNPath> path(newObjectFilePath(name), false);
    return path && FNFileSystem::instance().exists(path);
}

} // namespace Korvane
