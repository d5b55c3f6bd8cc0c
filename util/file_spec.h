// The program's own location and the splitting of a file path into
// drive, directory, name and extension, on this system's paths: "/"
// separates directories and there are no drives. Texts are code page 850.
#pragma once

#include <string>
#include <string_view>

// The full path of the running executable in code page 850, or the empty
// text when the system does not give it. When code page 850 cannot spell the
// executable's directory, the path goes through a descriptor of that
// directory held open for the run ("/proc/self/fd/N/name"), so that the
// directory part still reaches the same directory.
std::string ProgramPath();

// The code page 850 spelling of the system path `system_path` (UTF-8, as the
// system gives names). When the code page cannot spell its directory part,
// that part becomes "/proc/self/fd/N/" for a descriptor of the directory
// held open for the run; a name part the code page cannot spell keeps "?" in
// place of what it lacks. When the directory cannot be opened, the plain
// conversion with "?" in place of what the code page lacks.
std::string Cp850PathOf(std::string_view system_path);

// Splits `spec` at its last "/": the directory is everything up to and
// including it, the name the rest; the extension is the name from its first
// "." on, the name what stands before. The drive is always empty. A
// path without a "/" gets the working directory (CurrentDirectory,
// or "./" when that cannot be had). The empty path gives four
// empty parts. Whatever the outputs held before is discarded.
void SplitFileSpec(std::string_view spec, std::string& drive, std::string& directory,
                   std::string& name, std::string& extension);

// The working directory in code page 850 with a trailing "/" ("/" alone for
// the root), or the empty text when it cannot be read or code page 850
// cannot spell it.
std::string CurrentDirectory();
