// make-country-list SOURCE LIST: makes the country list file LIST (code page
// 850, CR LF) from its hand-kept source SOURCE (UTF-8). Writes nothing when
// the source or the list it would make has a fault; the faults go to
// standard error. Exit status 0 when the list is written, 1 otherwise.
#include <cstdio>
#include <string>
#include <vector>

#include "console/cp850.h"
#include "console/error_report.h"
#include "console/run_error.h"
#include "console/text_file.h"
#include "tools/list_source.h"

namespace {

constexpr char kProgram[] = "make-country-list";
constexpr int kSourceChannel = 1;
constexpr int kListChannel = 2;

void CloseQuietly() {
  try {
    CloseAllFiles();
  } catch (const RunError&) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SOURCE LIST\n", kProgram);
    return 1;
  }
  std::string source_path;
  std::string list_path;
  if (!Utf8ToCp850(argv[1], source_path) || !Utf8ToCp850(argv[2], list_path)) {
    std::fprintf(stderr, "%s: code page 850 cannot spell the file names\n", kProgram);
    return 1;
  }

  const char* stage = argv[1];
  try {
    std::string source;
    OpenTextFile(source_path, kSourceChannel, FileMode::kInput);
    while (!AtEndOfFile(kSourceChannel)) {
      source += ReadLine(kSourceChannel);
      source += '\n';
    }
    CloseAllFiles();

    std::vector<std::string> errors;
    const std::vector<std::string> lines = MakeCountryList(source, errors);
    for (const std::string& error : errors) {
      std::fprintf(stderr, "%s:%s\n", argv[1], error.c_str());
    }
    if (lines.empty()) {
      std::fprintf(stderr, "%s: %s not written\n", kProgram, argv[2]);
      return 1;
    }

    stage = argv[2];
    OpenTextFile(list_path, kListChannel, FileMode::kOutput);
    for (const std::string& line : lines) WriteLine(kListChannel, line);
    CloseAllFiles();
    std::printf("%s: %zu entries\n", argv[2], lines.size() - 1);
  } catch (const RunError& error) {
    CloseQuietly();
    const std::string message(ErrorMessage(error.number));
    std::fprintf(stderr, "%s: %s: %s (error %d)\n", kProgram, stage, message.c_str(), error.number);
    return 1;
  }
  return 0;
}
