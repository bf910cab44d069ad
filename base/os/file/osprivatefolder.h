// Folders that only their owner may enter: made with permissions 0700, and an existing one is accepted
// only when it is a real folder (not a symbolic link) of the current user, narrowed to 0700 when wider.
#pragma once

#include <cstdint>

namespace Korvane::Os {

// Makes the folder (its parent must exist) or checks an existing one; 0 on success, else the system's
// error number (EPERM when an existing folder belongs to someone else, ENOTDIR when it is no folder).
int32_t createPrivateFolder(const char* path);

} // namespace Korvane::Os
