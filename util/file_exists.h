// The file-existence test of the utility library: never an error, a message
// or a prompt, whatever the name.
#pragma once

#include <string_view>

// -1 when at least one regular file (symbolic links followed) matches the
// code page 850 name `name`, 0 otherwise. Hidden and read-only files count;
// directories and other kinds of file do not. "*" and "?" in the last
// component are wildcards ("*" any run of characters, "?" one character)
// that match hidden names too. The empty name, a missing directory and a
// name the system refuses all give 0.
int FileExists(std::string_view name);
