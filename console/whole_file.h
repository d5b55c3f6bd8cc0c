// Reading a whole file at once, for the tools that read data files (tab-
// separated tables with LF line ends) rather than QUELVAR's text files.
#pragma once

#include <string>

// The bytes of the file at `path` (as the system spells it) into `bytes`.
// Returns false, with the system's reason in `error`, when it cannot be read.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error);
