// The path family's translatable texts, looked up once on first use and kept.
#pragma once

#include "base/core/text/fstring.h"

namespace Korvane::PathTexts {

// Default name of a numbered unique name: "Untitled".
const String& untitled();
// Description of a folder's file type: "Directory".
const String& directory();

} // namespace Korvane::PathTexts
