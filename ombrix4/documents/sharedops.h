// Small document operations shared by the editor, the importers and the preset code.
#pragma once

#include "ombrix4/documents/docinterfaces.h"

#include <string>

namespace Ombrix {

class UDataValueBase;

// A path's last name cut at its last dot; whole when it has no dot, when that dot is its first character,
// or when a space follows the last dot.
std::u16string nameWithoutExtension(const std::u16string& path);

// Makes new, empty bus documents (installed by the instrument documents; null: none can be made).
using BusDocFactory = IObjectDoc* (*)();
void setBusDocFactory(BusDocFactory factory);

// Makes new program documents with a name (installed by the instrument documents; null: none can be
// made).
using ProgramDocFactory = IObjectDoc* (*)(const std::u16string& name);
void setProgramDocFactory(ProgramDocFactory factory);
// A new program with the name (one reference), or null without a factory.
IObjectDoc* createNamedProgram(const std::u16string& name);

// Makes new, empty plain layer documents (installed by the instrument documents; null: none can be made).
using LayerDocFactory = IObjectDoc* (*)();
void setLayerDocFactory(LayerDocFactory factory);
// A new plain layer (one reference), or null without a factory.
IObjectDoc* createLayerDoc();

// Names the program after the file (when one is given) and gives it a bus named "Program-Bus" at index 0
// when it has none; false for a null program.
bool ensureProgramBus(IObjectDoc* program, const std::u16string* file);

// Reads a data-valued parameter of the document into the value (which reads the written bytes as a
// whole); false, with the value untouched, for a null value or when the document does not write it.
bool readDataParameter(UDataValueBase* value, IObjectDoc* doc, uint32 id);

} // namespace Ombrix
