// The parameter rows of the zone filter component in its zone type's component list, with the types built for
// them.
#pragma once

#include "ombrix4/engine/moduleparams/moduleparameterdefinition.h"

namespace Ombrix {

// Component id of the filter in the synthesis zone's component list.
constexpr uint32 kFilterComponentId = 20;
constexpr int32 kFilterParameterRowCount = 33;

// The rows in list order; ids carry the component id in their upper 16 bits. Built when the module loads.
const ModuleParameterDefinition* filterParameterRows();

} // namespace Ombrix
