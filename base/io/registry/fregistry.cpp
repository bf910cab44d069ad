#include "base/io/registry/fregistry.h"

#include "base/io/paths/fpath.h"
#include "base/io/registry/registryaccess.h"

#include <mutex>
#include <new>

namespace Korvane {

namespace {

std::mutex nameLock;
String& applicationName() {
    static String name(u"Korvane");
    return name;
}

} // namespace

KR_IMPLEMENT_CMOBJECT(FRegistryBackup, CmObject)

FRegistryBackup::FRegistryBackup(const char16* name) {
    if (name && name[0]) {
        backupName.assignWide(name);
    } else {
        backupName = getApplicationName();
        backupName.appendFrom8(".bak");
    }
}

FRegistryBackup::FRegistryBackup(const FRegistryBackup& other) : CmObject(), backupName(other.backupName) {}

String FRegistryBackup::getApplicationName() {
    std::lock_guard<std::mutex> guard(nameLock);
    return applicationName();
}

void FRegistryBackup::setApplicationName(const char16* name) {
    std::lock_guard<std::mutex> guard(nameLock);
    applicationName().assignWide(name ? name : u"");
}

FPath* FRegistryBackup::newBackupPath(FPath* path) const {
    if (!path) return nullptr;
    auto* backup = static_cast<FPath*>(path->clone());
    if (!backup) return nullptr;
    if (path->isFolder()) {
        backup->descendTo(backupName, FPath::kFile);
    } else {
        String name(backupName);
        name.appendFrom8(".");
        name.append(path->name());
        backup->setName(name);
    }
    return backup;
}

KR_IMPLEMENT_CMOBJECT(FRegistryEntry, CmObject)

FRegistryEntry::FRegistryEntry(int32 root, FPath* path, const char16* value) : root(root), path(path) {
    if (value) this->value.assignWide(value);
}

FRegistryEntry::FRegistryEntry(const FRegistryEntry& other)
    : CmObject(), root(other.root), path(other.path), value(other.value) {
    if (path) path->addRef();
}

FRegistryEntry::~FRegistryEntry() {
    if (path) path->release();
}

bool FRegistryEntry::apply(FRegistryBackup* backup) {
    value.toWideString();
    const char16* text = value.text16() ? value.text16() : u"";
    if (backup) return RegistryAccess::instance().backupAndWrite(*backup, root, path, text);
    return RegistryAccess::instance().writeString(root, path, text);
}

bool FRegistryEntry::restore(FRegistryBackup* backup) {
    return backup && RegistryAccess::instance().restoreFromBackup(*backup, root, path);
}

bool FRegistryEntry::isApplied() {
    String present;
    if (!RegistryAccess::instance().readString(root, path, present)) return false;
    value.toWideString();
    present.toWideString();
    return std::u16string(present.text16() ? present.text16() : u"") ==
           std::u16string(value.text16() ? value.text16() : u"");
}

} // namespace Korvane
