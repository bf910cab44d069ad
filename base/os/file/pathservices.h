// Where the platform keeps the folders the application names: the user's data folder, the temporary
// folder, the system's shared data folder and the folder of the running module. Texts are UTF-8.
#pragma once

#include <string>

namespace Korvane::Os {

// The value of an environment variable; false (value emptied) when it is not set.
bool environmentText(const char* name, std::string& value);

// The user's home folder: $HOME, else the user database's entry; empty when neither names one.
std::string homeFolder();

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else <home>/.local/share; empty
// when no home folder is known.
std::string userDataFolder();

// The temporary folder: $TMPDIR when it is an absolute path, else "/tmp".
std::string temporaryFolder();

// The system's shared data folder: the first absolute entry of $XDG_DATA_DIRS, else "/usr/share".
std::string systemDataFolder();

// The full path of the file that holds this code (the shared module or the program); empty when the
// system cannot tell.
std::string modulePath();

// Folder texts come without a trailing separator, except the root "/".

} // namespace Korvane::Os
