// Handing files to the desktop: starting programs with an argument vector (never through a command
// interpreter), opening a file or folder with the program the desktop chooses, and the user's trash.
// Texts are UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Korvane::Os {

// Starts a program (looked up in $PATH when the name holds no '/') with the arguments; arguments[0] is the
// program. The program runs on its own: the process does not wait for it, and it is reaped when it ends.
// 0 when it was started, else the system's error number (ENOENT when it cannot be found).
int32_t startProgram(const std::vector<std::string>& arguments);

// Starts a program like startProgram and waits for it; its exit status in exitCode (-1 when it was ended
// by a signal).
int32_t runProgram(const std::vector<std::string>& arguments, int32_t& exitCode);

// The program that hands a file, folder or address to the desktop's chosen application ("xdg-open"
// unless changed; tests put a harmless program here).
std::string openerProgram();
void setOpenerProgram(const std::string& program);

// The argument vector that opens the target with the desktop's chosen application: the opener program and
// the target as one argument.
std::vector<std::string> openArguments(const std::string& target);
// The argument vector that opens the target with a given program: the program and the target.
std::vector<std::string> openWithArguments(const std::string& program, const std::string& target);

// Opens the target with the desktop's chosen application (startProgram of openArguments).
int32_t openWithDesktop(const std::string& target);

// Moves a file or folder into the user's trash ($XDG_DATA_HOME/Trash, else ~/.local/share/Trash): the
// entry goes to files/ under its own name, or a numbered form of it ("name 2.ext") when that is taken, and
// info/<that name>.trashinfo records where it came from (Path=, percent-encoded) and when
// (DeletionDate=, local time), so the desktop can put it back. The path must be absolute. An entry on
// another device than the trash is refused (EXDEV) and stays where it is. The name used in the trash is
// stored in trashedName. 0 on success, else the system's error number.
int32_t moveToTrash(const std::string& path, std::string& trashedName);

// The trash folder used by moveToTrash (empty when no data folder is known).
std::string trashFolder();

// Shortcuts of this platform: symbolic links. createLink makes a link at linkPath that points to target
// (never replacing: EEXIST when something has that name); readLink stores in target what a link points to
// (EINVAL when the path is not a link).
int32_t createLink(const std::string& target, const std::string& linkPath);
int32_t readLink(const std::string& linkPath, std::string& target);

// Percent-encoding of a path for a .trashinfo file: every byte other than letters, digits, '/', '-', '_',
// '.' and '~' becomes %XX (upper-case hex digits).
std::string percentEncodePath(const std::string& path);

} // namespace Korvane::Os
