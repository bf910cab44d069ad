// The native file system's service interface: the operations of FNFileSystem for callers that hold
// interface pointers only.
#include "base/core/object/iptr.h"
#include "base/core/object/istring.h"
#include "base/core/object/metaclass.h"
#include "base/core/streams/ffiletype.h"
#include "base/core/streams/fstream.h"
#include "base/core/text/utf8text.h"
#include "base/core/values/cmstring.h"
#include "base/core/values/cmtime.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/paths/fnpath.h"
#include "base/io/paths/furl.h"
#include "base/os/volumes/osvolumes.h"

#include <cstring>
#include <new>

namespace Korvane {

namespace {

// The framework object behind an interface pointer when it passes the class test for className, with
// a reference for the caller; null otherwise.
template <class T> T* objectOfClass(FUnknown* unknown, const char8* className) {
    void* answer = nullptr;
    if (!unknown || unknown->queryInterface(FObject::iid.toTUID(), &answer) != kResultOk || !answer) return nullptr;
    auto* object = static_cast<FObject*>(answer);
    if (!object->isTypeOf(className, true)) {
        object->release();
        return nullptr;
    }
    return static_cast<T*>(object);
}

IPtr<FNPath> nativePathOf(FUnknown* unknown) {
    return IPtr<FNPath>(objectOfClass<FNPath>(unknown, "FNPath"), false);
}

tresult answer(bool done) {
    return done ? kResultOk : kResultFalse;
}

// The registrations without a name under which the class registry makes the service: each answers the
// process-wide file system, whose query then answers the service interface.
FObject* newFileSystemService() {
    return &FNFileSystem::instance();
}
MetaClass serviceRecord1(nullptr, &newFileSystemService, IFileSystemService::iid.toTUID());
MetaClass serviceRecord2(nullptr, &newFileSystemService, IFileSystemService::iid2.toTUID());
MetaClass serviceRecord3(nullptr, &newFileSystemService, IFileSystemService::iid3.toTUID());

} // namespace

tresult FNFileSystem::queryInterface(const TUID queryIid, void** obj) {
    if (obj && (iidEqual(queryIid, IFileSystemService::iid.toTUID()) ||
                iidEqual(queryIid, IFileSystemService::iid2.toTUID()) ||
                iidEqual(queryIid, IFileSystemService::iid3.toTUID()))) {
        *obj = static_cast<IFileSystemService*>(&service);
        return kResultOk;
    }
    return FFileSystem::queryInterface(queryIid, obj);
}

tresult FNFileSystem::ServicePart::createStream(FUnknown* path, int32 mode, IBStream** stream) {
    if (!stream) return kInvalidArgument;
    *stream = nullptr;
    IPtr<FNPath> native = nativePathOf(path);
    if (!native) return kInvalidArgument;
    FStream* made = owner.createStream(native, mode & 0xF, nullptr);
    if (!made) return kResultFalse;
    *stream = static_cast<IBStream*>(made);
    return kResultOk;
}

tresult FNFileSystem::ServicePart::openStream(FUnknown* path, int32 mode, IBStream** stream) {
    if (!stream) return kInvalidArgument;
    IPtr<FNPath> native = nativePathOf(path);
    if (!native) return kInvalidArgument;
    *stream = nullptr;
    FStream* made = owner.openStream(native, mode & 0xF, nullptr);
    if (!made) return kResultFalse;
    *stream = static_cast<IBStream*>(made);
    return kResultOk;
}

tresult FNFileSystem::ServicePart::closeStream(FUnknown* stream) {
    FStream* object = objectOfClass<FStream>(stream, "FStream");
    if (!object) return kInvalidArgument;
    // closeStream takes over the caller's reference; the one taken here by the query goes with it.
    object->release();
    owner.closeStream(object);
    return kResultOk;
}

tresult FNFileSystem::ServicePart::remove(FUnknown* path) {
    IPtr<FNPath> native = nativePathOf(path);
    if (!native) return kInvalidArgument;
    return answer(native->isFolder() ? owner.removeFolder(native, true) : owner.removeFile(native));
}

tresult FNFileSystem::ServicePart::exists(FUnknown* path, uint8* result) {
    IPtr<FNPath> native = nativePathOf(path);
    if (!native) return kInvalidArgument;
    const bool found = owner.exists(native);
    if (result) *result = found ? 1 : 0;
    return answer(found);
}

tresult FNFileSystem::ServicePart::rename(FUnknown* path, const char16* newName) {
    IPtr<FNPath> native = nativePathOf(path);
    if (!native || !newName) return kInvalidArgument;
    return answer(owner.rename(native, String(newName)));
}

tresult FNFileSystem::ServicePart::move(FUnknown* source, FUnknown* target, bool updateSource) {
    IPtr<FNPath> from = nativePathOf(source);
    IPtr<FNPath> to = nativePathOf(target);
    if (!from || !to) return kInvalidArgument;
    return answer(owner.move(from, to, updateSource));
}

tresult FNFileSystem::ServicePart::makeValidName(char16* text) {
    if (!text) return kInvalidArgument;
    String name(text);
    const uint32 original = name.length();
    owner.makeValidName(name, 0, true);
    name.text16();
    // The result is never longer than the input: it fits the caller's buffer.
    const uint32 length = name.length() < original ? name.length() : original;
    std::memcpy(text, name.text16(), length * sizeof(char16));
    text[length] = 0;
    return kResultOk;
}

tresult FNFileSystem::ServicePart::pathFromText(const char16* text, IPath** path) {
    if (!text || !path) return kInvalidArgument;
    *path = nullptr;
    String pathText(text);
    FUrl url;
    if (url.setUrl(String(text)) && !url.getProtocol().isEmpty() && !url.getFile().isEmpty()) {
        // A URL: its file part, percent-decoded, is the path (absolute for a file URL).
        pathText = FUrl::unescape(url.getFile());
        pathText.text16();
        if (url.isFileUrl() && (pathText.isEmpty() || pathText.getChar16(0) != '/'))
            pathText = String(u"/").append(pathText);
    }
    auto* made = new (std::nothrow) FNPath(pathText, FPath::kFile);
    if (!made) return kInternalError;
    *path = static_cast<IPath*>(made);
    return kResultOk;
}

// There is no file selector on this platform: the dialogs answer as cancelled.
tresult FNFileSystem::ServicePart::fileDialog(bool, const char16*, const FileTypeInfo* type, IPath** path) {
    if (!path || !type) return kInvalidArgument;
    *path = nullptr;
    return kResultFalse;
}

tresult FNFileSystem::ServicePart::folderExists(FUnknown* path) {
    IPtr<FNPath> native = nativePathOf(path);
    if (!native) return kInvalidArgument;
    return answer(owner.folderExists(native));
}

tresult FNFileSystem::ServicePart::createFolder(FUnknown* path) {
    IPtr<FNPath> native = nativePathOf(path);
    if (!native) return kInvalidArgument;
    return answer(owner.createFolder(native));
}

tresult FNFileSystem::ServicePart::getVolumeSerial(FUnknown* path, uint32* serial) {
    IPtr<FNPath> native = nativePathOf(path);
    if (!native || !serial) return kInvalidArgument;
    std::string text;
    *serial = getNativeText(*native, text) ? Os::queryVolumeSerial(text.c_str()) : 0;
    return kResultOk;
}

tresult FNFileSystem::ServicePart::chooseFolder(const char16*, FUnknown*, IPath** path) {
    if (!path) return kInvalidArgument;
    *path = nullptr;
    return kResultFalse;
}

tresult FNFileSystem::ServicePart::getFileTime(FUnknown* path, int32 which, FUnknown* time) {
    IPtr<FNPath> native = nativePathOf(path);
    IPtr<CmTime> target(objectOfClass<CmTime>(time, "CmTime"), false);
    if (!native || !target || (which != 0 && which != 1)) return kInvalidArgument;
    CmTime lastWrite, creation;
    if (!owner.getFileTimes(native, lastWrite, creation)) return kResultFalse;
    *target = which == 0 ? creation : lastWrite;
    return kResultOk;
}

tresult FNFileSystem::ServicePart::fileDialogEx(const char16*, const FileTypeInfo* types, int32, int32, FUnknown*,
                                                int32, FUnknown** result) {
    if (!result || !types) return kInvalidArgument;
    *result = nullptr;
    return kResultFalse;
}

tresult FNFileSystem::ServicePart::getAttributes(FUnknown* path, uint32* attributes) {
    IPtr<FNPath> native = nativePathOf(path);
    if (!native || !attributes) return kInvalidArgument;
    if (!owner.exists(native) && !owner.folderExists(native)) return kResultFalse;
    *attributes = (owner.isHidden(native) ? 1u : 0u) | (owner.isWritable(native) ? 0u : 2u);
    return kResultOk;
}

namespace {

tresult typeText(FNPath* native, IString** type, bool mime) {
    if (!native || !type) return kInvalidArgument;
    *type = nullptr;
    const FFileType& fileType = native->getFileType();
    const String& text = mime ? fileType.getMimeType() : fileType.getUniformTypeId();
    if (text.isEmpty()) return kResultFalse;
    auto* string = new (std::nothrow) CmString(text);
    if (!string) return kInternalError;
    *type = static_cast<IString*>(string);
    return kResultOk;
}

} // namespace

tresult FNFileSystem::ServicePart::getMimeType(FUnknown* path, IString** type) {
    return typeText(nativePathOf(path), type, true);
}

tresult FNFileSystem::ServicePart::getUniformTypeId(FUnknown* path, IString** type) {
    return typeText(nativePathOf(path), type, false);
}

} // namespace Korvane
