#include "base/platform/modules/fdynlibrary.h"

#include "base/core/text/constring.h"
#include "base/core/text/fstring.h"
#include "base/core/text/utf8text.h"
#include "base/os/module/osmodule.h"

namespace Korvane {

FDynLibrary::FDynLibrary(const char16* name, bool addExtension) {
    if (name) load(name, addExtension);
}

FDynLibrary::~FDynLibrary() {
    unload();
}

bool FDynLibrary::load(const char16* name, bool addExtension) {
    if (loaded) return true;
    if (!name) return false;
    String text(name);
    if (addExtension) text.appendFromWide(kExtension);
    library = Os::loadModule(toUtf8(text));
    loaded = library != nullptr;
    return loaded;
}

void* FDynLibrary::getEntry(const char8* name) const {
    if (!loaded || !name) return nullptr;
    return Os::findModuleSymbol(library, name);
}

bool FDynLibrary::unload() {
    if (!loaded) return false;
    Os::unloadModule(library);
    library = nullptr;
    loaded = false;
    return true;
}

} // namespace Korvane
