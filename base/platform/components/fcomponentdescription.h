// The description of one component of the component registry: a named, categorised factory of objects.
#pragma once

#include "base/core/object/cmobject.h"
#include "base/core/object/fuid.h"
#include "base/core/text/fstring.h"

namespace Korvane {

class FPath;

class FComponentDescription : public CmObject {
public:
    KR_DECLARE_CMOBJECT(FComponentDescription, CmObject)

    // Makes a new object for the description, given a context object (may be null); null when it cannot.
    using CreateFunction = FUnknown* (*)(FUnknown* context, FComponentDescription* description);

    // Any number of instances.
    static constexpr int32 kAnyNumber = 0x7FFFFFFF;

    FComponentDescription() = default;
    FComponentDescription(const char8* category, const char8* name, int32 cardinality, CreateFunction createFunction,
                          const FUID& classID);
    FComponentDescription(const FComponentDescription& other);
    FComponentDescription& operator=(const FComponentDescription&) = delete;
    ~FComponentDescription() override;

    // Orders by category, then by name, both case-sensitively: -1, 0 or 1.
    int32 compare(const CmObject* other) const override;

    // The name as wide text.
    virtual String getName() const;
    virtual void setName(const char8* newName);
    virtual const char8* getCategory() const;
    virtual const FUID& getClassID() const;
    virtual int32 getCardinality() const;
    virtual const char8* getVendor() const;
    virtual const char8* getUrl() const;
    virtual const char8* getEmail() const;
    // The name of the file that implements the component: here the running module's; empty when the
    // system cannot tell it.
    virtual String getFileName() const;
    // A path object for that file (process-wide, no reference for the caller); null when unknown.
    virtual FPath* getPath() const;
    // A new object from the creation function (null without one); a new object marks the component active.
    virtual FUnknown* createInstance(FUnknown* context);
    // The plain description ignores the flag: createInstance without a context.
    virtual FUnknown* createObject(bool flag);

    // The name as 8-bit text (what lookups compare).
    const char8* getName8() const;
    bool isActive() const { return active; }
    void setActive(bool state) { active = state; }

    uint32 classFlags = 0;
    String subCategories;
    String version;
    String sdkVersion;
    String location;

protected:
    friend class FComponentRegistry;

    CreateFunction createFunction = nullptr;
    int32 cardinality = kAnyNumber;
    String name;
    String category;
    FUID classID;
    int32 number = -1;
    bool active = true;
};

// A component compiled into the running module: its creation function takes only a user-data word, and
// what it makes is handed out inside a delegating holder.
class FCompiledInComponentDescription : public FComponentDescription {
public:
    KR_DECLARE_CMOBJECT(FCompiledInComponentDescription, FComponentDescription)

    using CompiledInCreateFunction = FUnknown* (*)(void* userData);

    FCompiledInComponentDescription() = default;
    FCompiledInComponentDescription(int32 cardinality, const char8* name, const char8* category, const FUID& classID,
                                    CompiledInCreateFunction function, void* userData);
    FCompiledInComponentDescription(const FCompiledInComponentDescription& other) = default;
    ~FCompiledInComponentDescription() override;

    // The new object wrapped in a holder (the holder has the only reference); active is left alone.
    FUnknown* createInstance(FUnknown* context) override;
    // flag false: the new object itself; flag true: the holder createInstance makes.
    FUnknown* createObject(bool flag) override;

    void* getUserData() const { return userData; }

private:
    CompiledInCreateFunction compiledInFunction = nullptr;
    void* userData = nullptr;
};

} // namespace Korvane
