// QUELVAR: appends country codes to the records of a mailing list.
// Arguments are looked at before anything else: an option prints and ends
// at once, before the terminal is measured, drawn on or a file opened.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "console/console.h"
#include "main/run_sequence.h"

namespace {

constexpr char kUsage[] =
    "Usage: quelvar\n"
    "       quelvar --help | --version\n"
    "\n"
    "Copies a mailing list record by record and appends to each record two\n"
    "codes for its country (for example 250 and FRA), taken from the country\n"
    "list Country.Lst. A dialogue on a 25 x 80 screen asks for the input file,\n"
    "the output file, the layout (fixed or delimited) and where the country\n"
    "field stands. With standard input redirected, its lines are the answers.\n"
    "\n"
    "Files:\n"
    "  input file   lines end with CR LF (or CR); Ctrl-Z ends the text;\n"
    "               at most 32,767 bytes a line\n"
    "  output file  every non-blank record with its codes, CR LF line ends;\n"
    "               created or emptied; it may not be the input file\n"
    "  Country.Lst  the country list, beside the real path of the program\n"
    "               (links to the program are followed); the package keeps it\n"
    "               in /etc/quelvar/Country.Lst, reached through\n"
    "               /usr/lib/quelvar/Country.Lst\n"
    "\n"
    "Exit status:\n"
    "  0      an orderly end: the last record, an empty answer, a quit, a break\n"
    "  1      the terminal is smaller than 80 columns and 24 rows\n"
    "  2      a bad argument\n"
    "  255    a run-time error, after its report\n"
    "  128+N  ended by signal N (SIGTERM, SIGHUP, SIGQUIT)\n"
    "\n"
    "Options:\n"
    "  --help     show this text and exit\n"
    "  --version  show the version and exit\n"
    "\n"
    "The manual: man quelvar; the list checker: man quelvar-check-list.\n";

// Writes an option's text to standard output: 0, or 2 with a message when
// it cannot be written (a full disk, a closed pipe).
int PrintOptionText(const char* text) {
  if (std::fputs(text, stdout) >= 0 && std::fflush(stdout) == 0) return 0;
  std::fprintf(stderr, "quelvar: cannot write to standard output: %s\n", std::strerror(errno));
  return 2;
}

// Returns the exit status when an argument ends the run before it starts,
// or -1 when there are none and the run goes on. As with the usual option
// parsers, the first argument that decides wins.
int HandleArguments(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help") return PrintOptionText(kUsage);
    if (arg == "--version") return PrintOptionText("quelvar " QUELVAR_VERSION "\n");
    std::fprintf(stderr, "quelvar: unknown argument '%s'; 'quelvar --help' lists the options\n",
                 argv[i]);
    return 2;
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int status = HandleArguments(argc, argv);
  if (status >= 0) return status;
  return RunProgram(RunSequence);
}
