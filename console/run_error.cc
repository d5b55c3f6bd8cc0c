// Raising a run-time error with an address that names its call site.
#include "console/run_error.h"

#include <string_view>

namespace {

// A stable number for a source file: its name without the directories,
// hashed, so that the address is the same from build to build and run to run.
uint16_t FileNumber(std::string_view path) {
  size_t slash = path.rfind('/');
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  uint32_t h = 2166136261u;
  for (unsigned char c : path) {
    h = (h ^ c) * 16777619u;
  }
  return static_cast<uint16_t>(h ^ (h >> 16));
}

}  // namespace

void RaiseRunError(int number, std::source_location where) {
  throw RunError{number, FileNumber(where.file_name()), static_cast<uint16_t>(where.line())};
}
