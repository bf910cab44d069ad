// Small document operations shared by the editor, the importers and the preset code.
#pragma once

#include "ombrix4/documents/docinterfaces.h"

#include <string>

namespace Ombrix {

// A path's last name cut at its last dot; whole when it has no dot, when that dot is its first character,
// or when a space follows the last dot.
std::u16string nameWithoutExtension(const std::u16string& path);

// Makes new, empty bus documents (installed by the instrument documents; null: none can be made).
using BusDocFactory = IObjectDoc* (*)();
void setBusDocFactory(BusDocFactory factory);

// Names the program after the file (when one is given) and gives it a bus named "Program-Bus" at index 0
// when it has none; false for a null program.
bool ensureProgramBus(IObjectDoc* program, const std::u16string* file);

} // namespace Ombrix
