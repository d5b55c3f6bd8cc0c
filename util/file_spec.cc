// The program's location and the splitting of file paths on this system.
#include "util/file_spec.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "console/cp850.h"

namespace {

// The system's path of the running executable, or the empty text.
std::string ExecutablePath() {
  std::string buffer(256, '\0');
  for (;;) {
    ssize_t got = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (got < 0) return {};
    if (static_cast<size_t>(got) < buffer.size()) {
      buffer.resize(static_cast<size_t>(got));
      return buffer;
    }
    // The link may have been cut to the buffer's size: try a larger one.
    if (buffer.size() > (1u << 20)) return {};
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace

std::string Cp850PathOf(std::string_view system_path) {
  std::string plain;
  if (Utf8ToCp850(system_path, plain)) return plain;

  const size_t slash = system_path.rfind('/');
  std::string_view dir_part =
      slash == std::string_view::npos ? std::string_view(".") : system_path.substr(0, slash + 1);
  std::string_view name_part =
      slash == std::string_view::npos ? system_path : system_path.substr(slash + 1);
  std::string dir_cp850;
  if (Utf8ToCp850(dir_part, dir_cp850) && slash != std::string_view::npos) {
    // Only the name is beyond the code page; the directory is spelt exactly.
    std::string name_cp850;
    Utf8ToCp850(name_part, name_cp850);
    return dir_cp850 + name_cp850;
  }
  // The directory cannot be spelt in code page 850. A descriptor of it, held
  // open for the rest of the run, gives a path of plain ASCII that reaches
  // it through /proc, so files beside the executable are still found.
  int fd = open(std::string(dir_part).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return plain;
  std::string name_cp850;
  Utf8ToCp850(name_part, name_cp850);
  return "/proc/self/fd/" + std::to_string(fd) + "/" + name_cp850;
}

std::string ProgramPath() {
  // Asked once per run in practice; the cache keeps a repeated call from
  // opening another directory descriptor.
  static const std::string path = [] {
    std::string exe = ExecutablePath();
    return exe.empty() ? std::string() : Cp850PathOf(exe);
  }();
  return path;
}

std::string CurrentDirectory() {
  std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
  if (!cwd) return {};
  std::string dir;
  // A "?" in place of a character would name another directory.
  if (!Utf8ToCp850(cwd.get(), dir)) return {};
  // Linux marks a working directory that is not reachable from the root.
  if (dir.empty() || dir[0] != '/') return {};
  if (dir != "/") dir.push_back('/');
  return dir;
}

void SplitFileSpec(std::string_view spec, std::string& drive, std::string& directory,
                   std::string& name, std::string& extension) {
  drive.clear();
  directory.clear();
  name.clear();
  extension.clear();
  if (spec.empty()) return;

  const size_t slash = spec.rfind('/');
  if (slash == std::string_view::npos) {
    name = spec;
  } else {
    directory = spec.substr(0, slash + 1);
    name = spec.substr(slash + 1);
  }
  const size_t dot = name.find('.');
  if (dot != std::string::npos) {
    extension = name.substr(dot);
    name.resize(dot);
  }
  if (directory.empty()) {
    directory = CurrentDirectory();
    // Without a readable working directory, "./" still reaches it.
    if (directory.empty()) directory = "./";
  }
}
