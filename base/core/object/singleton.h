// Process-wide singletons and their release when the module unloads.
#pragma once

#include "base/core/object/fobject.h"

namespace Korvane {

// True once releaseSingletons has started; from then on no singleton is made or registered.
bool isShutdownStarted() noexcept;

// Adds the address of a static variable holding a singleton to the release list. Ignored once
// shutdown has started (the caller keeps its object then). No duplicate check.
void registerSingleton(FObject** holder) noexcept;

// Sets the shutdown flag, then releases the object of every registered holder in registration order
// and stores null in the holder. Runs by itself when the module unloads.
void releaseSingletons() noexcept;

} // namespace Korvane
