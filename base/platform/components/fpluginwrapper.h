// Plug-in wrappers: functions that turn an object made by a plug-in class (or any object offering a
// given interface) into the object the system wants to work with. A wrapper serves either a component
// category (a name wrapper) or an interface identifier (an interface wrapper).
//
// All wrappers live in one process-wide list, in registration order, until process exit. Nothing locks:
// registration and lookups run on the calling thread.
#pragma once

#include "base/core/collections/lists/cmlinkedlist.h"
#include "base/core/object/cmobject.h"
#include "base/core/object/fuid.h"
#include "base/core/text/fstring.h"

namespace Korvane {

class FComponentDescription;

class FPluginWrapper : public CmObject {
public:
    KR_DECLARE_CMOBJECT(FPluginWrapper, CmObject)

    // Makes the wrapping object from a holder of the object (the function takes its own references to
    // what it keeps), the component that made it (or null) and a context (or null). Null when it cannot.
    using CreateFunction = FUnknown* (*)(FUnknown* holder, FComponentDescription* description, FUnknown* context);

    FPluginWrapper() = default;
    FPluginWrapper(const char8* name, const FUID& interfaceID, CreateFunction createFunction);
    FPluginWrapper(const FPluginWrapper& other) = default;
    ~FPluginWrapper() override;

    // Appends a wrapper for the component category.
    static void registerWrapper(const char8* name, CreateFunction function);
    // Appends a wrapper for objects answering the interface.
    static void registerInterfaceWrapper(const FUID& interfaceID, CreateFunction function);
    // The object as presented by the first interface wrapper whose interface the object answers (null
    // when that wrapper makes nothing, or when no interface wrapper matches). Name wrappers never match.
    static FUnknown* wrapObject(FUnknown* object);
    // The process-wide list, in registration order.
    static const CmLinkedList& getWrappers();

    bool isInterfaceWrapper() const { return interfaceID.isValid(); }
    // A name wrapper serving the category (case-sensitive).
    bool servesCategory(const char8* category) const;
    // An interface wrapper whose interface the object answers (the answer's reference is released).
    bool servesObject(FUnknown* object) const;

    String name;
    FUID interfaceID;
    CreateFunction createFunction = nullptr;
};

} // namespace Korvane
