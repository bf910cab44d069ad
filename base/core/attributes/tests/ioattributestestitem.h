// A small persistent class for the attribute-list tests: registered with the class factory, it stores
// a number and an optional peer object in its attributes and counts how often it is made.
#pragma once

#include "base/core/archive/fobjectarchive.h"
#include "base/core/attributes/fattributes.h"
#include "base/core/object/cmobject.h"
#include "base/core/object/iptr.h"
#include "base/core/object/tests/refcount.h"

#include <string>
#include <vector>

namespace Korvane::IoAttributesTest {

class IoAttributesItem : public CmObject {
public:
    KR_DECLARE_CMOBJECT(IoAttributesItem, CmObject)

    IoAttributesItem() { ++made; }
    explicit IoAttributesItem(int64 value) : value(value) { ++made; }
    IoAttributesItem(const IoAttributesItem& other) : CmObject(other), value(other.value), peer(other.peer) { ++made; }
    ~IoAttributesItem() override;

    // "value", and "peer" as a plain pointer when there is one; false when told to refuse.
    bool storeAttributes(FAttributes& attributes) override;
    // "value" (required) and "peer" (optional, wrappers resolved); false when told to refuse.
    bool restoreAttributes(FAttributes& attributes) override;

    int64 value = 0;
    IPtr<CmObject> peer;
    bool refuseStore = false;

    // Objects made so far (constructors of any kind).
    static int made;
    // Makes every restore fail while set.
    static bool refuseRestore;
};

// Records what the class-creation hook is told.
class ErrorRecorder : public IArchiveErrorHandler {
public:
    void onArchiveError(int32 code, const char8* className) override {
        codes.push_back(code);
        names.emplace_back(className ? className : "");
    }

    std::vector<int32> codes;
    std::vector<std::string> names;
};

using TestSupport::refCountOf;

} // namespace Korvane::IoAttributesTest
