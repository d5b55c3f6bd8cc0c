// choose-country-stems SOURCE NAMES LIST: makes the shipped country list LIST
// (code page 850, CR LF) from its hand-kept source SOURCE and the name corpus
// in the directory NAMES, choosing the whole names and guards that code the
// corpus names (see tools/stem_choice.h), and writes the town fields
// that its order cannot code right to NAMES/town_clashes.txt. Writes nothing when the source has a
// fault or the list would give a corpus name another country's codes; the faults go to standard
// error. Prints each entry of the list with its reason. Exit status 0 when the list is written, 1
// otherwise.
#include <cstdio>
#include <string>
#include <vector>

#include "console/cp850.h"
#include "console/error_report.h"
#include "console/run_error.h"
#include "console/text_file.h"
#include "console/whole_file.h"
#include "tools/name_corpus.h"
#include "tools/stem_choice.h"

namespace {

constexpr char kProgram[] = "choose-country-stems";
constexpr int kListChannel = 1;
// The list as it was before stems: the names it coded keep their codes.
constexpr char kPreviousList[] = "list_before_stems.lst";

bool Read(const std::string& path, std::string& bytes) {
  std::string error;
  if (ReadWholeFile(path, bytes, error)) return true;
  std::fprintf(stderr, "%s: %s: %s\n", kProgram, path.c_str(), error.c_str());
  return false;
}

std::vector<std::string> ListLines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < bytes.size();) {
    size_t end = bytes.find("\r\n", start);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s SOURCE NAMES LIST\n", kProgram);
    return 1;
  }
  const std::string names = argv[2];
  std::string source, countries, corpus_names, subdivisions, towns, previous;
  if (!Read(argv[1], source) || !Read(names + "/" + kCorpusCountriesFile, countries) ||
      !Read(names + "/" + kCorpusNamesFile, corpus_names) ||
      !Read(names + "/" + kCorpusSubdivisionsFile, subdivisions) ||
      !Read(names + "/" + kCorpusTownsFile, towns) ||
      !Read(names + "/" + kPreviousList, previous)) {
    return 1;
  }
  NameCorpus corpus;
  std::vector<std::string> errors;
  if (!corpus.Parse(countries, corpus_names, subdivisions, errors) ||
      !corpus.ParseTowns(towns, errors)) {
    for (const std::string& e : errors) std::fprintf(stderr, "%s/%s\n", names.c_str(), e.c_str());
    return 1;
  }
  StemChoiceOptions options = ShippedListOptions();
  options.previous_lines = ListLines(previous);
  StemChoice choice;
  if (!ChooseCountryList(source, corpus, options, choice, errors)) {
    for (const std::string& e : errors) std::fprintf(stderr, "%s:%s\n", argv[1], e.c_str());
    std::fprintf(stderr, "%s: %s not written\n", kProgram, argv[3]);
    return 1;
  }
  std::string list_path;
  if (!Utf8ToCp850(argv[3], list_path)) {
    std::fprintf(stderr, "%s: code page 850 cannot spell %s\n", kProgram, argv[3]);
    return 1;
  }
  try {
    OpenTextFile(list_path, kListChannel, FileMode::kOutput);
    for (const std::string& line : choice.lines) WriteLine(kListChannel, line);
    CloseAllFiles();
  } catch (const RunError& error) {
    try {
      CloseAllFiles();
    } catch (const RunError&) {
    }
    std::fprintf(stderr, "%s: %s: %s (error %d)\n", kProgram, argv[3],
                 std::string(ErrorMessage(error.number)).c_str(), error.number);
    return 1;
  }
  const std::string clashes_path = names + "/" + kTownClashesFile;
  std::FILE* clashes = std::fopen(clashes_path.c_str(), "wb");
  const std::string clashes_text = TownClashesText(choice);
  if (clashes == nullptr ||
      std::fwrite(clashes_text.data(), 1, clashes_text.size(), clashes) != clashes_text.size() ||
      std::fclose(clashes) != 0) {
    std::fprintf(stderr, "%s: %s: cannot write\n", kProgram, clashes_path.c_str());
    return 1;
  }
  int line = 1;
  for (const ChosenEntry& e : choice.entries) {
    std::printf("%d\t%s\t%s\t%s\tlayer %d\t%d names\n", ++line, Cp850ToUtf8(e.name).c_str(),
                e.alpha2.c_str(), e.origin.c_str(), e.layer, e.names);
  }
  std::printf("%s: %zu entries\n", argv[3], choice.lines.size() - 1);
  std::printf("Corpus names without an entry that codes them: %zu\n", choice.left_out.size());
  for (const std::string& l : choice.left_out) std::printf("  %s\n", l.c_str());
  std::printf("Town fields the order cannot code right: %zu\n", choice.clashes.size());
  for (const std::string& c : choice.clashes) std::printf("  %s\n", c.c_str());
  // What a list sees of towns it was not made from: the same choice with
  // guards from every other town, measured on the rest.
  StemChoiceOptions half = options;
  half.guards_from_even_towns = true;
  StemChoice trial;
  if (ChooseCountryList(source, corpus, half, trial, errors)) {
    const auto show = [](const char* what, const StemChoice::TownFigures& f) {
      std::printf("  %-34s %5d towns %4d wrong alone %4d wrong with their country\n", what, f.towns,
                  f.alone_wrong, f.with_country_wrong);
    };
    std::printf("Towns of 15,000 or more, with another country's codes:\n");
    show("shipped list, every town", choice.guarded);
    show("guards from every other town: those", trial.guarded);
    show("  and the towns that gave none", trial.held_out);
  }
  return 0;
}
