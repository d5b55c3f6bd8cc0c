// Reading a whole file at once.
#include "console/whole_file.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

// Copies the file unchanged through a string stream, assigning bytes only on success, so a failed
// call leaves the caller's old content.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string& error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = std::strerror(errno);
    return false;
  }
  std::ostringstream all;
  all << in.rdbuf();
  if (in.bad()) {
    error = "read error";
    return false;
  }
  bytes = all.str();
  return true;
}
