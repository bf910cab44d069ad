// Interfaces around the registration of plug-in classes: hooks told of each registered class, and the
// provider of file paths and locations of classes handed over with a factory.
#pragma once

#include "base/core/object/funknown.h"

namespace Korvane {

class FDefaults;
class FModule;
struct PluginClassInfoWide;

// Told of every plug-in class the component registry registers from a module: from the module cache
// (classRestored) or from the loaded module (classRegistered), with the class's index in its factory and
// the module's cache group (null when there is none).
class IPluginInitHook {
public:
    virtual void classRestored(FModule* module, const PluginClassInfoWide& info, int32 index, FDefaults* group) = 0;
    virtual void classRegistered(FModule* module, const PluginClassInfoWide& info, int32 index, FDefaults* group) = 0;

protected:
    ~IPluginInitHook() = default;
};

// Answers, for a class of a factory handed to the registry, the file that implements it and the location
// shown for it. The texts go into a buffer of size characters (kBufferSize); 0 means the buffer holds it.
class IClassLocationProvider : public FUnknown {
public:
    static constexpr FUID iid{0x3FCD4DF8, 0xC13C494C, 0xA237144D, 0x0D2DC67A};
    static constexpr int32 kBufferSize = 1024;

    // Two operations the registry does not call.
    virtual tresult reserved1() = 0;
    virtual tresult reserved2() = 0;
    virtual tresult getClassFilePath(const PluginClassInfoWide* info, char16* buffer, int32 size) = 0;
    virtual tresult getClassLocation(const PluginClassInfoWide* info, char16* buffer, int32 size) = 0;

protected:
    ~IClassLocationProvider() = default;
};

} // namespace Korvane
