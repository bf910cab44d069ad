#include "base/io/vfs/pluginarchivefilesystem.h"

#include "base/core/object/componenthook.h"
#include "base/core/streams/ffiletype.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/paths/fnpath.h"
#include "base/io/vfs/farchivemanager.h"
#include "base/io/vfs/ffileiteratorurlwrapper.h"
#include "base/io/vfs/fpluginstreamproxy.h"
#include "base/io/vfs/iarchivehandler.h"
#include "base/io/vfs/pluginfileiterator.h"

#include <new>

namespace Korvane {

namespace {

constexpr int32 kHandlerModeMask =
    FFileSystem::kOpenRead | FFileSystem::kOpenWrite | FFileSystem::kShareRead | FFileSystem::kShareWrite;
constexpr int32 kReadMode = FFileSystem::kOpenRead | FFileSystem::kShareRead;
constexpr int32 kWriteMode = kReadMode | FFileSystem::kOpenWrite | FFileSystem::kShareWrite;

IPath* asInterface(FPath* path) {
    return path ? static_cast<IPath*>(path) : nullptr;
}

// The type a handler reads: its Mac type, its Windows extension (lower-cased) and its name. The record
// comes from another module: its texts are terminated here before they are read.
FFileType handlerFileType(FileTypeInfo& info) {
    info.dosType[FileTypeInfo::kDosTypeSize - 1] = 0;
    info.name[FileTypeInfo::kNameSize - 1] = 0;
    FFileType type(info.macType);
    type.setDosType(ConstString(info.dosType));
    type.setName(ConstString(info.name));
    return type;
}

// Archive manager services.
FFileSystem* createService(FNPath* archiveFile) {
    return PluginArchiveFileSystem::create(archiveFile);
}

FFileIterator* urlWrapperService(FFileSystem* fileSystem, FPath* folder, const String& rootText) {
    return new (std::nothrow) FFileIteratorUrlWrapper(folder, fileSystem, rootText);
}

bool terminateIfIdleService(FFileSystem* fileSystem) {
    auto* removable = dynamic_cast<FRemovableFileSystem*>(fileSystem);
    if (!removable || removable->hasOpenStreams()) return false;
    removable->terminate();
    return true;
}

} // namespace

PluginArchiveFileSystem* createPluginArchiveFileSystem(FNPath* archiveFile) {
    return PluginArchiveFileSystem::create(archiveFile);
}

PluginArchiveFileSystem::PluginArchiveFileSystem(IVirtualFileSystem* handlerFileSystem, FUnknown* component,
                                                 FStream* stream, bool writable)
    : fileSystem(handlerFileSystem), plugin(component), archiveStream(stream) {
    IPtr<IArchiveHandler> handler;
    handler.queryFrom(component);
    if (handler) {
        if (handler->queryCapability("CanRead") == kResultOk) capabilities |= kCanRead;
        if (handler->queryCapability("CanWrite") == kResultOk) capabilities |= kCanWrite;
        if (handler->queryCapability("CanIterate") == kResultOk) capabilities |= kCanIterate;
    }
    if (!writable) capabilities &= ~kCanWrite;
}

PluginArchiveFileSystem::~PluginArchiveFileSystem() {
    fileSystem.reset();
    archiveStream.reset();
    plugin.reset();
}

CmObject* PluginArchiveFileSystem::clone() const {
    return nullptr;
}

PluginArchiveFileSystem* PluginArchiveFileSystem::create(FNPath* archiveFile, FUnknown* hostContext) {
    if (!archiveFile) return nullptr;
    const FFileType fileType(archiveFile->getFileType());

    const int32 count = ComponentHook::countComponents(kCategory);
    for (int32 index = 0; index < count; ++index) {
        IPtr<FUnknown> instance(ComponentHook::createComponentAt(nullptr, kCategory, index), false);
        if (!instance) continue;
        IPtr<IArchiveHandler> handler;
        handler.queryFrom(instance.get());
        if (!handler) continue;
        FileTypeInfo info;
        if (handler->getFileType(&info) != kResultOk) continue;
        if (!handlerFileType(info).isEqual(fileType)) continue;

        // The first handler of the file's type is the only one tried.
        if (handler->initialize(hostContext) != kResultOk) return nullptr;
        bool writable = handler->queryCapability("CanWrite") == kResultOk;
        FNFileSystem& native = FNFileSystem::instance();
        FStream* opened = native.openStream(archiveFile, writable ? kWriteMode : kReadMode);
        if (!opened && writable) {
            writable = false;
            opened = native.openStream(archiveFile, kReadMode);
        }
        if (!opened) return nullptr;
        IPtr<FStream> stream(opened, false);
        IPtr<IVirtualFileSystem> handlerFileSystem(handler->createFileSystem(static_cast<IBStream*>(opened)), false);
        if (!handlerFileSystem) return nullptr;
        return new (std::nothrow) PluginArchiveFileSystem(handlerFileSystem, instance, stream, writable);
    }
    return nullptr;
}

void PluginArchiveFileSystem::installServices() {
    PluginArchiveServices services;
    services.createPluginArchiveFileSystem = &createService;
    services.newUrlWrapperIterator = &urlWrapperService;
    services.terminateIfIdle = &terminateIfIdleService;
    FArchiveManager::installPluginArchiveServices(&services);
}

//------------------------------------------------------------------------------------------------------
// FFileSystem

FStream* PluginArchiveFileSystem::makeProxy(tresult result, IBStream* stream) {
    IPtr<IBStream> given(stream, false);
    if (result != kResultOk || !given) return nullptr;
    streamOpened();
    auto* proxy = new (std::nothrow) FPluginStreamProxy(given, this);
    if (!proxy) streamClosed();
    return proxy;
}

FStream* PluginArchiveFileSystem::createStream(FPath* path, int32 mode, int32*) {
    if (!can(kCanWrite) || !path || !fileSystem) return nullptr;
    IBStream* stream = nullptr;
    const tresult result = fileSystem->createStream(asInterface(path), mode & kHandlerModeMask, &stream);
    return makeProxy(result, stream);
}

FStream* PluginArchiveFileSystem::openStream(FPath* path, int32 mode, int32*) {
    if (!can(kCanRead) || !path || !fileSystem) return nullptr;
    IBStream* stream = nullptr;
    const tresult result = fileSystem->openStream(asInterface(path), mode & kHandlerModeMask, &stream);
    return makeProxy(result, stream);
}

bool PluginArchiveFileSystem::closeStream(FStream* stream) {
    if (stream) stream->release();
    return true;
}

bool PluginArchiveFileSystem::removeFile(FPath* path) {
    return can(kCanWrite) && path && fileSystem && fileSystem->removeFile(asInterface(path)) == kResultOk;
}

bool PluginArchiveFileSystem::exists(FPath* path) {
    return can(kCanRead) && path && fileSystem && fileSystem->exists(asInterface(path), nullptr, nullptr) == kResultOk;
}

bool PluginArchiveFileSystem::rename(FPath* path, const String& newName) {
    if (!can(kCanWrite) || !path || !fileSystem) return false;
    String name(newName);
    return fileSystem->rename(asInterface(path), name.text16()) == kResultOk;
}

bool PluginArchiveFileSystem::move(FPath* source, FPath* target, bool updateSource) {
    return can(kCanWrite) && source && target && fileSystem &&
           fileSystem->move(asInterface(source), asInterface(target), updateSource) == kResultOk;
}

FPath* PluginArchiveFileSystem::copy(FPath*, FPath*, UProgressHook*, int32*) {
    return nullptr;
}

bool PluginArchiveFileSystem::createFolder(FPath* path) {
    return can(kCanWrite) && path && fileSystem && fileSystem->createFolder(asInterface(path)) == kResultOk;
}

bool PluginArchiveFileSystem::setCurrentFolder(FPath*) {
    return false;
}

bool PluginArchiveFileSystem::getVolumeName(FPath*, String&) {
    return false;
}

bool PluginArchiveFileSystem::removeFolder(FPath*, bool) {
    return false;
}

bool PluginArchiveFileSystem::getFileTimes(FPath*, CmTime&, CmTime&) {
    return false;
}

int64 PluginArchiveFileSystem::getStreamSize(FStream*) {
    return -1;
}

int64 PluginArchiveFileSystem::getFileSize(FPath* path) {
    if (!can(kCanRead)) return -1;
    if (!path || !fileSystem) return 0;
    int64 size = 0;
    return fileSystem->getFileSize(asInterface(path), &size) == kResultOk ? size : 0;
}

int32 PluginArchiveFileSystem::reservedQuery() {
    return 0;
}

int32 PluginArchiveFileSystem::isInArchive(FPath*) {
    return 1;
}

bool PluginArchiveFileSystem::makeValidName(String&, char8, bool) {
    return false;
}

FFileIterator* PluginArchiveFileSystem::newIterator(FPath* folder, uint8 option) {
    if (!can(kCanIterate) || !fileSystem) return nullptr;
    IPtr<IVFileSystemIterator> iterator(fileSystem->createIterator(option, asInterface(folder)), false);
    if (!iterator) return nullptr;
    return new (std::nothrow) PluginFileIterator(iterator, folder);
}

int32 PluginArchiveFileSystem::countFiles(FPath*, bool, bool, int64*) {
    return -1;
}

void PluginArchiveFileSystem::terminate() {
    IPtr<IPluginBase> base;
    base.queryFrom(plugin.get());
    if (base) base->terminate();
}

} // namespace Korvane
