// Table-driven check of the classes a library registers with the class factory.
//
// Each library's tests list every record the library registers (its name or class identifier, its
// parent, what the factory makes from it) and compare them with the factory; what the factory holds
// beyond the tables of the program's libraries is a registration nobody listed. Dropped, misspelt or
// doubled registrations, wrong parents, abstract classes that became creatable (and the reverse) and
// changed identifiers, versions or persistent names all show up here.
#pragma once

#include "base/core/object/classfactory.h"
#include "base/core/object/cmobject.h"
#include "base/core/object/iptr.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <vector>

namespace Korvane::ClassRegistry {

// One registered record.
struct Row {
    // The class name; null for a record registered by class identifier only.
    const char8* name;
    // The name of the parent record; null when there is none.
    const char8* parent;
    // The class name of the object the factory makes from the record; null when it makes none (abstract).
    const char8* creates;
    // The class identifier; zero when the record has none.
    FUID classId = {};
    // The class version stored with objects of the class.
    uint16 version = 0;
    // The name objects of the class are stored under, when it is not the class name (an alias's).
    const char8* persistentName = nullptr;
};

using Table = std::span<const Row>;

inline bool sameText(const char8* a, const char8* b) {
    return a == b || (a && b && std::strcmp(a, b) == 0);
}

inline std::string idText(const FUID& id) {
    char8 text[FUID::kStringSize];
    id.toString(text);
    return text;
}

inline std::string textOr(const char8* text, const char8* none) {
    return text ? text : none;
}

inline std::string describe(const char8* name, const FUID& classId) {
    return name ? std::string(name) : "(by identifier " + idText(classId) + ")";
}

// The process's factory; expectLibrary checks first that there is one.
inline ClassFactory& factory() {
    return *ClassFactory::instance(false);
}

// Compares every row with the factory's record of that name (or identifier), and with what the factory
// makes from it.
inline void expectRows(Table table) {
    for (const Row& row : table) {
        SCOPED_TRACE(describe(row.name, row.classId));
        const MetaClass* record =
            row.name ? factory().findClass(row.name) : factory().findClassById(row.classId.toTUID());
        if (!record) {
            ADD_FAILURE() << "not registered";
            continue;
        }
        EXPECT_EQ(textOr(record->getClassName(), "(none)"), textOr(row.name, "(none)"));
        const MetaClass* parent = record->getParent();
        EXPECT_EQ(textOr(parent ? parent->getClassName() : nullptr, "(none)"), textOr(row.parent, "(none)"));
        // The parent is the registered record of that name, not a look-alike.
        if (parent && row.parent) {
            EXPECT_EQ(factory().findClass(row.parent), parent);
        }
        EXPECT_EQ(idText(record->getClassId()), idText(row.classId));
        // The identifier leads to this very record.
        if (row.classId.isValid()) {
            EXPECT_EQ(factory().findClassById(row.classId.toTUID()), record);
        }
        EXPECT_EQ(record->getVersion(), row.version);
        if (row.name) {
            EXPECT_EQ(textOr(record->getPersistentName(), "(none)"),
                      row.persistentName ? row.persistentName : row.name);
        }

        EXPECT_EQ(record->getCreateFunction() != nullptr, row.creates != nullptr) << "creatable";
        IPtr<FObject> object(row.name ? factory().createInstanceByName(row.name)
                                      : factory().createInstance(row.classId.toTUID()),
                             false);
        if (!row.creates) {
            EXPECT_EQ(object.get(), nullptr) << "an abstract class was made";
            continue;
        }
        if (!object.get()) {
            ADD_FAILURE() << "the factory made nothing";
            continue;
        }
        EXPECT_STREQ(object->className(), row.creates);
        // The class's own base classes agree with the record's parent.
        if (row.parent) {
            EXPECT_TRUE(object->isTypeOf(row.parent)) << "not derived from " << row.parent;
        }
        // The object answers with the record it was made from.
        if (row.name && sameText(row.name, row.creates) && object->isTypeOf("CmObject")) {
            EXPECT_EQ(static_cast<CmObject*>(object.get())->getMetaClass(), record);
        }
    }
}

// Every record the factory holds stands in one of the tables (the program's own library's and those of
// the libraries below it that it may have linked), once.
inline void expectNoneUnlisted(std::span<const Table> tables) {
    std::vector<const MetaClass*> records(static_cast<size_t>(factory().getClasses(nullptr, 0)));
    ASSERT_EQ(factory().getClasses(records.data(), static_cast<int32>(records.size())),
              static_cast<int32>(records.size()));
    std::map<const Row*, int> uses;
    for (const MetaClass* record : records) {
        const Row* match = nullptr;
        for (Table table : tables)
            for (const Row& row : table)
                if (record->getClassName() ? sameText(row.name, record->getClassName())
                                           : !row.name && row.classId == record->getClassId())
                    match = &row;
        if (!match)
            ADD_FAILURE() << "registered but listed in no table: "
                          << describe(record->getClassName(), record->getClassId());
        else if (++uses[match] > 1)
            ADD_FAILURE() << "registered twice: " << describe(record->getClassName(), record->getClassId());
    }
}

// The whole check of one library: its rows, and nothing registered beyond the tables given (its own and
// those of the libraries below it).
inline void expectLibrary(Table own, std::initializer_list<Table> below) {
    // A program in which nothing registered has no factory yet: then the library must list no class.
    if (!ClassFactory::instance(false)) {
        EXPECT_EQ(own.size(), 0u);
        return;
    }
    expectRows(own);
    std::vector<Table> all(below);
    all.push_back(own);
    expectNoneUnlisted(all);
}

} // namespace Korvane::ClassRegistry
