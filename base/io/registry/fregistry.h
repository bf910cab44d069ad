// Registry values that can be set and later put back exactly as they were.
#pragma once

#include "base/core/object/cmobject.h"
#include "base/core/text/fstring.h"

namespace Korvane {

class FPath;

// Names where previous values are kept beside the values they belong to: for a folder path the value
// named backupName in the same key, for any other path the value "<backupName>.<name>" in the same key.
class FRegistryBackup : public CmObject {
public:
    KR_DECLARE_CMOBJECT(FRegistryBackup, CmObject)

    // A null or empty name gives the application's name followed by ".bak".
    explicit FRegistryBackup(const char16* name = nullptr);
    FRegistryBackup(const FRegistryBackup& other);

    const String& getBackupName() const { return backupName; }
    // The backup location of a path: a new path object, one reference for the caller; null for null.
    FPath* newBackupPath(FPath* path) const;

    // The application's name (used for the default backup name); "Korvane" until a program sets its own.
    static String getApplicationName();
    static void setApplicationName(const char16* name);

    String backupName;
};

// One registry value to set: root index, location and text.
class FRegistryEntry : public CmObject {
public:
    KR_DECLARE_CMOBJECT(FRegistryEntry, CmObject)

    // Takes over the caller's reference to the path (which may be null).
    FRegistryEntry(int32 root = 1, FPath* path = nullptr, const char16* value = nullptr);
    // The root index and the text, and a reference of its own to the same path.
    FRegistryEntry(const FRegistryEntry& other);
    FRegistryEntry& operator=(const FRegistryEntry&) = delete;
    ~FRegistryEntry() override;

    // With a backup: backupAndWrite; without: writeString of the value.
    virtual bool apply(FRegistryBackup* backup);
    // With a backup: restoreFromBackup; without: false.
    virtual bool restore(FRegistryBackup* backup);
    // The text at the entry's location can be read and equals the value exactly.
    virtual bool isApplied();

    int32 root = 1;
    FPath* path = nullptr;
    String value;
};

} // namespace Korvane
