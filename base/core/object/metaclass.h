// The static registry record every creatable or named class describes itself with.
#pragma once

#include "base/core/object/fuid.h"

namespace Korvane {

class FObject;

// One static instance per class: name, persistent name, class identifier, creation function, the base
// class's record and a version. A record with a creation function or a parent registers itself with the
// class factory when it is built (at module load); records are never unregistered.
class MetaClass {
public:
    // Returns a new object (count 1, owned by the caller) or null when memory is exhausted.
    using CreateFunction = FObject* (*)();

    // classId: 16 bytes in memory layout or null (no identifier).
    MetaClass(const char8* className, CreateFunction createFunction, const char8* classId = nullptr,
              const MetaClass* parent = nullptr, uint16 version = 0) noexcept;
    // Alias record: makes the aliased class creatable under the alias name too, and makes the alias
    // the aliased record's persistent name.
    MetaClass(MetaClass& aliased, const char8* aliasName) noexcept;
    MetaClass(const MetaClass&) = delete;
    MetaClass& operator=(const MetaClass&) = delete;

    const char8* getClassName() const noexcept { return className; }
    // The name objects of this class are stored under (the alias name once an alias is registered).
    const char8* getPersistentName() const noexcept { return persistentName; }
    const FUID& getClassId() const noexcept { return classId; }
    CreateFunction getCreateFunction() const noexcept { return createFunction; }
    const MetaClass* getParent() const noexcept { return parent; }
    uint16 getVersion() const noexcept { return version; }

    // True when this record's name or that of any record up its parent chain equals name.
    bool isTypeOf(const char8* name) const noexcept;
    // A new object from the creation function, or null when the record has none.
    FObject* createInstance() const;

private:
    void registerWithFactory() noexcept;

    const char8* className;
    const char8* persistentName;
    FUID classId;
    CreateFunction createFunction;
    const MetaClass* parent;
    uint16 version;
};

} // namespace Korvane
