// Shared libraries loaded at run time: open by path, look up symbols, close, and find the file of the
// loaded module that holds a given address. Paths are UTF-8.
#pragma once

#include <string>

namespace Korvane::Os {

// A loaded shared library, as the system identifies it; null when none.
using ModuleHandle = void*;

// Loads the shared library at the path, resolving its symbols at once and keeping them to itself.
// Loading a library that is already loaded counts up and gives the same handle. Null on failure; then
// moduleError gives the system's message.
ModuleHandle loadModule(const std::string& path);

// The exported symbol of that name in the module, or null when it has none (or for a null handle or name).
void* findModuleSymbol(ModuleHandle module, const char* name);

// Counts the module's loads down; the system unloads it after the last. True on success; a null handle
// gives false.
bool unloadModule(ModuleHandle module);

// The system's message for the last failed module operation of this thread (empty when none).
std::string moduleError();

// The path of the loaded module (program or shared library) whose code or data holds the address, as the
// system recorded it when loading; empty when no module holds it.
std::string modulePathOfAddress(const void* address);

} // namespace Korvane::Os
