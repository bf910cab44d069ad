// The file operations of XmlAttributesArchive: attribute documents kept in the application's folders.
#include "base/core/attributes/fattributes.h"
#include "base/core/object/iptr.h"
#include "base/core/streams/ffiletype.h"
#include "base/core/streams/fstream.h"
#include "base/core/text/fstring.h"
#include "base/io/files/fnfilesystem.h"
#include "base/io/paths/fnpath.h"
#include "base/io/xml/attributes/xmlattributesarchive.h"

#include <atomic>
#include <string>

namespace Korvane {

namespace {

std::atomic<XmlAttributesArchive::ConfirmReplaceHook> confirmHook{nullptr};

FNPath pathIn(const std::string& fileName, FNPath::SpecialFolder folder) {
    return FNPath(String(fileName.c_str()), folder, FPath::kFile);
}

FNPath dataPath(const char8* name, const char8* suffix = "", const char8* extension = ".xml") {
    return pathIn(std::string(name) + suffix + extension, FNPath::SpecialFolder::ApplicationData);
}

bool exists(FNPath& path) {
    return FNFileSystem::instance().exists(&path);
}

bool removeIfPresent(FNPath& path) {
    return !exists(path) || FNFileSystem::instance().removeFile(&path);
}

// Renames the file at from to the plain file name (in the same folder).
bool renameTo(FNPath from, const std::string& fileName) {
    return FNFileSystem::instance().rename(&from, String(fileName.c_str()));
}

bool copyFile(FNPath& source, FNPath& target) {
    // The answer is the target path itself, not a new object.
    return FNFileSystem::instance().copy(&source, &target) != nullptr;
}

using Writer = bool (*)(XmlAttributesArchive& archive, const char8* rootName, void* source);

bool saveWith(const char8* name, const char8* rootName, bool confirm, Writer write, void* source) {
    if (!name || !*name || !rootName) return false;
    FNFileSystem& files = FNFileSystem::instance();
    FNPath target = dataPath(name);
    const bool present = exists(target);
    if (present && confirm) {
        auto hook = confirmHook.load();
        const std::string question = std::string("Do you want to replace ") + name + "?";
        if (!hook || !hook(question.c_str())) return false;
    }
    // The document goes to a temporary beside the file first.
    FNPath temporary = dataPath(name, "", ".xml.tmp");
    if (!removeIfPresent(temporary)) return false;
    FStream* stream = files.createStream(&temporary, FFileSystem::kOpenWrite);
    if (!stream) return false;
    bool written;
    {
        XmlAttributesArchive archive(stream, XmlAttributesArchive::kModeWrite);
        written = write(archive, rootName, source);
    }
    written = files.closeStream(stream) && written;
    if (!written) {
        files.removeFile(&temporary);
        return false;
    }
    // The old file steps aside under "_old" while the new one takes its name; it comes back when that fails.
    const std::string fileName = std::string(name) + ".xml";
    FNPath old = dataPath(name, "_old");
    if (present) {
        if (!removeIfPresent(old) || !renameTo(target, std::string(name) + "_old.xml")) {
            files.removeFile(&temporary);
            return false;
        }
    }
    if (!renameTo(temporary, fileName)) {
        files.removeFile(&temporary);
        if (present) renameTo(old, fileName);
        return false;
    }
    if (present) files.removeFile(&old);
    return true;
}

bool writeObject(XmlAttributesArchive& archive, const char8* rootName, void* source) {
    auto* object = static_cast<CmObject*>(source);
    IPtr<FAttributes> attributes(new FAttributes, false);
    return object && object->storeAttributes(*attributes) && archive.writeAttributes(rootName, *attributes);
}

bool writeAttributesOf(XmlAttributesArchive& archive, const char8* rootName, void* source) {
    return archive.writeAttributes(rootName, *static_cast<FAttributes*>(source));
}

bool loadInto(const char8* name, const char8* rootName, FAttributes& attributes) {
    if (!name || !*name || !rootName) return false;
    FNFileSystem& files = FNFileSystem::instance();
    const std::string fileName = std::string(name) + ".xml";
    FNPath path = pathIn(fileName, FNPath::SpecialFolder::ApplicationData);
    FStream* stream = files.openStream(&path, FFileSystem::kOpenRead);
    if (!stream) {
        path = pathIn(fileName, FNPath::SpecialFolder::Module);
        stream = files.openStream(&path, FFileSystem::kOpenRead);
    }
    if (!stream) return false;
    bool read;
    {
        XmlAttributesArchive archive(stream, XmlAttributesArchive::kModeRead);
        read = archive.readAttributes(rootName, attributes);
    }
    files.closeStream(stream);
    return read;
}

} // namespace

const FFileType& XmlAttributesArchive::getFileType() {
    static const FFileType type("Korvane XML File", "TEXT", "xml", "xml");
    return type;
}

const FFileType& XmlAttributesArchive::getBackupFileType() {
    static const FFileType type("Korvane XML File (Backup)", "TEXT", "xml.backup", "xml.backup");
    return type;
}

void XmlAttributesArchive::setConfirmReplaceHook(ConfirmReplaceHook hook) {
    confirmHook.store(hook);
}

bool XmlAttributesArchive::saveAttributesFile(const char8* name, const char8* rootName, CmObject* object,
                                              bool confirm) {
    return object && saveWith(name, rootName, confirm, writeObject, object);
}

bool XmlAttributesArchive::saveAttributesToFile(const char8* name, const char8* rootName, FAttributes& attributes,
                                                bool confirm) {
    return saveWith(name, rootName, confirm, writeAttributesOf, &attributes);
}

bool XmlAttributesArchive::loadAttributesFile(const char8* name, const char8* rootName, CmObject* object) {
    if (!object) return false;
    XFAttributes attributes;
    return loadInto(name, rootName, attributes) && object->restoreAttributes(attributes);
}

bool XmlAttributesArchive::loadAttributesFromFile(const char8* name, const char8* rootName, FAttributes& attributes) {
    return loadInto(name, rootName, attributes);
}

bool XmlAttributesArchive::deleteAttributesFile(const char8* name) {
    if (!name || !*name) return false;
    FNPath path = dataPath(name);
    return FNFileSystem::instance().removeFile(&path);
}

bool XmlAttributesArchive::attributesFileExists(const char8* name) {
    if (!name || !*name) return false;
    FNPath path = dataPath(name);
    return exists(path);
}

bool XmlAttributesArchive::renameAttributesFile(const char8* name, const char8* newName) {
    if (!name || !*name || !newName || !*newName) return false;
    return renameTo(dataPath(name), std::string(newName) + ".xml");
}

bool XmlAttributesArchive::backupAttributesFile(const char8* name) {
    if (!name || !*name) return false;
    FNPath source = dataPath(name);
    FNPath backup = dataPath(name, "", ".xml.backup");
    return exists(source) && removeIfPresent(backup) && copyFile(source, backup);
}

bool XmlAttributesArchive::restoreAttributesBackup(const char8* name) {
    if (!name || !*name) return false;
    FNPath file = dataPath(name);
    FNPath backup = dataPath(name, "", ".xml.backup");
    if (!exists(backup)) return false;
    const bool removed = removeIfPresent(file);
    const bool copied = removed && copyFile(backup, file);
    return copied && FNFileSystem::instance().removeFile(&backup);
}

} // namespace Korvane
