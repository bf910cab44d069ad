// A component made from a class of a plug-in module's factory: it creates instances through the factory,
// keeps the module in use while they exist and offers new instances to the plug-in wrappers.
#pragma once

#include "base/platform/components/fcomponentdescription.h"
#include "base/platform/modules/ipluginfactory.h"

#include <vector>

namespace Korvane {

class FModule;
class FNPath;

// Class records: the registry works on the wide form; the 8-bit forms are converted into it.
namespace PluginClassRecords {
// The class's record read with the richest form the factory offers (factory2/factory3 may be null).
bool read(IPluginFactory* factory, IPluginFactory2* factory2, IPluginFactory3* factory3, int32 index,
          PluginClassInfoWide& info);
// 8-bit texts copied up to their zero, the others widened character by character; a text filling its
// whole wide field is cut by one character.
void toWide(const PluginClassInfo2& from, PluginClassInfoWide& to);
// The basic form: everything beyond its fields stays zero.
void toWide(const PluginClassInfo& from, PluginClassInfoWide& to);
// Copies a wide text into a field of size characters, always ending in zero.
void copyWide(char16* to, const char16* from, int32 size);
void copy8(char8* to, const char8* from, int32 size);
} // namespace PluginClassRecords

class FPluginComponent : public FComponentDescription {
public:
    KR_DECLARE_CMOBJECT(FPluginComponent, FComponentDescription)

    FPluginComponent() = default;
    // The module is not reference counted here (the registry's module list keeps it). An empty or null
    // path text: the module's path stands for the component.
    FPluginComponent(FModule* module, const PluginClassInfoWide& info, const char16* pathText);
    // The same module, a copy of the path; no handed-out instances.
    FPluginComponent(const FPluginComponent& other);
    ~FPluginComponent() override;

    const char8* getVendor() const override;
    const char8* getUrl() const override;
    const char8* getEmail() const override;
    // The name (with extension) of getPath's path.
    String getFileName() const override;
    // The given path, else the module's.
    FPath* getPath() const override;
    // A holder of a new object that keeps the module in use, offered to the wrappers first.
    FUnknown* createInstance(FUnknown* context) override;
    // flag false: the new object itself, kept in the instances until releaseObject; flag true: a holder.
    FUnknown* createObject(bool flag) override;

    // When the object was handed out by createObject (false): forgets and releases it and releases the
    // module's use; true. False for any other object.
    bool releaseObject(FUnknown* object);

    FModule* getModule() const { return module; }
    int32 countInstances() const { return static_cast<int32>(instances.size()); }

private:
    // The new object (one reference) from the module's factory, or null.
    FUnknown* makeObject();

    FModule* module = nullptr;
    FNPath* path = nullptr;
    String vendorText;
    String urlText;
    String emailText;
    std::vector<FUnknown*> instances;
};

// Wraps an object in a holder that keeps one use of the module (and the module object itself) until the
// holder goes away. Answers the holder (one reference), or null.
FObject* makeModuleHolder(FUnknown* object, FModule* module);

} // namespace Korvane
