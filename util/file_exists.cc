// The file-existence test: a stat of the name, or a scan of its directory
// when the last component holds wildcards.
#include "util/file_exists.h"

#include <dirent.h>
#include <sys/stat.h>

#include <string>

#include "console/cp850.h"

namespace {

constexpr int kYes = -1;
constexpr int kNo = 0;

bool IsRegularFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool IsUtf8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// "*" matches any run of characters, "?" one character (one UTF-8 sequence);
// every other byte only itself. Backtracks to the latest "*" only, which is
// enough for these two wildcards.
bool WildcardMatch(std::string_view pattern, std::string_view name) {
  size_t p = 0;
  size_t n = 0;
  size_t star = std::string_view::npos;
  size_t resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (p < pattern.size() && pattern[p] == '?') {
      ++p;
      ++n;
      while (n < name.size() && IsUtf8Continuation(name[n])) ++n;
    } else if (p < pattern.size() && pattern[p] == name[n]) {
      ++p;
      ++n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      // Let the "*" take one more character, a whole UTF-8 sequence.
      ++resume;
      while (resume < name.size() && IsUtf8Continuation(name[resume])) ++resume;
      n = resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace

int FileExists(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return kNo;
  const std::string path = Cp850ToUtf8(name);
  const size_t slash = path.rfind('/');
  const std::string last = slash == std::string::npos ? path : path.substr(slash + 1);
  if (last.find_first_of("*?") == std::string::npos) return IsRegularFile(path) ? kYes : kNo;

  const std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  DIR* listing = opendir(dir.empty() ? "." : dir.c_str());
  if (listing == nullptr) return kNo;
  int result = kNo;
  while (const dirent* entry = readdir(listing)) {
    if (WildcardMatch(last, entry->d_name) && IsRegularFile(dir + entry->d_name)) {
      result = kYes;
      break;
    }
  }
  closedir(listing);
  return result;
}
