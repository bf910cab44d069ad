// The process-wide registry of classes: makes objects by class name or class identifier.
#pragma once

#include "base/core/object/fobject.h"
#include "base/core/object/metaclass.h"

#include "base/core/containers/thashtable.h"

#include <memory>

namespace Korvane {

class IStringResult;

// The two indexes of the class factory: records by class name and by class identifier. Neither owns the
// records. Within one bucket records stand in registration order, so among equal records the one
// registered first is found.
class MetaClasses {
public:
    static constexpr int32 kNameBuckets = 50;
    static constexpr int32 kIdBuckets = 20;

    // Hash of a text: h = (h << 6) + c over its bytes (taken as signed), modulo size at each step.
    static uint32 nameHash(const char8* text, uint32 size) noexcept;

    // Records hash by class name and are equal when both have a name and the names are equal.
    struct SorterByName {
        const MetaClass* record = nullptr;
        static uint32 hash(const SorterByName& element, int32 size) noexcept;
        bool operator==(const SorterByName& other) const noexcept;
    };
    // Records hash by the sum of the identifier's four words and are equal when the identifiers are.
    struct SorterByCID {
        const MetaClass* record = nullptr;
        static uint32 hash(const SorterByCID& element, int32 size) noexcept;
        bool operator==(const SorterByCID& other) const noexcept;
    };

    // A hash table of record pointers that finds the earliest registered of equal records.
    template <class Sorter> class Table {
    public:
        explicit Table(int32 bucketCount) noexcept : table(bucketCount, &Sorter::hash) {}
        bool add(const MetaClass* record) noexcept { return record && table.add(Sorter{record}); }
        // Removes the first record equal to the given one.
        bool remove(const MetaClass* record) noexcept { return record && table.remove(Sorter{record}); }
        const MetaClass* find(const MetaClass* key) noexcept {
            return key ? table.lookup(Sorter{key}).record : nullptr;
        }
        // Calls visit (record) for every record held, bucket by bucket.
        template <class Visit> void forEach(Visit&& visit) {
            for (THashTableIterator<Sorter> it(&table); !it.done();)
                visit(it.next().record);
        }

    private:
        THashTable<Sorter> table;
    };

    Table<SorterByName> byName{kNameBuckets};
    Table<SorterByCID> byCID{kIdBuckets}; // declared last: emptied first
};

// Indexes every registered MetaClass by name and by identifier and makes objects from them.
// Registration happens at module load; lookups afterwards need no lock because nothing changes then.
class ClassFactory : public FObject {
public:
    KR_DECLARE_CLASS(ClassFactory, FObject)

    // The process-wide factory. With create set it is made on first use (unless shutdown has started)
    // and registered for release at unload; otherwise null when there is none.
    static ClassFactory* instance(bool create = true) noexcept;

    ClassFactory() noexcept;
    ~ClassFactory() override;

    // The record registered under the name (case-sensitive), or null.
    const MetaClass* findClass(const char8* name) const noexcept;
    // The record registered under the identifier, or null.
    const MetaClass* findClassById(const TUID classId) const noexcept;
    // A new object of the class registered under the identifier, or null.
    FObject* createInstance(const TUID classId) const;
    // A new object of the class registered under the name, or under the identifier whose 32-digit
    // text the name is; null when neither is registered or the class is abstract.
    FObject* createInstanceByName(const char8* name) const;

    // Adds the record by name (when it has one) and by identifier; true only when the identifier is
    // valid and it was added.
    bool registerClass(const MetaClass* record) noexcept;
    // The same with removal.
    bool unregisterClass(const MetaClass* record) noexcept;

    // The registered records, each once (a record with a name and an identifier too), in no particular
    // order: writes the first capacity of them to records and returns how many there are. Lets checks
    // of the registry see what every module registered.
    int32 getClasses(const MetaClass** records, int32 capacity) const;

    // Writes the class name of an object to result: the FObject's class name (or, with
    // usePersistentName, the persistent name of its registered record), else the 32-digit text of the
    // class identifier an IPersistent object gives (with usePersistentName only when registered).
    bool getClassName(FUnknown* object, IStringResult* result, bool usePersistentName) const;

private:
    std::unique_ptr<MetaClasses> metaClasses;
};

} // namespace Korvane
