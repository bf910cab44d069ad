// Test helpers for trees of object wrappers as the archive readers give them back: finding every instance
// a tree leads to, and checking that none of them outlives the tree.
#pragma once

#include "base/core/attributes/fattributes.h"
#include "base/core/attributes/fattrlist.h"
#include "base/core/attributes/fxmlobject.h"
#include "base/core/object/iptr.h"
#include "base/core/object/tests/refcount.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace Korvane::WrapperTest {

// The entry's object as it is stored (wrappers not replaced), or null.
inline CmObject* storedObject(FAttributes& tree, const char8* name) {
    FStringIDAttribute* entry = tree.getAttributeList().find(name);
    return entry ? entry->getObject() : nullptr;
}

inline FXmlInstance* instanceIn(FAttributes& tree, const char8* name) {
    CmObject* object = storedObject(tree, name);
    return object && object->isTypeOf(FXmlInstance::staticClassName(), true) ? static_cast<FXmlInstance*>(object)
                                                                             : nullptr;
}

inline FXmlReference* referenceIn(FAttributes& tree, const char8* name) {
    CmObject* object = storedObject(tree, name);
    return object && object->isTypeOf(FXmlReference::staticClassName(), true) ? static_cast<FXmlReference*>(object)
                                                                              : nullptr;
}

// Every distinct FXmlInstance the tree leads to, in the order met: through nested attributes, object and
// sub-lists, the state of instances and the targets of references.
inline void collectInstances(FAttributes& tree, std::vector<FXmlInstance*>& found, int depth = 0) {
    if (depth > 256) return;
    FAttributes::EntryList& entries = tree.getAttributeList();
    for (int32 i = 0; i < entries.count(); ++i) {
        CmObject* object = entries.at(i) ? entries.at(i)->getObject() : nullptr;
        std::vector<CmObject*> elements;
        if (object && object->isTypeOf(FObjectList::staticClassName(), true)) {
            auto* list = static_cast<FObjectList*>(object);
            for (int32 k = 0; k < list->count(); ++k)
                elements.push_back(list->at(k));
        } else if (object && object->isTypeOf(FSubList::staticClassName(), true)) {
            auto* list = static_cast<FSubList*>(object);
            for (int32 k = 0; k < list->count(); ++k)
                elements.push_back(list->at(k));
        } else if (object) {
            elements.push_back(object);
        }
        for (CmObject* element : elements) {
            if (element && element->isTypeOf(FXmlReference::staticClassName(), true))
                element = static_cast<FXmlReference*>(element)->getTarget();
            if (FAttributes* nested = FAttributes::castFrom(element)) {
                collectInstances(*nested, found, depth + 1);
            } else if (element && element->isTypeOf(FXmlInstance::staticClassName(), true)) {
                auto* instance = static_cast<FXmlInstance*>(element);
                if (std::find(found.begin(), found.end(), instance) != found.end()) continue;
                found.push_back(instance);
                if (FAttributes* state = instance->getStoredAttributes()) collectInstances(*state, found, depth + 1);
            }
        }
    }
}

// Reads a fresh tree with read (once per instance it leads to), lets check look at it (and make objects),
// then lets the tree go while holding on to one of its instances: nothing but the test may hold that
// instance then, as a cycle of wrappers would.
inline void expectFreedWithTheTree(const std::function<bool(FAttributes&)>& read,
                                   const std::function<void(FAttributes&)>& check, const std::string& what) {
    size_t count = 0;
    {
        IPtr<FAttributes> probe(new FAttributes, false);
        ASSERT_TRUE(read(*probe)) << what;
        std::vector<FXmlInstance*> all;
        collectInstances(*probe, all);
        count = all.size();
        ASSERT_GT(count, 0u) << what;
    }
    for (size_t i = 0; i < count; ++i) {
        IPtr<FAttributes> tree(new FAttributes, false);
        ASSERT_TRUE(read(*tree)) << what;
        std::vector<FXmlInstance*> instances;
        collectInstances(*tree, instances);
        ASSERT_EQ(instances.size(), count) << what;
        IPtr<FXmlInstance> held(instances[i]);
        check(*tree);
        tree.reset();
        EXPECT_EQ(TestSupport::refCountOf(held.get()), 1u) << what << ": instance " << i << " is held by a cycle";
    }
}

} // namespace Korvane::WrapperTest
